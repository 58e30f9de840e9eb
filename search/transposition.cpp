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

void clear_transposition_tables() {
    std::memset(score_table, 0, sizeof score_table);
    std::memset(move_table, 0, sizeof move_table);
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
