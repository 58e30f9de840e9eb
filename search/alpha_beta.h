// The full-width principal-variation search.
#pragma once
#include "board/types.h"

// Searches the board for side with `depth` plies left at distance `ply` from the root.
// Fail hard: returns beta on a fail high and alpha (possibly raised) otherwise, apart
// from draw, mate and abort scores. The root call is
// alpha_beta(side_to_move, d, checkers, 0, -32000, 32000, 1, 0).
int alpha_beta(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta,
               int pv_node, int null_allowed);
