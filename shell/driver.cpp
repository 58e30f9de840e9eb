// The move computation: the limits turned into a time budget, the book move while the
// book lasts, otherwise iterative deepening around the search of the chosen style, with
// each result handed to the front end's callbacks.
#include "shell/driver.h"

#include <cstdlib>

#include "board/attacks.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/root.h"
#include "shell/settings.h"
#include "shell/time_policy.h"

SearchPurpose search_purpose = SEARCH_IDLE;
EngineCallbacks engine_callbacks = {nullptr, nullptr, nullptr};
bool stop_at_mate = true;

namespace {

// The limits of the running computation, for a ponder hit to time it anew.
SearchLimits current_limits;

// Milliseconds the last finished iteration had taken since the computation started.
uint32_t last_elapsed_ms;

// The root line of the last iteration that reported one: a stopped iteration that found
// nothing leaves the line before it in place, and the expected reply is taken from it.
Move last_line[2];
int last_line_length;

int clamp_depth(int depth) {
    if (depth > DEPTH_CEILING) return DEPTH_CEILING;
    if (depth < 0) return 0;
    return depth;
}

void apply_time_budget(const SearchLimits& limits) {
    const TimeBudget budget = plan_time(limits, settings.move_overhead_ms);
    search.time_allotment = budget.soft_ms;
    search.time_hard_limit = budget.hard_ms;
    search.search_start_ms = clock_ms();
}

void note_root_line() {
    last_line_length = search.pv_length[0];
    last_line[0] = search.pv_moves[0][0];
    last_line[1] = last_line_length > 1 ? search.pv_moves[0][1] : NO_MOVE;
}

// The root move that may be played: an interface that named the moves to consider gets
// one of them even when no iteration finished.
Move allowed_move(Move best) {
    if (search.root_move_filter_count == 0) return best;
    for (int i = 0; i < search.root_move_filter_count; i++)
        if (search.root_move_filter[i] == best) return best;
    return search.root_move_filter[0];
}

}  // namespace

int depth_limit_of(const SearchLimits& limits) {
    return limits.depth == NO_DEPTH_LIMIT ? DEPTH_CEILING : clamp_depth(limits.depth);
}

void start_computation(const SearchLimits& limits) {
    search.iteration_score[0] = 0;
    search.iteration_depth = 0;
    start_search_counters();
    last_elapsed_ms = 0;
    last_line_length = 0;
    current_limits = limits;
    search.node_limit = limits.nodes;
    apply_time_budget(limits);
    srand((unsigned)(search.search_start_ms & 0xffffffffu));
}

void ponder_hit() {
    current_limits.ponder = false;
    apply_time_budget(current_limits);
    if (search_purpose == SEARCH_PONDER) search_purpose = SEARCH_MOVE;
}

void run_iterations(int depth_limit, Bitboard checkers) {
    // A root move left from another position must never be played: the row is cleared so
    // that an empty first entry afterwards means no iteration found a move.
    search.pv_moves[0][0] = NO_MOVE;
    const int limit = clamp_depth(depth_limit);
    const Side side = board.side_to_move;
    search.iteration_depth = 1;
    for (int d = 1; d <= limit; d = ++search.iteration_depth) {
        const int score =
            search_root(settings.style, side, d, checkers, search.iteration_score[d - 1]);
        search.iteration_score[d] = score;
        const uint32_t elapsed = (uint32_t)(clock_ms() - search.search_start_ms);
        last_elapsed_ms = elapsed;
        if (search.abort_search && search.pv_length[0] == 0) {
            // Stopped before any root move raised the score: this depth counts for nothing.
            search.iteration_depth = d - 1;
            break;
        }
        if (search.pv_length[0] > 0) {
            note_root_line();
            if (engine_callbacks.iteration) engine_callbacks.iteration(d, elapsed);
        }
        if (search.abort_search) break;
        // A mate for the side to move within the searched depth cannot be bettered.
        if (stop_at_mate && d >= MATE_SCORE - score) break;
        if (!wants_another_iteration(settings.style, elapsed)) break;
    }
    if (search.pv_moves[0][0] == NO_MOVE) {
        // No depth was searched, or the first was stopped before its first move: play
        // the first legal move rather than nothing.
        gen_legal_moves(0, checkers, side);
        if (ply_move_count[0] > 0) search.pv_moves[0][0] = ply_moves[0][0];
    }
}

void think(const SearchLimits& limits, SearchPurpose purpose) {
    const Side side = board.side_to_move;
    const Bitboard checkers = king_checkers(board.king_square[side], side);
    gen_legal_moves(0, checkers, side);
    if (ply_move_count[0] == 0) {
        if (engine_callbacks.no_move) engine_callbacks.no_move(NO_LEGAL_MOVE);
        return;
    }
    search.root_move_total = ply_move_count[0];
    search.root_move_filter_count = limits.root_move_count;
    for (int i = 0; i < limits.root_move_count; i++)
        search.root_move_filter[i] = limits.root_moves[i];

    search_purpose = purpose;
    start_computation(limits);
    const Move book_move = limits.use_book && book_active ? choose_book_move() : NO_MOVE;
    if (book_move == NO_MOVE) run_iterations(depth_limit_of(limits), checkers);
    search_purpose = SEARCH_IDLE;
    search.node_limit = 0;

    Move move = book_move;
    Move reply = NO_MOVE;
    if (book_move == NO_MOVE) {
        move = allowed_move(search.pv_moves[0][0]);
        if (last_line_length > 1 && last_line[0] == move) reply = last_line[1];
    }
    search.root_move_filter_count = 0;
    if (engine_callbacks.best_move) engine_callbacks.best_move(move, reply, book_move != NO_MOVE);
}

uint32_t last_iteration_ms() { return last_elapsed_ms; }
