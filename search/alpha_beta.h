// The full-width principal-variation search.
#pragma once
#include "board/types.h"

// What a node is to the search: the root (ply 0 of an iteration), a node on the principal
// variation searched with an open window, or one searched with a null window to prove a
// bound. Only the first two keep a principal variation; the null move is never tried on
// either.
enum NodeKind : int { ROOT_NODE, PV_NODE, NON_PV_NODE };

// Whether the node may try passing (the null move). A node reached by a null move may not
// pass again: two passes in a row only search the same position shallower.
enum NullMove : int { NO_NULL_MOVE, NULL_MOVE_ALLOWED };

// Searches the board for side with `depth` plies left at distance `ply` from the root.
// Fails hard: returns beta on a fail high and alpha (possibly raised) otherwise, apart
// from draw, mate and abort scores, a static score at ply DEPTH_CEILING, and at depth 0
// the capture search's answer, which may lie below alpha. An iteration enters it through
// search_root (search/root.h).
int alpha_beta(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta, NodeKind kind,
               NullMove null_move);
