// The move computation: the limits turned into a time budget, the book move while the
// book lasts, otherwise iterative deepening around the search of the chosen style, with
// each result handed to the front end's callbacks.
#include "shell/driver.h"

#include <cstdlib>

#include "board/attacks.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/root.h"
#include "search/threads.h"
#include "shell/settings.h"
#include "shell/strength.h"
#include "shell/time_policy.h"

thread_local EngineCallbacks engine_callbacks = {nullptr, nullptr, nullptr};
bool stop_at_mate = true;

TimeBudget style_budget(const SearchLimits& limits) {
    return settings.style == STYLE_SELECTIVE
               ? plan_selective_time(limits, settings.move_overhead_ms)
               : plan_time(limits, settings.move_overhead_ms);
}

namespace {

// The root lines of the last reported iteration, best score first.
RootLine root_lines[MAX_MULTI_PV];
int root_line_count;

// The iteration report being filled: one computation runs at a time, and the report is
// copied on when it is handed over.
IterationReport iteration_report;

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
    const TimeBudget budget = style_budget(limits);
    search.time_planned_us = budget.planned_us;
    search.time_soft_us = budget.soft_us;
    search.time_hard_us = budget.hard_us;
    search.search_start_us = clock_us();
    signals.start_ms.store(search.search_start_us / 1000, std::memory_order_relaxed);
}

void report_iteration(int depth, uint32_t elapsed) {
    IterationReport& r = iteration_report;
    r.depth = depth;
    r.selective_depth = search.selective_depth;
    r.elapsed_ms = elapsed;
    r.nodes = search.node_count + search.qnode_count + helper_node_total();
    r.stopped = search.abort_search != 0;
    r.table_fill = style_table_fill(settings.style);
    r.line_count = root_line_count;
    for (int k = 0; k < root_line_count; k++) r.lines[k] = root_lines[k];
    engine_callbacks.iteration(r);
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

void copy_root_line(RootLine& line, int score) {
    line.score = score;
    line.length = search.pv_length[0];
    for (int i = 0; i < line.length; i++) line.moves[i] = search.pv_moves[0][i];
}

// The moves the root may choose from at all, for the further lines to be taken from.
Move line_moves[MOVES_PER_PLY];
int line_move_count;

void gather_line_moves(Bitboard checkers, Side side) {
    if (search.root_move_filter_count > 0) {
        line_move_count = search.root_move_filter_count;
        for (int i = 0; i < line_move_count; i++) line_moves[i] = search.root_move_filter[i];
        return;
    }
    gen_legal_moves(0, checkers, side);
    line_move_count = ply_move_count[0];
    for (int i = 0; i < line_move_count; i++) line_moves[i] = ply_moves[0][i];
}

// The root's filter for line k: the root's moves without the first moves of the k
// lines found before it.
void filter_out_found_lines(int k) {
    int n = 0;
    for (int i = 0; i < line_move_count; i++) {
        bool found = false;
        for (int j = 0; j < k; j++) found |= root_lines[j].moves[0] == line_moves[i];
        if (!found) search.root_move_filter[n++] = line_moves[i];
    }
    search.root_move_filter_count = n;
}

// The lines after the first at depth d: each is the best of the root moves the lines
// before it left, so each line's score is that of its own first move. The lines are then
// put in score order, and the best one becomes row 0 and the iteration's score. A line
// stopped before any move raised its score is dropped.
void search_further_lines(int d, int lines, Bitboard checkers) {
    int previous[MAX_MULTI_PV];
    for (int k = 0; k < lines; k++)
        previous[k] = k < root_line_count ? root_lines[k].score : search.iteration_score[d];
    copy_root_line(root_lines[0], search.iteration_score[d]);
    int count = 1;
    const int filter_count = search.root_move_filter_count;
    Move filter[MOVES_PER_PLY];
    for (int i = 0; i < filter_count; i++) filter[i] = search.root_move_filter[i];
    for (int k = 1; k < lines && k < line_move_count && !search.abort_search; k++) {
        filter_out_found_lines(k);
        const int score = search_root_line(settings.style, board.side_to_move, d, checkers,
                                           d > 1 ? previous[k] : 0);
        if (search.pv_length[0] == 0) break;
        copy_root_line(root_lines[count++], score);
    }
    search.root_move_filter_count = filter_count;
    for (int i = 0; i < filter_count; i++) search.root_move_filter[i] = filter[i];
    // Insertion sort: few lines, mostly in order already, and equal scores keep their order.
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && root_lines[j].score > root_lines[j - 1].score; j--) {
            const RootLine t = root_lines[j];
            root_lines[j] = root_lines[j - 1];
            root_lines[j - 1] = t;
        }
    root_line_count = count;
    search.iteration_score[d] = root_lines[0].score;
    search.pv_length[0] = root_lines[0].length;
    for (int i = 0; i < root_lines[0].length; i++) search.pv_moves[0][i] = root_lines[0].moves[i];
}

// Root lines the front end is shown: those it asked for, though a strength limit
// searches more.
int shown_lines = 1;

// The first lines of the last iteration that searched every line it was to search, for
// the strength limit to choose among: an iteration stopped part way has fewer.
RootLine whole_lines[STRENGTH_LINES];
int whole_line_count;

void keep_whole_lines(int lines) {
    const int wanted = lines < line_move_count ? lines : line_move_count;
    if (root_line_count < wanted) return;
    whole_line_count = root_line_count < STRENGTH_LINES ? root_line_count : STRENGTH_LINES;
    for (int i = 0; i < whole_line_count; i++) whole_lines[i] = root_lines[i];
}

// The move the strength limit plays, and the reply its line expects; false when no
// iteration searched all its lines (the search's own move stands then).
bool strength_move(Move* move, Move* reply) {
    if (whole_line_count == 0) return false;
    int scores[STRENGTH_LINES];
    for (int i = 0; i < whole_line_count; i++) scores[i] = whole_lines[i].score;
    const RootLine& line = whole_lines[choose_strength_line(scores, whole_line_count)];
    *move = line.moves[0];
    *reply = line.length > 1 ? line.moves[1] : NO_MOVE;
    return true;
}

}  // namespace

int depth_limit_of(const SearchLimits& limits) {
    return limits.depth == NO_DEPTH_LIMIT ? DEPTH_CEILING : clamp_depth(limits.depth);
}

void start_computation(const SearchLimits& limits) {
    search.iteration_score[0] = 0;
    search.iteration_depth = 0;
    start_search_counters();
    signals.helper_count.store(0, std::memory_order_relaxed);
    last_elapsed_ms = 0;
    last_line_length = 0;
    current_limits = limits;
    shown_lines = limits.multi_pv > 1 ? limits.multi_pv : 1;
    whole_line_count = 0;
    search.node_limit = limits.nodes;
    apply_time_budget(limits);
    srand((unsigned)(search.search_start_us & 0xffffffffu));
}

SearchLimits computation_limits(const SearchLimits& limits, SearchPurpose purpose) {
    SearchLimits own = limits;
    if (strength_applies(limits, purpose == SEARCH_ANALYSIS)) limit_to_strength(own);
    return own;
}

void ponder_hit(const SearchLimits& limits) {
    SearchLimits own = limits;
    own.ponder = false;
    const TimeBudget budget = style_budget(own);
    signals.budget_start_us.store(clock_us(), std::memory_order_relaxed);
    signals.budget_planned_us.store(budget.planned_us, std::memory_order_relaxed);
    signals.budget_soft_us.store(budget.soft_us, std::memory_order_relaxed);
    signals.budget_hard_us.store(budget.hard_us, std::memory_order_relaxed);
    signals.budget_changed.store(true, std::memory_order_release);
}

void run_iterations(int depth_limit, Bitboard checkers) {
    // A root move left from another position must never be played: the row is cleared so
    // that an empty first entry afterwards means no iteration found a move.
    search.pv_moves[0][0] = NO_MOVE;
    const int limit = clamp_depth(depth_limit);
    const Side side = board.side_to_move;
    const int lines = current_limits.multi_pv > 1 ? current_limits.multi_pv : 1;
    root_line_count = 0;
    if (lines > 1) gather_line_moves(checkers, side);
    search.iteration_depth = 1;
    for (int d = 1; d <= limit; d = ++search.iteration_depth) {
        signals.iteration_depth.store(d, std::memory_order_relaxed);
        // The helpers join once the first iteration has started the table's generation;
        // the classic style searches on one thread.
        if (d == 2 && style_entries[settings.style].on_threads) start_helpers(checkers);
        const int score =
            search_root(settings.style, side, d, checkers, search.iteration_score[d - 1]);
        search.iteration_score[d] = score;
        const int64_t elapsed_us = search_elapsed_us();
        const uint32_t elapsed = (uint32_t)(elapsed_us / 1000);
        last_elapsed_ms = elapsed;
        show_progress();
        if (search.abort_search && search.pv_length[0] == 0) {
            // Stopped before any root move raised the score: this depth counts for nothing.
            search.iteration_depth = d - 1;
            break;
        }
        if (search.pv_length[0] > 0) {
            if (lines > 1) {
                search_further_lines(d, lines, checkers);
                keep_whole_lines(lines);
                if (root_line_count > shown_lines) root_line_count = shown_lines;
            } else {
                copy_root_line(root_lines[0], score);
                root_line_count = 1;
            }
            note_root_line();
            if (engine_callbacks.iteration) report_iteration(d, elapsed);
        }
        if (search.abort_search) break;
        // A mate for the side to move within the searched depth cannot be bettered.
        if (stop_at_mate && d >= MATE_SCORE - search.iteration_score[d]) break;
        // A ponder hit's budget starts the clock anew: the time gone is read again.
        take_new_budget();
        if (!wants_another_iteration(settings.style, search_elapsed_us())) break;
    }
    stop_helpers();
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
    signals.root_move_total.store(search.root_move_total, std::memory_order_relaxed);
    search.root_move_filter_count = limits.root_move_count;
    for (int i = 0; i < limits.root_move_count; i++)
        search.root_move_filter[i] = limits.root_moves[i];

    note_computation();
    const bool limited = strength_applies(limits, purpose == SEARCH_ANALYSIS);
    const SearchLimits own = computation_limits(limits, purpose);
    start_computation(own);
    shown_lines = limits.multi_pv > 1 ? limits.multi_pv : 1;
    const Move book_move = limits.use_book && book_active ? choose_book_move() : NO_MOVE;
    if (book_move == NO_MOVE) run_iterations(depth_limit_of(own), checkers);
    search.node_limit = 0;
    show_progress();

    MoveReport report = {};
    report.move = book_move;
    report.ponder = NO_MOVE;
    report.from_book = book_move != NO_MOVE;
    if (book_move == NO_MOVE) {
        report.move = allowed_move(search.pv_moves[0][0]);
        if (last_line_length > 1 && last_line[0] == report.move) report.ponder = last_line[1];
        if (limited) strength_move(&report.move, &report.ponder);
        const int limit = depth_limit_of(own);
        report.depth = search.iteration_depth < limit ? search.iteration_depth : limit;
        report.score = search.iteration_score[report.depth];
    }
    report.nodes = search.node_count + helper_node_total();
    report.qnodes = search.qnode_count;
    report.evals = eval_count;
    report.elapsed_ms = last_elapsed_ms;
    search.root_move_filter_count = 0;
    if (engine_callbacks.best_move) engine_callbacks.best_move(report);
}
