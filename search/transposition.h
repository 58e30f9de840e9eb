// The two direct-mapped tables of the search: score bounds by position and depth, and
// best moves by position. Zeroed once at start-up and never cleared.
#pragma once
#include "board/types.h"

constexpr int SCORE_TABLE_BITS = 21;
constexpr int MOVE_TABLE_BITS = 22;
extern uint64_t score_table[1 << SCORE_TABLE_BITS];
extern uint64_t move_table[1 << MOVE_TABLE_BITS];

// Zero-fills both tables.
void clear_transposition_tables();

// The score-table key of the board with side to move at remaining depth (at least 1).
uint64_t score_key(int depth, Side side);

// 1 and the stored score and bound flag when the entry at the key's index was written by
// this key; else 0.
int probe_score_table(uint64_t key, int* score, int* upper_bound);
// Writes the entry unconditionally (always replace).
void store_score_table(uint64_t key, int score, int upper_bound);

// The best move stored for a history key, or NO_MOVE.
Move probe_move_table(uint64_t key);
void store_move_table(uint64_t key, Move move);

// Asks the memory for the two entries a node of the board with side to move at remaining
// depth will probe first, so that they are on their way while the node gets started.
void prefetch_table_entries(int depth, Side side);
