// The selective style's table: the fill counts only what the running computation wrote.
#include "search/selective_table.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectiveTable, TheFillCountsOnlyTheRunningComputation) {
    clear_selective_table();
    age_selective_table();
    EXPECT_EQ(selective_table_fill(), 0);
    // Every entry of the sample, the first thousand.
    for (uint64_t i = 0; i < 1000; i++)
        store_selective_table(((uint64_t)(i + 1) << 40) | i, 0, 100, 0, 0, 3, BOUND_EXACT);
    EXPECT_EQ(selective_table_fill(), 1000);
    age_selective_table();
    EXPECT_EQ(selective_table_fill(), 0);
    store_selective_table((uint64_t)7 << 40 | 7, 0, 100, 0, 0, 3, BOUND_EXACT);
    EXPECT_EQ(selective_table_fill(), 1);
}

}  // namespace
