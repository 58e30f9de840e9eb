// The helpers: threads made when the thread count is set, each waiting for the main
// search thread's start, then iterating on its own copy of the root until told to stop.
#include "search/threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "movegen/legal.h"
#include "search/root.h"
#include "search/selective.h"

namespace {

// What the main search thread hands its helpers, and the hand-over itself. Made once
// and never destroyed, like the threads that wait on it.
struct HelperPool {
    std::mutex lock;
    std::condition_variable started;  // a new start, or helpers to end
    std::condition_variable idle;     // a helper finished its search or ended
    uint32_t start_count = 0;         // counts the starts, so each helper sees each once
    int wanted = 0;                   // helpers that should exist; those above it end
    int running = 0;                  // helpers searching
    int alive = 0;                    // helper threads in existence
    // The root: the main thread's board, its root move filter and the side's checkers.
    Position root;
    int filter_count;
    Move filter[MOVES_PER_PLY];
    Bitboard checkers;
};
HelperPool* pool = nullptr;

// A helper's search: iterative deepening at its offset, each depth's score the centre of
// the next one's window, until the stop.
void search_as_helper(int index, Bitboard checkers) {
    const Side side = board.side_to_move;
    catch_up_style_state();
    start_search_counters();
    search.helper = true;
    search.helper_index = index - 1;
    // No clock and no budget: the main search thread ends the helpers when it is done.
    search.time_extension = 0;
    search.search_start_us = clock_us();
    search.time_planned_us = search.time_soft_us = search.time_hard_us = INT64_MAX / 2;
    search.node_limit = 0;
    gen_legal_moves(0, checkers, side);
    search.root_move_total = ply_move_count[0];
    int previous = 0;
    for (int d = 1; d <= DEPTH_CEILING && !search.abort_search; d++) {
        const int depth = d + helper_depth_offset(index) < DEPTH_CEILING
                              ? d + helper_depth_offset(index)
                              : DEPTH_CEILING;
        search.iteration_depth = depth;
        const int score = selective_line(side, depth, checkers, previous);
        if (search.pv_length[0] > 0 && !search.abort_search) previous = score;
    }
    show_progress();
}

void helper_main(int index, uint32_t seen_start) {
    for (;;) {
        Bitboard checkers;
        {
            std::unique_lock<std::mutex> guard(pool->lock);
            pool->started.wait(
                guard, [&] { return index > pool->wanted || pool->start_count != seen_start; });
            if (index > pool->wanted) {
                pool->alive--;
                pool->idle.notify_all();
                return;
            }
            seen_start = pool->start_count;
            board = pool->root;
            search.root_move_filter_count = pool->filter_count;
            for (int i = 0; i < pool->filter_count; i++)
                search.root_move_filter[i] = pool->filter[i];
            checkers = pool->checkers;
        }
        search_as_helper(index, checkers);
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->running--;
        pool->idle.notify_all();
    }
}

}  // namespace

void set_search_threads(int count) {
    if (count < 1) count = 1;
    if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
    if (pool == nullptr) pool = new HelperPool;
    std::unique_lock<std::mutex> guard(pool->lock);
    const int helpers = count - 1;
    pool->wanted = helpers;
    // Fewer: the helpers above the count end; they hold nothing the others need.
    pool->started.notify_all();
    pool->idle.wait(guard, [&] { return pool->alive <= helpers; });
    // More: threads for the missing ones. A helper made now first waits for a start that
    // is newer than the last one.
    for (int i = pool->alive + 1; i <= helpers; i++) {
        std::thread(helper_main, i, pool->start_count).detach();
        pool->alive++;
    }
}

int search_thread_count() { return pool == nullptr ? 1 : pool->wanted + 1; }

void start_helpers(Bitboard checkers) {
    if (pool == nullptr || pool->wanted == 0) return;
    signals.helpers_stop.store(false, std::memory_order_relaxed);
    for (int i = 0; i < pool->wanted; i++)
        signals.helper_nodes[i].store(0, std::memory_order_relaxed);
    signals.helper_count.store(pool->wanted, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(pool->lock);
    pool->root = board;
    pool->filter_count = search.root_move_filter_count;
    for (int i = 0; i < search.root_move_filter_count; i++)
        pool->filter[i] = search.root_move_filter[i];
    pool->checkers = checkers;
    pool->start_count++;
    pool->running = pool->wanted;
    pool->started.notify_all();
}

void stop_helpers() {
    if (pool == nullptr) return;
    signals.helpers_stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> guard(pool->lock);
    pool->idle.wait(guard, [] { return pool->running == 0; });
}
