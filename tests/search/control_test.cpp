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

TEST(SearchControl, ClockCountsMillisecondsAndNeverGoesBack) {
    // The time control subtracts two readings: they must be milliseconds, and the later
    // one never smaller, whatever happens to the time of day meanwhile.
    const uint64_t before = clock_ms();
    const timespec pause = {0, 30 * 1000000L};
    nanosleep(&pause, nullptr);
    const uint64_t after = clock_ms();
    EXPECT_GE(after - before, 29u);
    EXPECT_LT(after - before, 2000u);
    uint64_t last = clock_ms();
    for (int i = 0; i < 1000; i++) {
        const uint64_t now = clock_ms();
        EXPECT_GE(now, last);
        last = now;
    }
}

}  // namespace
