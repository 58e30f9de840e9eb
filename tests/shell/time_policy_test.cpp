#include "shell/time_policy.h"

#include <gtest/gtest.h>

namespace {

// The limits of a timed move: a clock in ms, moves to go (0: the whole game), increment,
// fixed time per move.
SearchLimits timed(int64_t clock_ms, int moves_to_go, int64_t increment_ms, int64_t move_time_ms) {
    SearchLimits limits = no_limits();
    limits.has_clock = true;
    limits.clock_ms = clock_ms;
    limits.moves_to_go = moves_to_go;
    limits.increment_ms = increment_ms;
    limits.move_time_ms = move_time_ms;
    return limits;
}

SearchLimits fixed_time_only(int64_t move_time_ms) {
    SearchLimits limits = no_limits();
    limits.move_time_ms = move_time_ms;
    return limits;
}

SearchLimits assumed(SearchLimits limits) {
    limits.clock_assumed = true;
    return limits;
}

struct PolicyCase {
    const char* name;
    SearchLimits limits;
    int64_t soft, hard;
};

// xboard's "level 40 5 0" at move 1 hands over 40 moves to go, at move 40 one; UCI's
// "movestogo N" hands over N. Both reckon with one move more than the control holds.
const PolicyCase kPolicyCases[] = {
    {"level 40: first move", timed(300000, 40, 0, 0), 300000 / 41, 60000},
    {"level 40: the move before the control", timed(300000, 1, 0, 0), 300000 / 2, 60000},
    {"go movestogo 20", timed(60000, 20, 0, 0), 60000 / 21, 12000},
    {"whole game, 2 s increment (level 0 5 2, go winc 2000)", timed(300000, 0, 2000, 0),
     300000 / 32 + 2000, 90000},
    {"go wtime 60000 winc 1000", timed(60000, 0, 1000, 0), 60000 / 32 + 1000, 18000},
    {"level without increment", timed(300000, 0, 0, 0), 300000 / 32, 60000},
    // The clock times ten no longer fits 32 bits.
    {"huge clock", timed(3000000000LL, 0, 0, 0), 3000000000LL / 32, 600000000},
    // A fixed time: a tenth and the overhead kept back, the same limit in both protocols.
    {"st 1", timed(300000, 0, 0, 1000), 870, 870},
    {"go movetime 1000", fixed_time_only(1000), 870, 870},
    {"go movetime 1000 with a clock", timed(300000, 0, 0, 1000), 870, 870},
    {"st 0.2", timed(300000, 0, 0, 200), 150, 150},
    {"never past the clock less its overhead", timed(500, 0, 0, 1000), 470, 470},
    {"almost nothing left: still a first depth", timed(30, 0, 0, 0), 1, 1},
    {"an overstepped clock counts as empty", timed(-500, 0, 0, 0), 1, 1},
    {"a fifth of 200 ms as the limit, 200 / 32 planned", timed(200, 0, 0, 0), 6, 40},
    // No clock from the interface: the default five minutes, a move at most twice its plan.
    {"assumed clock", assumed(timed(300000, 0, 0, 0)), 300000 / 32, 2 * (300000 / 32)},
    {"assumed clock, fixed time", assumed(timed(300000, 0, 0, 1000)), 870, 870},
};

TEST(TimePolicy, SoftAndHardLimitsOfEachControl) {
    for (const PolicyCase& c : kPolicyCases) {
        const TimeBudget budget = plan_time(c.limits, DEFAULT_MOVE_OVERHEAD_MS);
        EXPECT_EQ(budget.soft_ms, c.soft) << c.name;
        EXPECT_EQ(budget.hard_ms, c.hard) << c.name;
    }
}

TEST(TimePolicy, SearchesWithoutAClockOfTheirOwnAreUnlimited) {
    SearchLimits ponder = timed(500, 0, 0, 1000);
    ponder.ponder = true;
    SearchLimits infinite = timed(500, 0, 0, 0);
    infinite.infinite = true;
    const SearchLimits nothing = no_limits();  // go depth N, go nodes N
    for (const SearchLimits& limits : {ponder, infinite, nothing}) {
        const TimeBudget budget = plan_time(limits, DEFAULT_MOVE_OVERHEAD_MS);
        EXPECT_EQ(budget.soft_ms, UNLIMITED_MS);
        EXPECT_EQ(budget.hard_ms, UNLIMITED_MS);
    }
}

TEST(TimePolicy, TheOverheadIsKeptBackFromAFixedTime) {
    EXPECT_EQ(plan_time(fixed_time_only(1000), 0).hard_ms, 900);
    EXPECT_EQ(plan_time(fixed_time_only(1000), 100).hard_ms, 800);
}

}  // namespace
