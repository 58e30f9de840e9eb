#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "shell/commands.h"
#include "shell/driver.h"

namespace {

const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

struct AllotmentCase {
    const char* name;
    const char* fen;  // its full-move number says how many moves were played
    int clock, moves, increment, ponder;
    int64_t allotment, hard_limit;
};

const AllotmentCase kAllotmentCases[] = {
    {"40 moves, first move", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 30000, 40, 0, 0, 300000 / 41, 60000},
    {"40 moves, black's first move", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 30000, 40, 0, 0, 300000 / 41,
     60000},
    {"40 moves, at move 40", "4k3/8/8/8/8/8/8/4K3 w - - 0 40", 30000, 40, 0, 0, 300000 / 2, 60000},
    {"40 moves, at move 41 a new control", "4k3/8/8/8/8/8/8/4K3 w - - 0 41", 30000, 40, 0, 0,
     300000 / 41, 60000},
    {"whole game, 2 s increment", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 30000, 0, 2, 0,
     300000 / 32 + 2000, 90000},
    {"negative moves count as the whole game", "4k3/8/8/8/8/8/8/4K3 w - - 0 9", 30000, -3, 0, 0,
     300000 / 32, 60000},
    {"pondering ignores the clock", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 500, 0, 0, 1, 999999990 / 32,
     199999998},
    // The clock times ten no longer fits 32 bits.
    {"huge clock", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 300000000, 0, 0, 0, 3000000000LL / 32,
     600000000},
};

TEST(Driver, TimeAllotment) {
    for (const auto& c : kAllotmentCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.name;
        time_left = c.clock;
        level_moves = c.moves;
        level_increment_ms = c.increment * 1000;
        start_computation(c.ponder);
        EXPECT_EQ(search.time_allotment, c.allotment) << c.name;
        EXPECT_EQ(search.time_hard_limit, c.hard_limit) << c.name;
    }
    time_left = 30000;
    level_moves = 0;
    level_increment_ms = 0;
}

TEST(Driver, FixedTimePerMoveAndTheReserve) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    struct Case {
        int clock, move_time, allotment, hard_limit;
    } cases[] = {
        {30000, 1000, 870, 870},  // st 1: a tenth and the clock reserve kept back, as the limit
        {30000, 200, 150, 150},   // a short fixed time keeps the clock reserve as well
        {50, 1000, 470, 470},     // never past the clock less its reserve
        {3, 0, 1, 1},             // almost nothing left: still a first depth
        {20, 0, 6, 40},           // a fifth of 200 ms as the limit, 200 / 32 planned
    };
    for (const Case& c : cases) {
        time_left = c.clock;
        move_time_ms = c.move_time;
        start_computation(0);
        EXPECT_EQ(search.time_allotment, c.allotment) << c.clock << " " << c.move_time;
        EXPECT_EQ(search.time_hard_limit, c.hard_limit) << c.clock << " " << c.move_time;
    }
    // Pondering keeps to its endless clock whatever the fixed time.
    start_computation(1);
    EXPECT_GT(search.time_allotment, 1000000);
    move_time_ms = 0;
    time_left = 30000;
}

TEST(Driver, ComputationStartsFromCleanCounters) {
    search.node_count = search.qnode_count = 123;
    eval_count = 7;
    search.abort_search = 1;
    search.iteration_depth = 9;
    search.iteration_score[0] = 55;
    start_computation(0);
    EXPECT_EQ(search.node_count, 0u);
    EXPECT_EQ(search.qnode_count, 0u);
    EXPECT_EQ(eval_count, 0);
    EXPECT_EQ(search.abort_search, 0);
    EXPECT_EQ(search.iteration_depth, 0);
    EXPECT_EQ(search.iteration_score[0], 0);
}

TEST(Driver, IterationsLeaveALegalMoveOfThisPosition) {
    int post = post_enabled;
    post_enabled = 0;
    time_left = 30000;
    // A root move from another position must not survive a computation without depth.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 0);
    start_computation(0);
    run_iterations(2, 0);
    ASSERT_NE(search.pv_moves[0][0], NO_MOVE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K2R b - - 0 1"), 0);
    start_computation(0);
    run_iterations(0, 0);
    EXPECT_EQ(search.iteration_depth, 1);
    EXPECT_EQ(move_side(search.pv_moves[0][0]), BLACK);
    EXPECT_EQ(move_piece(search.pv_moves[0][0]), KING);

    // A mate in one ends the iterations at depth 1 even with no depth limit to speak of.
    ASSERT_GE(setup_position("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"), 0);
    start_computation(0);
    run_iterations(1000, 0);
    EXPECT_EQ(search.iteration_depth, 1);
    EXPECT_EQ(search.iteration_score[1], 31999);
    post_enabled = post;
}

TEST(Driver, PrintPvFollowsEveryMoveWithABlank) {
    search.pv_length[0] = 0;
    testing::internal::CaptureStdout();
    print_pv();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    search.pv_moves[0][0] = with_to(move_base(12, PAWN, WHITE), 28);
    search.pv_moves[0][1] = with_to(move_base(52, PAWN, BLACK), 36);
    search.pv_moves[0][2] = with_to(move_base(6, KNIGHT, WHITE), 21);
    search.pv_length[0] = 3;
    testing::internal::CaptureStdout();
    print_pv();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "e2e4 e7e5 g1f3 ");
}

}  // namespace
