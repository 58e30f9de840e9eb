// The legal replies to a check.
#pragma once
#include "board/types.h"

// Appends every legal reply of side, whose king on `king` is attacked by the non-empty
// set checkers: king moves (captures first), then for a single check the captures of the
// checker, the en-passant captures that take a checking pawn or block the check, and the
// blocks square by square. Only own pieces in unpinned capture or block. Returns the
// number of checkers when two or more, else 1.
int gen_check_evasions(Bitboard checkers, Bitboard unpinned, Side side, Square king, Move* list,
                       int& count);
