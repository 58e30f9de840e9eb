// The shared state of a move computation and the wall clock.
#include <gtest/gtest.h>

#include <ctime>

#include "eval/evaluate.h"
#include "search/control.h"

namespace {

TEST(SearchControl, StartsZeroWithNoStopAsked) {
    // A stop asked before any computation would end the first one at its first look.
    EXPECT_FALSE(signals.stop.load());
    EXPECT_FALSE(signals.budget_changed.load());
    EXPECT_EQ(search.node_count, 0u);
    EXPECT_EQ(eval_count, 0);
    EXPECT_EQ(search.abort_search, 0);
    EXPECT_EQ(search.pv_length[0], 0);
}

TEST(SearchControl, ClockCountsMillisecondsOfTheSystemTime) {
    uint64_t before = (uint64_t)std::time(nullptr);
    uint64_t ms = clock_ms();
    uint64_t after = (uint64_t)std::time(nullptr);
    // time() may read a coarser clock, so allow a second either way: the test is about
    // the unit, not the precision.
    EXPECT_GE(ms + 1000, before * 1000);
    EXPECT_LT(ms, (after + 2) * 1000);
}

}  // namespace
