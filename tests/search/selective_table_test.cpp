// The selective style's table: four positions share a bucket, a new one replaces the
// entry least worth keeping (an empty one, then by depth and age), a position keeps its
// own entry, the fill counts only what the running computation wrote, and an entry whose
// halves come from two stores (threads write without a lock) matches no position.
#include "search/selective_table.h"

#include <gtest/gtest.h>

namespace {

// Keys that fall in one bucket: the index bits agree, the rest differ.
constexpr uint64_t BUCKET_BITS = 0x1234;
uint64_t key_of(int i) { return ((uint64_t)(i + 1) << 40) | BUCKET_BITS; }

bool holds(int i, TableHit& hit) { return probe_selective_table(key_of(i), 0, hit); }
bool holds(int i) {
    TableHit hit{};
    return holds(i, hit);
}

void store(int i, int depth, int bound = BOUND_LOWER, Move move = 100) {
    store_selective_table(key_of(i), 0, move, 10 * i, 0, depth, bound);
}

TEST(SelectiveTable, FourPositionsShareABucket) {
    clear_selective_table();
    age_selective_table();
    for (int i = 0; i < BUCKET_ENTRIES; i++) store(i, 5 + i);
    for (int i = 0; i < BUCKET_ENTRIES; i++) {
        TableHit hit{};
        ASSERT_TRUE(holds(i, hit)) << i;
        EXPECT_EQ(hit.depth, 5 + i) << i;
        EXPECT_EQ(hit.score, 10 * i) << i;
    }
    EXPECT_FALSE(holds(BUCKET_ENTRIES));
}

struct ReplacementCase {
    int depths[BUCKET_ENTRIES];  // the bucket's entries, in order of storing
    int ages[BUCKET_ENTRIES];    // computations since each was stored
    int new_depth;
    int replaced;  // the entry the new position takes the place of
    const char* idea;
};

const ReplacementCase kReplacements[] = {
    {{6, 3, 8, 5}, {0, 0, 0, 0}, 4, 1, "the shallowest of this computation"},
    {{6, 3, 8, 5}, {0, 0, 0, 0}, 9, 1, "even for a deeper one"},
    {{6, 9, 8, 5}, {0, 1, 0, 0}, 2, 1, "a deep one a computation old"},
    {{6, 14, 8, 5}, {0, 1, 0, 0}, 2, 3, "a much deeper old one outlives a shallow new one"},
    {{6, 12, 8, 5}, {2, 1, 0, 0}, 2, 0, "the oldest loses most"},
};

TEST(SelectiveTable, ANewPositionReplacesTheEntryLeastWorthKeeping) {
    for (const auto& c : kReplacements) {
        clear_selective_table();
        int oldest = 0;
        for (int age : c.ages) oldest = age > oldest ? age : oldest;
        // Stored oldest first: each computation ages the table by one.
        for (int g = oldest; g >= 0; g--) {
            age_selective_table();
            for (int i = 0; i < BUCKET_ENTRIES; i++)
                if (c.ages[i] == g) store(i, c.depths[i]);
        }
        store(BUCKET_ENTRIES, c.new_depth);
        EXPECT_TRUE(holds(BUCKET_ENTRIES)) << c.idea;
        for (int i = 0; i < BUCKET_ENTRIES; i++)
            EXPECT_EQ(holds(i), i != c.replaced) << c.idea << ": entry " << i;
    }
}

TEST(SelectiveTable, APositionKeepsItsOwnEntry) {
    clear_selective_table();
    age_selective_table();
    for (int i = 0; i < BUCKET_ENTRIES; i++) store(i, 10);
    // A shallower bound of the same computation does not replace a much deeper one...
    store(2, 4, BOUND_UPPER, 200);
    TableHit hit{};
    ASSERT_TRUE(holds(2, hit));
    EXPECT_EQ(hit.depth, 10);
    EXPECT_EQ(hit.move, 100);
    // ...an exact score does, in the same entry, and keeps the move when it brings none.
    store(2, 4, BOUND_EXACT, NO_MOVE);
    ASSERT_TRUE(holds(2, hit));
    EXPECT_EQ(hit.depth, 4);
    EXPECT_EQ(hit.bound, BOUND_EXACT);
    EXPECT_EQ(hit.move, 100);
    for (int i = 0; i < BUCKET_ENTRIES; i++) EXPECT_TRUE(holds(i)) << i;
}

TEST(SelectiveTable, TheFillCountsOnlyTheRunningComputation) {
    clear_selective_table();
    age_selective_table();
    EXPECT_EQ(selective_table_fill(), 0);
    // Every entry of the first buckets, where the fill is sampled.
    for (uint64_t b = 0; b < 1000 / BUCKET_ENTRIES; b++)
        for (int i = 0; i < BUCKET_ENTRIES; i++)
            store_selective_table(((uint64_t)(i + 1) << 40) | b, 0, 100, 0, 0, 3, BOUND_EXACT);
    EXPECT_EQ(selective_table_fill(), 1000);
    age_selective_table();
    EXPECT_EQ(selective_table_fill(), 0);
    store_selective_table((uint64_t)7 << 40, 0, 100, 0, 0, 3, BOUND_EXACT);
    EXPECT_EQ(selective_table_fill(), 1);
}

// Two threads store different positions in the same entry at once: the reader may see
// the key word of one store and the data word of the other. Neither position may take
// that entry for its own.
TEST(SelectiveTable, AnEntryWrittenHalfByAnotherStoreIsRefused) {
    clear_selective_table();
    age_selective_table();
    store(0, 7, BOUND_EXACT, 100);
    SelectiveEntry& e = selective_table[key_of(0) & selective_index_mask].entries[0];
    const SelectiveEntry first = e;
    ASSERT_TRUE(holds(0));
    clear_selective_table();
    age_selective_table();
    store(1, 9, BOUND_LOWER, 200);
    const SelectiveEntry second = selective_table[key_of(1) & selective_index_mask].entries[0];
    ASSERT_NE(entry_bound(second), BOUND_NONE);
    ASSERT_TRUE(holds(1));
    // The first store's key word with the second store's data, and the other way round.
    e = second;
    e.key_depth = first.key_depth;
    EXPECT_FALSE(holds(0));
    EXPECT_FALSE(holds(1));
    e = first;
    e.key_depth = second.key_depth;
    EXPECT_FALSE(holds(0));
    EXPECT_FALSE(holds(1));
    // Only the score torn: still refused.
    e = first;
    e.score = second.score;
    EXPECT_FALSE(holds(0));
}

}  // namespace
