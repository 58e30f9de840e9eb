// The search thread: a computation started there reports on the thread that waits for
// it, in order, on a copy of that thread's board, and stops when asked.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "game/record.h"
#include "movegen/legal.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "search/root.h"
#include "search/threads.h"
#include "shell/search_thread.h"
#include "shell/settings.h"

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

uint64_t last_nodes;

void saw_move(const MoveReport& r) {
    seen.on_this_thread &= std::this_thread::get_id() == seen.waiter;
    seen.move = r.move;
    seen.moves++;
    last_nodes = r.nodes + r.qnodes;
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

// Whether move is a legal move of the side to move on this thread's board.
bool is_legal_here(Move move) {
    const Side side = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
    for (int i = 0; i < ply_move_count[0]; i++)
        if (ply_moves[0][i] == move) return true;
    return false;
}

// A position after `plies` random legal moves from the start, or fewer where the game
// ends first.
void random_game(std::mt19937& random, int plies) {
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    for (int p = 0; p < plies; p++) {
        const Side side = board.side_to_move;
        gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
        if (ply_move_count[0] == 0) return;
        ASSERT_GE(play_move(ply_moves[0][random() % ply_move_count[0]]), 0);
    }
}

TEST(SearchThread, FourThreadsPlayALegalMoveInEachOfAThousandPositions) {
    settings.style = STYLE_SELECTIVE;
    set_search_threads(4);
    std::mt19937 random(20261231);
    int searched = 0;
    for (int i = 0; i < 1000; i++) {
        random_game(random, 8 + i % 60);
        const Side side = board.side_to_move;
        gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
        if (ply_move_count[0] == 0) continue;
        watch();
        SearchLimits limits = no_limits();
        limits.depth = 4 + i % 2;
        start_thinking(limits, SEARCH_MOVE);
        wait_for_end();
        ASSERT_EQ(seen.moves, 1) << i;
        ASSERT_TRUE(is_legal_here(seen.move)) << "position " << i;
        searched++;
    }
    EXPECT_GT(searched, 900);
    set_search_threads(1);
    settings.style = STYLE_CLASSIC;
}

// The nodes of a depth-8 selective search of the middle game from empty tables.
uint64_t nodes_from_empty_tables() {
    clear_style_state();
    EXPECT_GE(setup_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"),
              0);
    watch();
    SearchLimits limits = no_limits();
    limits.depth = 8;
    start_thinking(limits, SEARCH_MOVE);
    wait_for_end();
    return last_nodes;
}

TEST(SearchThread, ThreadsChangedBetweenSearchesLeaveOneThreadAsItWas) {
    settings.style = STYLE_SELECTIVE;
    const uint64_t alone = nodes_from_empty_tables();
    for (int threads : {8, 2, 5, 1}) {
        set_search_threads(threads);
        EXPECT_EQ(search_thread_count(), threads);
        const uint64_t nodes = nodes_from_empty_tables();
        if (threads == 1) {
            // No helper is left to write into the table or add its nodes.
            EXPECT_EQ(nodes, alone);
        }
        EXPECT_NE(seen.move, NO_MOVE) << threads << " threads";
    }
    settings.style = STYLE_CLASSIC;
}

}  // namespace
