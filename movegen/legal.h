// All legal moves of a side, in the engine's generation order.
#pragma once
#include "board/types.h"

// Fills the list of ply with every legal move of side. checkers are the opposing pieces
// giving check (empty: not in check); in check the evasion generator answers instead and
// its result (at least 1) is returned, else 0. Order: king captures, king moves, pawns,
// pinned pawns, knights, rooks each followed by the castling it enables, bishops, queens,
// pinned sliders.
int gen_legal_moves(int ply, Bitboard checkers, Side side);
