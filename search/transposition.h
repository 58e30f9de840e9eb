// The two direct-mapped tables of the search: score bounds by position and depth, and
// best moves by position. Static storage, so zero at start; clear_transposition_tables
// empties them again (a new game, a benchmark position) by changing the key salt.
#pragma once
#include "board/make_move.h"
#include "board/tables.h"

constexpr int SCORE_TABLE_BITS = 21;
constexpr int MOVE_TABLE_BITS = 22;
extern uint64_t score_table[1 << SCORE_TABLE_BITS];
extern uint64_t move_table[1 << MOVE_TABLE_BITS];

// Entry layouts. Score entries: the score offset into 16 unsigned bits, the bound flag at
// bit 16, bits 17-20 clear, and the key from bit 21 up. A Move fits in 22 bits, exactly
// the move table's index width, so the move entry keeps the key from bit 22 up.
constexpr uint64_t SCORE_INDEX_MASK = (uint64_t(1) << SCORE_TABLE_BITS) - 1;
constexpr uint64_t MOVE_INDEX_MASK = (uint64_t(1) << MOVE_TABLE_BITS) - 1;
constexpr int SCORE_OFFSET = 32768;
constexpr uint64_t SCORE_FIELD = 0xffff;
constexpr uint64_t UPPER_BOUND_BIT = uint64_t(1) << 16;
constexpr uint64_t MOVE_FIELD = MOVE_INDEX_MASK;

// Emptying the tables (a new game, each benchmark position) changes this salt instead
// of writing 48 MiB of zeros: every key is XORed with it on its way into a table, so an
// entry written under an earlier salt matches a later probe only by the same 64-bit
// coincidence by which any two positions' keys could agree. Zero at start, when the
// tables are zero-filled, so the first search needs no clearing either.
extern uint64_t table_salt;

// Empties both tables, by a new salt.
void clear_transposition_tables();

// The score-table key of the pieces' key and flags with side to move at remaining depth
// (at least 1); score_key is that of the board.
inline uint64_t score_key_of(uint64_t position_key, int32_t castle_ep_flags, int depth, Side side) {
    // The depth is part of the key, so a bound is only ever seen at the depth it was
    // searched to and the probe needs no depth test.
    return position_key ^ zobrist_keys[flag_key_index(WHITE, castle_ep_flags)] ^
           zobrist_keys[depth_key_index(depth, side)];
}
inline uint64_t score_key(int depth, Side side) {
    return score_key_of(board.position_key, board.castle_ep_flags, depth, side);
}

// 1 and the stored score and bound flag when the entry at the key's index was written by
// this key; else 0.
inline int probe_score_table(uint64_t key, int* score, int* upper_bound) {
    key ^= table_salt;
    uint64_t entry = score_table[key & SCORE_INDEX_MASK];
    if ((entry ^ key) & ~SCORE_INDEX_MASK) return 0;
    *score = (int)(entry & SCORE_FIELD) - SCORE_OFFSET;
    *upper_bound = (entry & UPPER_BOUND_BIT) ? 1 : 0;
    return 1;
}
// Writes the entry unconditionally (always replace).
inline void store_score_table(uint64_t key, int score, int upper_bound) {
    key ^= table_salt;
    score_table[key & SCORE_INDEX_MASK] = (key & ~SCORE_INDEX_MASK) |
                                          (upper_bound ? UPPER_BOUND_BIT : 0) |
                                          ((uint64_t)(score + SCORE_OFFSET) & SCORE_FIELD);
}

// The best move stored for a history key, or NO_MOVE.
inline Move probe_move_table(uint64_t key) {
    key ^= table_salt;
    uint64_t entry = move_table[key & MOVE_INDEX_MASK];
    if ((entry ^ key) & ~MOVE_INDEX_MASK) return NO_MOVE;
    return (Move)(entry & MOVE_FIELD);
}
inline void store_move_table(uint64_t key, Move move) {
    key ^= table_salt;
    move_table[key & MOVE_INDEX_MASK] = (key & ~MOVE_INDEX_MASK) | ((uint64_t)move & MOVE_FIELD);
}

// The prefetches are always inlined: the compiler takes a function whose only effect is a
// prefetch for one without any effect and drops the calls to it that it does not inline.

// Asks the memory for the two entries a node of the board with side to move at remaining
// depth will probe first, so that they are on their way while the node gets started.
inline __attribute__((always_inline)) void prefetch_table_entries(int depth, Side side) {
    __builtin_prefetch(&score_table[(score_key(depth, side) ^ table_salt) & SCORE_INDEX_MASK]);
    __builtin_prefetch(&move_table[(history_key(side) ^ table_salt) & MOVE_INDEX_MASK]);
}

// The same two entries for the child of move m, side s to play it from the board as it
// stands, searched to child_depth: asked for one move ahead, while the move before it is
// searched, they have that whole search's time to arrive. The key is the likely one, so
// for a few kinds of move the guess is wrong and the prefetch only costs memory traffic.
inline __attribute__((always_inline)) void prefetch_child_entries(Side s, Move m, int child_depth) {
    const LikelyKey after = likely_key_after(s, m);
    const Side other = s ^ 1;
    const uint64_t bound_key =
        score_key_of(after.position_key, after.castle_ep_flags, child_depth, other);
    const uint64_t move_key = history_key_of(after.position_key, after.castle_ep_flags, other);
    __builtin_prefetch(&score_table[(bound_key ^ table_salt) & SCORE_INDEX_MASK]);
    __builtin_prefetch(&move_table[(move_key ^ table_salt) & MOVE_INDEX_MASK]);
}
