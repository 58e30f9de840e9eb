// The selective search's transposition table: storage, emptying, ageing and the
// replacement rule.
#include "search/selective_table.h"

#include <cstring>

#include "search/table_memory.h"
#include "search/threads.h"

SelectiveBucket* selective_table;
uint64_t selective_index_mask;
uint32_t selective_generation;

namespace {

// A deep bound of a position survives a store of a much shallower one for the same
// position in the same computation, unless that is exact: the deep entries are the
// expensive ones.
constexpr int KEEP_DEPTH_MARGIN = 3;

// For replacement, each computation an entry is older than the running one costs it this
// many plies of depth: the work of the moves before is mostly about positions that can no
// longer arise, yet a deep old entry outlives a shallow new one for a move or two.
constexpr int AGE_PLIES = 8;

// The number of entries the fill is counted over (whole buckets), and what that count is
// out of.
constexpr int FILL_SAMPLE = 1000;
constexpr int FILL_BUCKETS = FILL_SAMPLE / BUCKET_ENTRIES;

// How much an entry is worth keeping against a new one: an empty entry nothing, an old
// one its depth less what its age costs.
inline int worth_keeping(const SelectiveEntry& e) {
    if (entry_bound(e) == BOUND_NONE) return -1000;
    const int age = (int)((selective_generation - entry_generation(e)) & 0xff);
    return entry_depth(e) - AGE_PLIES * age;
}

int mapped_bits;
bool resident_pages;

// The default table is mapped before anything else runs; its pages come when a clear
// asks for them, as the selective style is chosen.
[[maybe_unused]] const bool table_mapped = resize_selective_table(SELECTIVE_TABLE_BITS);

}  // namespace

void clear_selective_table() {
    // The style in use keeps its pages: zeros written over them, on as many threads as
    // the search may use when the table is large (the search threads are idle between
    // computations), are quicker than pages given back and supplied again, and keep the
    // huge pages the table has. Another style's table only gives its pages back.
    const size_t bytes = selective_table_bytes();
    if (resident_pages)
        zero_table(selective_table, bytes, zeroing_thread_count(bytes, search_thread_count()));
    else
        release_table_pages(selective_table, bytes);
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
    selective_table = static_cast<SelectiveBucket*>(table);
    mapped_bits = bits;
    selective_index_mask = (uint64_t(1) << (bits - 2)) - 1;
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
    for (int i = 0; i < FILL_BUCKETS; i++)
        for (const SelectiveEntry& e : selective_table[i].entries)
            filled += entry_bound(e) != BOUND_NONE && entry_generation(e) == selective_generation;
    return filled * 1000 / (FILL_BUCKETS * BUCKET_ENTRIES);
}

void age_selective_table() { selective_generation = (selective_generation + 1) & 0xff; }

void store_selective_table(uint64_t key, int ply, Move move, int score, int static_score, int depth,
                           int bound) {
    SelectiveBucket& b = selective_table[key & selective_index_mask];
    SelectiveEntry* e = nullptr;
    for (SelectiveEntry& candidate : b.entries)
        if (entry_holds(candidate, key)) e = &candidate;
    if (e != nullptr) {
        if (bound != BOUND_EXACT && depth + KEEP_DEPTH_MARGIN < entry_depth(*e) &&
            entry_generation(*e) == selective_generation)
            return;
        if (move == NO_MOVE) move = (Move)(e->packed & ENTRY_MOVE_FIELD);
    } else {
        e = &b.entries[0];
        for (SelectiveEntry& candidate : b.entries)
            if (worth_keeping(candidate) < worth_keeping(*e)) e = &candidate;
    }
    e->packed = ((uint32_t)move & ENTRY_MOVE_FIELD) | ((uint32_t)bound << ENTRY_BOUND_SHIFT) |
                (selective_generation << ENTRY_GENERATION_SHIFT);
    e->score = (int16_t)score_to_table(score, ply);
    e->static_score = (int16_t)static_score;
    e->key_depth = ((key ^ entry_data_word(*e)) & ~ENTRY_DEPTH_FIELD) | (uint64_t)depth;
}
