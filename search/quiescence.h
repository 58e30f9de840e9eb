// The capture-only search that settles positions below the nominal depth.
#pragma once
#include "board/types.h"

// Ordering key by captured kind: queen first, then rook, minor pieces, pawns.
extern const int capture_order[8];

// Fail-hard capture search for side at ply (1..63) with the window alpha < beta; in
// check (checkers not empty) every legal reply is searched.
int quiescence(Side side, int ply, Bitboard checkers, int alpha, int beta);
