// The captures and queen promotions of a side, for the capture-only search.
#pragma once
#include "board/types.h"

// Fills the list of ply with the legal captures and queen promotions of side (king
// captures, pawns, pinned pawns, knights, bishops, rooks, queens, pinned sliders) and
// returns 0; in check it lists every legal evasion instead and returns their result.
int gen_capture_moves(int ply, Bitboard checkers, Side side);
// The same with the side's pinned pieces (pin_set of its king) already known.
int gen_capture_moves_pinned(int ply, Bitboard checkers, Side side, Bitboard pinned);
