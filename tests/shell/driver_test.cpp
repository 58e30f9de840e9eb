#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "shell/settings.h"
#include "shell/time_policy.h"
#include "shell/xboard.h"
#include "shell/driver.h"
#include "search/root.h"

namespace {

const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

SearchLimits on_clock(int64_t clock_ms, int64_t increment_ms) {
    SearchLimits limits = no_limits();
    limits.has_clock = true;
    limits.clock_ms = clock_ms;
    limits.increment_ms = increment_ms;
    return limits;
}

void expect_limits_of(const TimeBudget& budget) {
    EXPECT_EQ(search.time_planned_us, budget.planned_us);
    EXPECT_EQ(search.time_soft_us, budget.soft_us);
    EXPECT_EQ(search.time_hard_us, budget.hard_us);
}

// The time policy's own table is in time_policy_test.cpp; here, that a computation
// takes its limits from its style's plan and starts its clock.
TEST(Driver, ComputationTakesItsLimitsFromTheTimePolicy) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    SearchLimits limits = on_clock(300000, 0);
    limits.moves_to_go = 40;
    limits.nodes = 5000;
    const struct {
        SearchStyle style;
        TimeBudget (*plan)(const SearchLimits&, int64_t);
    } kPlans[] = {{STYLE_CLASSIC, plan_time}, {STYLE_SELECTIVE, plan_selective_time}};
    for (const auto& p : kPlans) {
        settings.style = p.style;
        const uint64_t before = clock_ms();
        start_computation(limits);
        expect_limits_of(p.plan(limits, settings.move_overhead_ms));
        // The budget a ponder hit hands over is the same style's plan.
        expect_limits_of(style_budget(limits));
        EXPECT_EQ(search.node_limit, 5000u);
        EXPECT_GE(search.search_start_us / 1000, before);
    }
    EXPECT_NE(plan_time(limits, 30).planned_us, plan_selective_time(limits, 30).planned_us);
    settings.style = STYLE_CLASSIC;
    start_computation(no_limits());
    EXPECT_EQ(search.node_limit, 0u);
}

TEST(Driver, PonderHitTimesTheMoveAnewWithoutTheExtension) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    for (SearchStyle style : {STYLE_CLASSIC, STYLE_SELECTIVE}) {
        settings.style = style;
        SearchLimits limits = on_clock(60000, 1000);
        limits.ponder = true;
        start_computation(limits);
        EXPECT_EQ(search.time_soft_us, UNLIMITED_US);
        // A fail low while pondering, with no clock running, set the extension.
        search.time_extension = 1;
        // The protocol thread hands the budget over; the search takes it at its next look.
        ponder_hit(limits);
        EXPECT_EQ(search.time_soft_us, UNLIMITED_US);
        take_new_budget();
        limits.ponder = false;
        expect_limits_of(style_budget(limits));
        EXPECT_EQ(search.time_extension, 0);
    }
    settings.style = STYLE_CLASSIC;
}

TEST(Driver, ComputationStartsFromCleanCounters) {
    search.node_count = search.qnode_count = 123;
    eval_count = 7;
    search.abort_search = 1;
    search.selective_depth = 40;
    // A fail low of the last computation must not buy this one time to its hard limit.
    search.time_extension = 1;
    search.iteration_depth = 9;
    search.iteration_score[0] = 55;
    start_computation(no_limits());
    EXPECT_EQ(search.node_count, 0u);
    EXPECT_EQ(search.qnode_count, 0u);
    EXPECT_EQ(eval_count, 0);
    EXPECT_EQ(search.abort_search, 0);
    EXPECT_EQ(search.selective_depth, 0);
    EXPECT_EQ(search.time_extension, 0);
    EXPECT_EQ(search.iteration_depth, 0);
    EXPECT_EQ(search.iteration_score[0], 0);
}

TEST(Driver, IterationsLeaveALegalMoveOfThisPosition) {
    // A root move from another position must not survive a computation without depth.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 0);
    start_computation(no_limits());
    run_iterations(2, 0);
    ASSERT_NE(search.pv_moves[0][0], NO_MOVE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K2R b - - 0 1"), 0);
    start_computation(no_limits());
    // Even a depth limit of 0 runs depth 1. Black has only a king here, so the white move left by
    // the first run would fail the side check.
    run_iterations(0, 0);
    EXPECT_EQ(search.iteration_depth, 1);
    EXPECT_EQ(move_side(search.pv_moves[0][0]), BLACK);
    EXPECT_EQ(move_piece(search.pv_moves[0][0]), KING);

    // A mate in one ends the iterations at depth 1 even with no depth limit to speak of.
    ASSERT_GE(setup_position("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"), 0);
    start_computation(no_limits());
    run_iterations(1000, 0);
    EXPECT_EQ(search.iteration_depth, 1);
    // The rook mates on a8 after one ply, which costs one point of the mate score: 32000 - 1.
    EXPECT_EQ(search.iteration_score[1], 31999);
}

}  // namespace
