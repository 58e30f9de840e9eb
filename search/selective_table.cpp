// The selective search's transposition table: storage, emptying, ageing and the
// replacement rule.
#include "search/selective_table.h"

#include <cstring>

#include "search/table_memory.h"

SelectiveEntry* selective_table;
uint64_t selective_index_mask;
uint32_t selective_generation;

namespace {

// Another position's entry of the same computation survives a store that reaches less
// than this many plies short of its depth: the deep entries are the expensive ones.
constexpr int KEEP_DEPTH_MARGIN = 3;

// The number of entries the fill is counted over, and what that count is out of.
constexpr int FILL_SAMPLE = 1000;

int mapped_bits;
bool resident_pages;

// The default table is mapped before anything else runs; its pages come when a clear
// asks for them, as the selective style is chosen.
[[maybe_unused]] const bool table_mapped = resize_selective_table(SELECTIVE_TABLE_BITS);

}  // namespace

void clear_selective_table() {
    // Giving the pages back empties the table at once; the style in use has them
    // supplied again before it searches.
    release_table_pages(selective_table, selective_table_bytes());
    if (resident_pages) prefault_table(selective_table, selective_table_bytes());
    selective_generation = 0;
}

int selective_table_bits(int mib) {
    int bits = SMALLEST_SELECTIVE_TABLE_BITS;
    while (selective_bytes_of(bits + 1) <= (size_t)mib << 20) bits++;
    return bits;
}

size_t selective_bytes_of(int bits) { return sizeof(SelectiveEntry) << bits; }

size_t selective_table_bytes() { return selective_bytes_of(mapped_bits); }

bool resize_selective_table(int bits) {
    void* table = map_table(selective_bytes_of(bits));
    if (table == nullptr) return false;
    unmap_table(selective_table, selective_table_bytes());
    selective_table = static_cast<SelectiveEntry*>(table);
    mapped_bits = bits;
    selective_index_mask = (uint64_t(1) << bits) - 1;
    if (resident_pages) prefault_table(selective_table, selective_table_bytes());
    return true;
}

void keep_selective_table_resident(bool resident) {
    resident_pages = resident;
    if (resident)
        prefault_table(selective_table, selective_table_bytes());
    else
        release_table_pages(selective_table, selective_table_bytes());
}

int selective_table_fill() {
    int filled = 0;
    for (int i = 0; i < FILL_SAMPLE; i++) {
        const SelectiveEntry& e = selective_table[i];
        filled += ((e.packed >> ENTRY_BOUND_SHIFT) & 3) != BOUND_NONE &&
                  (e.packed >> ENTRY_GENERATION_SHIFT) == selective_generation;
    }
    return filled * 1000 / FILL_SAMPLE;
}

void age_selective_table() { selective_generation = (selective_generation + 1) & 0xff; }

void store_selective_table(uint64_t key, int ply, Move move, int score, int static_score, int depth,
                           int bound) {
    SelectiveEntry& e = selective_table[key & selective_index_mask];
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
