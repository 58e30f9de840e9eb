// The search thread: a computation started there reports on the thread that waits for
// it, in order, on a copy of that thread's board, and stops when asked.
#include <gtest/gtest.h>

#include <thread>

#include "board/fen.h"
#include "board/tables.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "shell/search_thread.h"

namespace {

const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

// What the callbacks saw, and on which thread.
struct Seen {
    int iterations, moves, last_depth;
    bool ordered, on_this_thread;
    Move move;
    std::thread::id waiter;
};
Seen seen;

void saw_iteration(const IterationReport& r) {
    seen.ordered &= r.depth == seen.last_depth + 1 && seen.moves == 0;
    seen.on_this_thread &= std::this_thread::get_id() == seen.waiter;
    seen.last_depth = r.depth;
    seen.iterations++;
}

void saw_move(const MoveReport& r) {
    seen.on_this_thread &= std::this_thread::get_id() == seen.waiter;
    seen.move = r.move;
    seen.moves++;
}

void watch() {
    seen = {0, 0, 0, true, true, NO_MOVE, std::this_thread::get_id()};
    engine_callbacks = {saw_iteration, saw_move, nullptr};
}

// Waits for the computation's end without looking at the input.
void wait_for_end() {
    while (wait_for_search(false, -1) != SEARCH_DONE) {}
}

TEST(SearchThread, ReportsEveryIterationThenTheMoveOnTheWaitingThread) {
    ASSERT_GE(setup_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), 0);
    const Position before = board;
    watch();
    SearchLimits limits = no_limits();
    limits.depth = 4;
    start_thinking(limits, SEARCH_ANALYSIS);
    EXPECT_EQ(thinking_for(), SEARCH_ANALYSIS);
    wait_for_end();
    EXPECT_EQ(thinking_for(), SEARCH_IDLE);
    EXPECT_EQ(seen.iterations, 1);  // the back-rank mate ends the iterations at depth 1
    EXPECT_TRUE(seen.ordered);
    EXPECT_TRUE(seen.on_this_thread);
    ASSERT_EQ(seen.moves, 1);
    char text[8];
    move_to_text(seen.move, text);
    EXPECT_STREQ(text, "a1a8");
    // The search played on its own copy: this thread's board is untouched.
    EXPECT_EQ(memcmp(&board, &before, sizeof board), 0);
}

TEST(SearchThread, StopEndsAnEndlessComputationWithAMove) {
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    watch();
    SearchLimits limits = no_limits();
    limits.infinite = true;
    start_thinking(limits, SEARCH_ANALYSIS);
    // Some iterations first, so the stop lands inside the tree.
    while (seen.iterations < 3) wait_for_search(false, 10);
    stop_thinking();
    wait_for_end();
    EXPECT_TRUE(seen.ordered);
    EXPECT_EQ(seen.moves, 1);
    EXPECT_NE(seen.move, NO_MOVE);
    // The next computation is not stopped by the last one's stop.
    watch();
    limits = no_limits();
    limits.depth = 3;
    start_thinking(limits, SEARCH_MOVE);
    wait_for_end();
    EXPECT_EQ(seen.last_depth, 3);
}

TEST(SearchThread, WaitingWithNothingRunningReturnsAtOnce) {
    EXPECT_EQ(wait_for_search(true, -1), SEARCH_DONE);
}

}  // namespace
