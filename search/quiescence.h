// The capture-only search that settles positions below the nominal depth.
#pragma once
#include "board/types.h"

// The capture search for side at ply 1 to DEPTH_CEILING with the window alpha < beta.
// Returns beta on a fail high; alpha, raised or not, when the stand pat or a move reached
// it; and otherwise the node's own static score, evaluated even in check or when the
// stand pat was skipped, which may lie below alpha: it fails hard above the window only.
// In check (checkers not empty) every legal reply is searched, and having none scores
// ply - MATE_SCORE; at ply DEPTH_CEILING the static score is returned.
int quiescence(Side side, int ply, Bitboard checkers, int alpha, int beta);
