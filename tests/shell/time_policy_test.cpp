#include "shell/time_policy.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t MS = 1000;  // the plans are in microseconds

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

SearchLimits reckoned(SearchLimits limits) {
    limits.clock_assumed = true;
    return limits;
}

SearchLimits pondering(SearchLimits limits) {
    limits.ponder = true;
    return limits;
}

SearchLimits endless(SearchLimits limits) {
    limits.infinite = true;
    return limits;
}

struct PolicyCase {
    const char* name;
    SearchLimits limits;
    int64_t planned, soft, hard;
};

void expect_plans(TimeBudget (*plan)(const SearchLimits&, int64_t), const PolicyCase* cases,
                  size_t count) {
    for (size_t i = 0; i < count; i++) {
        const PolicyCase& c = cases[i];
        const TimeBudget budget = plan(c.limits, DEFAULT_MOVE_OVERHEAD_MS);
        EXPECT_EQ(budget.planned_us, c.planned) << c.name;
        EXPECT_EQ(budget.soft_us, c.soft) << c.name;
        EXPECT_EQ(budget.hard_us, c.hard) << c.name;
    }
}

// The classic style plans its soft limit. xboard's "level 40 5 0" at move 1 of the game
// hands over 40 moves to go, at move 40 one; UCI's "movestogo N" hands over N. Both
// reckon with one move more than the control holds.
const PolicyCase kClassicCases[] = {
    {"level 40: first move", timed(300000, 40, 0, 0), 300000 * MS / 41, 300000 * MS / 41,
     60000 * MS},
    {"level 40: the move before the control", timed(300000, 1, 0, 0), 150000 * MS, 150000 * MS,
     60000 * MS},
    {"go movestogo 20", timed(60000, 20, 0, 0), 60000 * MS / 21, 60000 * MS / 21, 12000 * MS},
    {"whole game, 2 s increment (level 0 5 2, go winc 2000)", timed(300000, 0, 2000, 0),
     (300000 / 32 + 2000) * MS, (300000 / 32 + 2000) * MS, 90000 * MS},
    {"go wtime 60000 winc 1000", timed(60000, 0, 1000, 0), (60000 * MS / 32 + 1000 * MS),
     (60000 * MS / 32 + 1000 * MS), 18000 * MS},
    {"level without increment", timed(300000, 0, 0, 0), 300000 * MS / 32, 300000 * MS / 32,
     60000 * MS},
    // The clock times ten in microseconds no longer fits 32 bits, nor its ms times ten.
    {"huge clock", timed(3000000000LL, 0, 0, 0), 3000000000LL * MS / 32, 3000000000LL * MS / 32,
     600000000 * MS},
    // A fixed time: a tenth and the overhead kept back, the same limit in both protocols.
    {"st 1", timed(300000, 0, 0, 1000), 870 * MS, 870 * MS, 870 * MS},
    {"go movetime 1000", fixed_time_only(1000), 870 * MS, 870 * MS, 870 * MS},
    {"go movetime 1000 with a clock", timed(300000, 0, 0, 1000), 870 * MS, 870 * MS, 870 * MS},
    {"st 0.2", timed(300000, 0, 0, 200), 150 * MS, 150 * MS, 150 * MS},
    {"never past the clock less its overhead", timed(500, 0, 0, 1000), 470 * MS, 470 * MS,
     470 * MS},
    // The fastest sudden-death clocks: under twice the overhead, half the clock is kept
    // back, and the plan goes on shrinking with the clock instead of stopping at a floor.
    {"a fifth of 200 ms as the limit, 200 / 32 planned", timed(200, 0, 0, 0), 6250, 6250, 40 * MS},
    {"50 ms", timed(50, 0, 0, 0), 1562, 1562, 10 * MS},
    {"30 ms, the overhead itself", timed(30, 0, 0, 0), 937, 937, 6 * MS},
    {"10 ms", timed(10, 0, 0, 0), 312, 312, 2 * MS},
    {"1 ms", timed(1, 0, 0, 0), 31, 31, 200},
    {"an overstepped clock counts as empty", timed(-500, 0, 0, 0), 1, 1, 1},
    // Under twice the overhead with an increment smaller than the overhead: the least
    // plan, so that the increment builds the clock back up.
    {"40 ms + 10 ms", timed(40, 0, 10, 0), 1, 1, 1},
    // A clock at zero with an increment (go wtime 0 winc 2000): the increment is the move's.
    {"zero clock, 2 s increment", timed(0, 2, 2000, 0), 1970 * MS, 1970 * MS, 1970 * MS},
    {"overstepped clock, 2 s increment", timed(-40, 0, 2000, 0), 1970 * MS, 1970 * MS, 1970 * MS},
    // A clock the engine reckons itself (the interface sends none): a move at most twice
    // its plan.
    {"reckoned clock", reckoned(timed(300000, 0, 0, 0)), 300000 * MS / 32, 300000 * MS / 32,
     2 * (300000 * MS / 32)},
    {"reckoned clock, fixed time", reckoned(timed(300000, 0, 0, 1000)), 870 * MS, 870 * MS,
     870 * MS},
    // Searches without a clock of their own: pondering, an analysis, go depth or nodes.
    {"ponder", pondering(timed(500, 0, 0, 1000)), UNLIMITED_US, UNLIMITED_US, UNLIMITED_US},
    {"infinite", endless(timed(500, 0, 0, 0)), UNLIMITED_US, UNLIMITED_US, UNLIMITED_US},
    {"no clock, no fixed time", no_limits(), UNLIMITED_US, UNLIMITED_US, UNLIMITED_US},
};

// The selective style plans the usable clock over 20 moves plus three quarters of the
// increment (40 moves without one); its soft limit is three times the plan, its hard
// limit five times, within a quarter of the clock (40 % with an increment), down to a
// second of usable clock.
const PolicyCase kSelectiveCases[] = {
    {"10 s + 0.1 s", timed(10000, 0, 100, 0), 573500, 3 * 573500, 5 * 573500},
    {"60 s, no increment: 40 moves", timed(60000, 0, 0, 0), 1499250, 3 * 1499250, 5 * 1499250},
    {"300 s + 3 s", timed(300000, 0, 3000, 0), 17248500, 3 * 17248500, 5 * 17248500},
    {"level 40: first move", timed(300000, 40, 0, 0), 299970 * MS / 41, 3 * (299970 * MS / 41),
     5 * (299970 * MS / 41)},
    {"movestogo 1: a quarter of the clock, spent whole", timed(60000, 1, 0, 0), 14992500, 14992500,
     14992500},
    {"just over a second", timed(1100, 0, 0, 0), 26750, 80250, 133750},
    // Under a second of usable clock the classic plan's soft limit bounds every move, so
    // that long games at the fastest clocks do not run out of time.
    {"a second", timed(1000, 0, 0, 0), 15625, 31250, 31250},
    {"200 ms", timed(200, 0, 0, 0), 3125, 6250, 6250},
    {"10 ms", timed(10, 0, 0, 0), 156, 312, 312},
    {"an overstepped clock counts as empty", timed(-500, 0, 0, 0), 1, 1, 1},
    {"40 ms + 10 ms", timed(40, 0, 10, 0), 1, 1, 1},
    // A fixed time, and a zero clock with an increment, are spent whole.
    {"go movetime 1000", fixed_time_only(1000), 870 * MS, 870 * MS, 870 * MS},
    {"st 1 with a clock", timed(300000, 0, 0, 1000), 870 * MS, 870 * MS, 870 * MS},
    {"zero clock, 2 s increment", timed(0, 2, 2000, 0), 1970 * MS, 1970 * MS, 1970 * MS},
    {"reckoned clock: soft and hard at twice the plan", reckoned(timed(300000, 0, 0, 0)), 7499250,
     2 * 7499250, 2 * 7499250},
    {"ponder", pondering(timed(500, 0, 0, 1000)), UNLIMITED_US, UNLIMITED_US, UNLIMITED_US},
    {"no clock, no fixed time", no_limits(), UNLIMITED_US, UNLIMITED_US, UNLIMITED_US},
};

TEST(TimePolicy, ClassicPlanOfEachControl) {
    expect_plans(plan_time, kClassicCases, sizeof kClassicCases / sizeof kClassicCases[0]);
}

TEST(TimePolicy, SelectivePlanOfEachControl) {
    expect_plans(plan_selective_time, kSelectiveCases,
                 sizeof kSelectiveCases / sizeof kSelectiveCases[0]);
}

TEST(TimePolicy, TheOverheadIsKeptBackFromAFixedTime) {
    EXPECT_EQ(plan_time(fixed_time_only(1000), 0).hard_us, 900 * MS);
    EXPECT_EQ(plan_time(fixed_time_only(1000), 100).hard_us, 800 * MS);
}

// A whole sudden-death game at 0.2 s + 0 played on the plan: each move takes its planned
// time and a tenth of a millisecond of pipes on top, the clock read in whole ms. The clock must last past the
// longest games seen lost on time (100 moves), in both styles, and the plan shrink with
// it without reaching zero.
TEST(TimePolicy, TheFastestClockLastsALongGame) {
    constexpr int64_t PIPES_US = 100;
    constexpr int LONG_GAME_MOVES = 120;
    for (auto plan : {plan_time, plan_selective_time}) {
        int64_t clock_us = 200 * MS;
        int64_t last_planned = INT64_MAX;
        for (int move = 0; move < LONG_GAME_MOVES; move++) {
            const TimeBudget budget = plan(timed(clock_us / MS, 0, 0, 0), DEFAULT_MOVE_OVERHEAD_MS);
            EXPECT_GE(budget.planned_us, 1);
            EXPECT_LE(budget.planned_us, last_planned) << "move " << move;
            last_planned = budget.planned_us;
            clock_us -= budget.planned_us + PIPES_US;
            ASSERT_GT(clock_us, 0) << "flagged at move " << move;
        }
    }
}

// A long game at 1 s + 0.01 s, each move taking its whole hard limit and the pipes' delay
// on top: 3 ms a move, and for six moves in a row 15 ms, more than the increment (a
// loaded machine, an interface busy elsewhere). The clock lives near the overhead's
// cushion and rides the burst out; spending the whole increment near an empty clock
// would lose on time there.
TEST(TimePolicy, AnIncrementRefillsTheClockThroughSlowReplies) {
    constexpr int64_t INCREMENT_MS = 10;
    constexpr int64_t PIPES_US = 3 * MS, SLOW_PIPES_US = 15 * MS;
    constexpr int BURST_FROM = 150, BURST_MOVES = 6, LONG_GAME_MOVES = 250;
    for (auto plan : {plan_time, plan_selective_time}) {
        int64_t clock_us = 1000 * MS;
        for (int move = 0; move < LONG_GAME_MOVES; move++) {
            const bool slow = move >= BURST_FROM && move < BURST_FROM + BURST_MOVES;
            const TimeBudget budget =
                plan(timed(clock_us / MS, 0, INCREMENT_MS, 0), DEFAULT_MOVE_OVERHEAD_MS);
            clock_us -= budget.hard_us + (slow ? SLOW_PIPES_US : PIPES_US);
            ASSERT_GT(clock_us, 0) << "flagged at move " << move;
            clock_us += INCREMENT_MS * MS;
        }
    }
}

}  // namespace
