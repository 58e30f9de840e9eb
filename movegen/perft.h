// Counting the leaf positions of the legal move tree (perft), the standard proof of a
// move generator: the counts of well-known positions are public, and any missing, extra
// or illegal move at any depth changes them.
#pragma once
#include <cstdint>

#include "board/types.h"

// The leaves `depth` plies below the board for `side`, whose king `checkers` attack,
// with the move lists from `ply` on as scratch space (the board is left as it was).
uint64_t perft(int ply, int depth, Side side, Bitboard checkers);

// Prints "MOVE: COUNT" for every root move of the board (COUNT the leaves `depth` plies
// below the root, so 1 each at depth 1), then an empty line and "Nodes searched: TOTAL";
// returns the total. Uses the move lists from ply 0.
uint64_t print_divide(int depth);
