// The selective search's transposition table: storage, emptying, ageing and the
// replacement rule.
#include "search/selective_table.h"

#include <cstring>

SelectiveEntry selective_table[SELECTIVE_INDEX_MASK + 1];
uint32_t selective_generation;

namespace {

// Another position's entry of the same computation survives a store that reaches less
// than this many plies short of its depth: the deep entries are the expensive ones.
constexpr int KEEP_DEPTH_MARGIN = 3;

}  // namespace

void clear_selective_table() {
    std::memset(selective_table, 0, sizeof selective_table);
    selective_generation = 0;
}

void age_selective_table() { selective_generation = (selective_generation + 1) & 0xff; }

void store_selective_table(uint64_t key, int ply, Move move, int score, int static_score, int depth,
                           int bound) {
    SelectiveEntry& e = selective_table[key & SELECTIVE_INDEX_MASK];
    const bool same = ((e.key_depth ^ key) & ~ENTRY_DEPTH_FIELD) == 0;
    const uint32_t generation = e.packed >> ENTRY_GENERATION_SHIFT;
    const int old_depth = (int)(e.key_depth & ENTRY_DEPTH_FIELD);
    if (!same && e.packed != 0 && generation == selective_generation &&
        depth + KEEP_DEPTH_MARGIN < old_depth)
        return;
    // Nor is a deep bound of the same position given up for a much shallower one.
    if (same && bound != BOUND_EXACT && depth + KEEP_DEPTH_MARGIN < old_depth &&
        generation == selective_generation)
        return;
    if (move == NO_MOVE && same) move = (Move)(e.packed & ENTRY_MOVE_FIELD);
    e.key_depth = (key & ~ENTRY_DEPTH_FIELD) | (uint64_t)depth;
    e.packed = ((uint32_t)move & ENTRY_MOVE_FIELD) | ((uint32_t)bound << ENTRY_BOUND_SHIFT) |
               (selective_generation << ENTRY_GENERATION_SHIFT);
    e.score = (int16_t)score_to_table(score, ply);
    e.static_score = (int16_t)static_score;
}
