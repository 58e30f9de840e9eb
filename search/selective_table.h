// The selective search's transposition table: buckets of four entries, one cache line
// each, found by the key of the position with the side to move. An entry holds the best
// move, a score with its bound, the depth it was searched to, the static score and the
// computation that wrote it. Mapped when its size is chosen (at start-up, or when the
// interface sets it), so nothing is allocated while playing.
#pragma once
#include <cstddef>

#include "board/types.h"
#include "search/control.h"

// What a stored score says about the true one.
constexpr int BOUND_NONE = 0;
constexpr int BOUND_UPPER = 1;  // the search failed low: the score is at most this
constexpr int BOUND_LOWER = 2;  // it failed high: at least this
constexpr int BOUND_EXACT = 3;

// By default 2^21 entries of 16 bytes (2^19 buckets): 32 MiB, minutes of search before
// the deep entries start to crowd each other out.
constexpr int SELECTIVE_TABLE_BITS = 21;
// Never fewer entries than this: 1 MiB.
constexpr int SMALLEST_SELECTIVE_TABLE_BITS = 16;

// Scores beyond this are mates. They are stored as the distance from the node, not from
// the root, so an entry stays right wherever in the tree it is met again.
constexpr int MATE_BOUND = MATE_SCORE - 2 * MAX_PLY;

// Entry layout: the key XOR-ed with the entry's data word (below), its low 8 bits (which
// the bucket index repeats) replaced by the depth; the move in bits 0-21 of `packed`, the
// bound in 22-23, the computation's generation in 24-31; the score and the static score.
// An entry whose bound is BOUND_NONE is empty. Threads write the table without a lock, so
// one thread may read an entry whose two halves come from two different stores; folding
// the data into the key check makes such a torn entry fail to match any position.
struct SelectiveEntry {
    uint64_t key_depth;
    uint32_t packed;
    int16_t score;
    int16_t static_score;
};
static_assert(sizeof(SelectiveEntry) == 16, "four entries to a cache line");
constexpr uint64_t ENTRY_DEPTH_FIELD = 0xff;
constexpr uint32_t ENTRY_MOVE_FIELD = (1u << 22) - 1;
constexpr int ENTRY_BOUND_SHIFT = 22;
constexpr int ENTRY_GENERATION_SHIFT = 24;

// The entries a key may be stored in: one cache line, read by one memory access.
constexpr int BUCKET_ENTRIES = 4;
struct alignas(64) SelectiveBucket {
    SelectiveEntry entries[BUCKET_ENTRIES];
};
static_assert(sizeof(SelectiveBucket) == 64, "a bucket is one cache line");

extern SelectiveBucket* selective_table;
// The bucket index mask of the table as mapped (the index bits of the key).
extern uint64_t selective_index_mask;
// The generation of the running computation, 8 bits.
extern uint32_t selective_generation;

inline int entry_bound(const SelectiveEntry& e) { return (e.packed >> ENTRY_BOUND_SHIFT) & 3; }
inline int entry_depth(const SelectiveEntry& e) { return (int)(e.key_depth & ENTRY_DEPTH_FIELD); }
inline uint32_t entry_generation(const SelectiveEntry& e) {
    return e.packed >> ENTRY_GENERATION_SHIFT;
}

// Whether the entry holds the position of key. The one place an entry is matched to a
// key: probe and store both ask here, so a test that an entry was written whole (a table
// that several threads write) belongs in this function and nowhere else.
// The second half of an entry as one word: what the key check is XOR-ed with.
inline uint64_t entry_data_word(const SelectiveEntry& e) {
    return (uint64_t)e.packed | (uint64_t)(uint16_t)e.score << 32 |
           (uint64_t)(uint16_t)e.static_score << 48;
}
inline bool entry_holds(const SelectiveEntry& e, uint64_t key) {
    return ((e.key_depth ^ entry_data_word(e) ^ key) & ~ENTRY_DEPTH_FIELD) == 0 &&
           entry_bound(e) != BOUND_NONE;
}

// One entry as the search reads it.
struct TableHit {
    Move move;
    int score;  // converted back to the distance from the root
    int static_score;
    int depth;
    int bound;
};

// Empties the table (a new game, a change of style, a benchmark position). Only between
// computations: a large table is zeroed on as many threads as the search may use.
void clear_selective_table();

// The index bits of the largest table that fits in `mib` MiB (1 MiB gives 2^16 entries,
// 48 MiB the default 32 MiB), never fewer than SMALLEST_SELECTIVE_TABLE_BITS.
int selective_table_bits(int mib);

// Bytes of a table of 2^bits entries, and of the table as mapped now.
size_t selective_bytes_of(int bits);
size_t selective_table_bytes();

// Maps a new, empty table of 2^bits entries in place of the old one; false, with the
// old one kept as it was, when the system refuses the memory.
bool resize_selective_table(int bits);

// Resident: every page supplied now and on every clear (the style in use). Otherwise
// the pages go back to the system and the table reads as empty until written.
void keep_selective_table_resident(bool resident);

// Per mille of the table holding an entry of the running computation's generation, from
// a sample of its first thousand entries: the share this computation has filled.
int selective_table_fill();
// A new computation: its entries replace those of older ones before their depth counts.
void age_selective_table();

// A mate score as stored at a node ply plies from the root, and back.
constexpr int score_to_table(int score, int ply) {
    return score >= MATE_BOUND ? score + ply : score <= -MATE_BOUND ? score - ply : score;
}
constexpr int score_from_table(int score, int ply) {
    return score >= MATE_BOUND ? score - ply : score <= -MATE_BOUND ? score + ply : score;
}

// Whether the table holds the position of key; fills hit from it. ply is the distance of
// the node from the root.
inline bool probe_selective_table(uint64_t key, int ply, TableHit& hit) {
    const SelectiveBucket& b = selective_table[key & selective_index_mask];
    for (const SelectiveEntry& e : b.entries) {
        if (!entry_holds(e, key)) continue;
        hit.move = (Move)(e.packed & ENTRY_MOVE_FIELD);
        hit.bound = entry_bound(e);
        hit.depth = entry_depth(e);
        hit.score = score_from_table(e.score, ply);
        hit.static_score = e.static_score;
        return true;
    }
    return false;
}

// Stores what a node found, depth at least 0, in the bucket of key: over the position's
// own entry if the bucket has one (keeping a much deeper bound of this computation, and
// the old move when the node found none), else over the bucket's least worth keeping, an
// empty one first, then by depth less the plies the entry's age costs it.
void store_selective_table(uint64_t key, int ply, Move move, int score, int static_score, int depth,
                           int bound);

// Asks the memory for the bucket of key ahead of its probe.
inline __attribute__((always_inline)) void prefetch_selective_entry(uint64_t key) {
    __builtin_prefetch(&selective_table[key & selective_index_mask]);
}
