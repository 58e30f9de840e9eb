// The full-width principal-variation search.
#pragma once
#include "board/types.h"

// Searches the board for side with `depth` plies left at distance `ply` from the root.
// Fails hard: returns beta on a fail high and alpha (possibly raised) otherwise, apart
// from draw, mate and abort scores, a static score at ply DEPTH_CEILING, and at depth 0
// the capture search's answer, which may lie below alpha. The root call is
// alpha_beta(side_to_move, d, checkers, 0, -MATE_SCORE, MATE_SCORE, 1, 0).
int alpha_beta(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta, int pv_node,
               int null_allowed);
