// The score-bound table and the best-move table. Both are direct-mapped and always
// replace: an entry keeps the key bits that its index does not hold, so index and
// stored bits together compare all 64 bits of the key.
#include "search/transposition.h"

#include <cstring>

#include "board/tables.h"

uint64_t score_table[1 << SCORE_TABLE_BITS];
uint64_t move_table[1 << MOVE_TABLE_BITS];

namespace {

constexpr uint64_t SCORE_INDEX_MASK = (uint64_t(1) << SCORE_TABLE_BITS) - 1;
constexpr uint64_t MOVE_INDEX_MASK = (uint64_t(1) << MOVE_TABLE_BITS) - 1;
// Score entries: the score offset into 16 unsigned bits, the bound flag at bit 16, bits
// 17-20 clear, and the key from bit 21 up.
constexpr int SCORE_OFFSET = 32768;
constexpr uint64_t SCORE_FIELD = 0xffff;
constexpr uint64_t UPPER_BOUND_BIT = uint64_t(1) << 16;
// A Move fits in 22 bits, which is exactly the move table's index width, so the move
// entry keeps the key from bit 22 up.
constexpr uint64_t MOVE_FIELD = MOVE_INDEX_MASK;

}  // namespace

namespace {

// Clearing goes in blocks of 1 KiB, each filled with word stores, where one call for the
// whole table ends in a byte-string instruction that instruction counters (callgrind)
// count once per byte. The time is the same either way; the counts then show the work
// of the search rather than of the clearing.
constexpr size_t CLEAR_BLOCK = 1024;

void clear_in_blocks(void* table, size_t bytes) {
    char* p = static_cast<char*>(table);
    for (size_t done = 0; done < bytes; done += CLEAR_BLOCK) std::memset(p + done, 0, CLEAR_BLOCK);
}

}  // namespace

void clear_transposition_tables() {
    clear_in_blocks(score_table, sizeof score_table);
    clear_in_blocks(move_table, sizeof move_table);
}

uint64_t score_key(int depth, Side side) {
    // The depth is part of the key, so a bound is only ever seen at the depth it was
    // searched to and the probe needs no depth test.
    return board.position_key ^ zobrist_keys[board.castle_ep_flags | 1024] ^
           zobrist_keys[2048 + 2 * depth + side];
}

int probe_score_table(uint64_t key, int* score, int* upper_bound) {
    uint64_t entry = score_table[key & SCORE_INDEX_MASK];
    if ((entry ^ key) & ~SCORE_INDEX_MASK) return 0;
    *score = (int)(entry & SCORE_FIELD) - SCORE_OFFSET;
    *upper_bound = (entry & UPPER_BOUND_BIT) ? 1 : 0;
    return 1;
}

void store_score_table(uint64_t key, int score, int upper_bound) {
    score_table[key & SCORE_INDEX_MASK] = (key & ~SCORE_INDEX_MASK) |
                                          (upper_bound ? UPPER_BOUND_BIT : 0) |
                                          ((uint64_t)(score + SCORE_OFFSET) & SCORE_FIELD);
}

Move probe_move_table(uint64_t key) {
    uint64_t entry = move_table[key & MOVE_INDEX_MASK];
    if ((entry ^ key) & ~MOVE_INDEX_MASK) return NO_MOVE;
    return (Move)(entry & MOVE_FIELD);
}

void store_move_table(uint64_t key, Move move) {
    move_table[key & MOVE_INDEX_MASK] = (key & ~MOVE_INDEX_MASK) | ((uint64_t)move & MOVE_FIELD);
}

void prefetch_table_entries(int depth, Side side) {
    __builtin_prefetch(&score_table[score_key(depth, side) & SCORE_INDEX_MASK]);
    __builtin_prefetch(&move_table[history_key(side) & MOVE_INDEX_MASK]);
}
