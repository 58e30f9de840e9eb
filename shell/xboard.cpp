// The xboard computations and their lines. The driver thinks; this file turns xboard's
// settings into its limits and its results into xboard's text.
#include "shell/xboard.h"

#include <cstdio>

#include "board/attacks.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "shell/driver.h"
#include "shell/game.h"
#include "shell/search_thread.h"
#include "shell/settings.h"
#include "shell/time_policy.h"

namespace {

// Scores this close to the mate score are mates: the search reaches no deeper ply.
constexpr int MATE_WINDOW = 64;
// How interfaces of protocol version 2 read a mate: this plus the moves to it.
constexpr int PROTOCOL_MATE = 100000;

// The move the last principal variation expects next, and the position it belongs to.
Move hint_move;
uint64_t hint_key;

// The position at the last ply a game may reach that the interface was told about.
uint64_t ply_limit_told_key;

// What the last computation did, for compute_move to return.
LineResult move_result;
// When the last computation's last finished iteration ended, for the status line.
uint32_t last_elapsed_ms;

// The score as the interface reads it. Interfaces of version 2 get mates as 100000 + N
// (negative when mated) and, while pondering, the engine's own side of the score: the
// search then looks at the position from the opponent's chair.
int shown_score(int score) {
    if (protocol_version < 2) return score;
    if (thinking_for() == SEARCH_PONDER) score = -score;
    if (score > MATE_SCORE - MATE_WINDOW) return PROTOCOL_MATE + (MATE_SCORE - score + 1) / 2;
    if (score < MATE_WINDOW - MATE_SCORE) return -PROTOCOL_MATE - (MATE_SCORE + score + 1) / 2;
    return score;
}

// One thinking line per root line: an analysis asked for several has them all, best
// first, in the same form.
void on_iteration(const IterationReport& r) {
    hint_move = r.lines[0].moves[0];
    hint_key = history_key(board.side_to_move);
    if (!settings.post) return;
    for (int k = 0; k < r.line_count; k++) {
        const RootLine& line = r.lines[k];
        printf("%2d %5d %6d %9llu  ", r.depth, shown_score(line.score), (int)(r.elapsed_ms / 10),
               (unsigned long long)r.nodes);
        for (int i = 0; i < line.length; i++) {
            print_move(line.moves[i]);
            printf(" ");
        }
        printf("\n");
    }
}

void print_kibitz_line(const MoveReport& r) {
    const unsigned long long nodes = r.nodes + r.qnodes;
    printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %llu cs: %d knps: %llu\n", r.score,
           (unsigned long long)r.nodes, (unsigned long long)r.qnodes, (unsigned long long)r.evals,
           (int)(r.elapsed_ms / 10), nodes / ((unsigned long long)r.elapsed_ms + 1));
}

// What the running computation is for: the callbacks act on the engine's own move only.
SearchPurpose computing_for = SEARCH_IDLE;

// The moves the side to move has played in this game: counted from the game's own
// moves, not from the move number of the position it started from.
int own_moves_played() { return recorded_move_count() / 2; }

void on_best_move(const MoveReport& r) {
    last_elapsed_ms = r.elapsed_ms;
    if (computing_for != SEARCH_MOVE) return;
    if (stop_without_move) {
        // The interface ended the game while the engine thought: no move is sent.
        stop_without_move = 0;
        answer_deferred_ping();
        return;
    }
    // Every version and both colours: "move MOVE" is the form every interface reads.
    printf("move ");
    print_move(r.move);
    printf("\n");
    reckon_own_move(r.elapsed_ms, own_moves_played() + 1);
    if (settings.post) print_kibitz_line(r);
    const int code = commit_move(r.move);
    hint_move = r.ponder;
    hint_key = history_key(board.side_to_move);
    answer_deferred_ping();
    move_result = code == GAME_ON ? LINE_MAY_PONDER : code > 0 ? LINE_GAME_ENDED : LINE_DONE;
}

// The game already ended on the previous move: there is nothing to think about or to
// play, and the interface has the result line.
void on_no_move(NoMoveReason) {}

bool has_legal_move() {
    const Side side = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
    return ply_move_count[0] > 0;
}

// At the last ply a game may reach no move can be committed, so none is announced; the
// interface is told once why the engine is silent.
bool at_ply_limit() {
    if (game_ply(board.game_counter) < GAME_PLY_LIMIT) return false;
    const uint64_t key = history_key(board.side_to_move);
    if (key != ply_limit_told_key) {
        ply_limit_told_key = key;
        printf(
            "tellusererror The game has reached ply %d, the longest the engine plays: no "
            "more moves\n",
            GAME_PLY_LIMIT);
    }
    return true;
}

// A node rate turns the time the move would have into a budget of nodes, and the clock
// no longer limits it: the time a node takes is the machine's business, not the game's.
void count_time_in_nodes(SearchLimits& limits) {
    // A fixed time per move is the budget whole, whatever the clock says: there is no
    // interface's time to keep back, and a client asking for N nodes sends "nps 1" and
    // "st N" without a clock.
    const int64_t ms =
        limits.move_time_ms > 0 ? limits.move_time_ms : plan_time(limits, 0).soft_us / 1000;
    const uint64_t nodes = (uint64_t)ms * (uint64_t)node_rate / 1000;
    limits.nodes = nodes > 0 ? nodes : 1;
    limits.has_clock = false;
    limits.move_time_ms = 0;
}

// The moves an analysis may search: those the interface did not exclude; false when it
// excluded them all.
bool analysis_moves(SearchLimits& limits) {
    if (excluded_key != history_key(board.side_to_move) || excluded_count == 0) return true;
    const Side side = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
    for (int i = 0; i < ply_move_count[0]; i++) {
        bool excluded = false;
        for (int j = 0; j < excluded_count; j++) excluded |= excluded_moves[j] == ply_moves[0][i];
        if (!excluded) limits.root_moves[limits.root_move_count++] = ply_moves[0][i];
    }
    return limits.root_move_count > 0;
}

}  // namespace

SearchLimits xboard_limits(bool ponder) {
    SearchLimits limits = no_limits();
    limits.has_clock = true;
    limits.clock_ms = (int64_t)time_left * 10;
    limits.clock_assumed = !clock_reported;
    limits.increment_ms = level_increment_ms;
    if (level_moves > 0) limits.moves_to_go = level_moves - own_moves_played() % level_moves;
    limits.move_time_ms = move_time_ms;
    // The shallowest search is one ply: "sd 0" or below still asks for a move that was
    // searched, not the first legal one.
    limits.depth = max_depth < 1 ? 1 : max_depth;
    limits.ponder = ponder;
    limits.use_book = settings.own_book;
    if (node_rate > 0 && !ponder) count_time_in_nodes(limits);
    return limits;
}

void install_xboard_callbacks() {
    engine_callbacks.iteration = on_iteration;
    engine_callbacks.best_move = on_best_move;
    engine_callbacks.no_move = on_no_move;
}

LineResult compute_move(bool ponder) {
    // The game is over, or the interface's position never reached the engine: nothing
    // to play from.
    if (game_over || position_refused) return LINE_DONE;
    if (!ponder && has_legal_move() && at_ply_limit()) return LINE_DONE;
    const SearchLimits limits = xboard_limits(ponder);
    computing_for = ponder ? SEARCH_PONDER : SEARCH_MOVE;
    move_result = LINE_DONE;
    stop_without_move = 0;
    start_thinking(limits, computing_for);
    listen_while_thinking();
    computing_for = SEARCH_IDLE;
    // A ping kept back for a move that never came (no legal move, a game ended meanwhile)
    // is answered now.
    answer_deferred_ping();
    return move_result;
}

void analyse_position() {
    if (position_refused) return;
    // An analysis runs until the interface ends it: the game's depth limit does not bound
    // it (it applies again to the next game move), and a proven mate goes on iterating,
    // so a client waiting for a depth gets it.
    SearchLimits limits = xboard_limits(false);
    limits.infinite = true;
    limits.use_book = false;
    limits.depth = NO_DEPTH_LIMIT;
    // Several lines are for analysis: in a game they would only cost the move its time.
    limits.multi_pv = settings.multi_pv;
    if (!analysis_moves(limits)) return;
    computing_for = SEARCH_ANALYSIS;
    stop_at_mate = false;
    start_thinking(limits, SEARCH_ANALYSIS);
    listen_while_thinking();
    stop_at_mate = true;
    computing_for = SEARCH_IDLE;
}

void print_hint() {
    if (hint_move == NO_MOVE || hint_key != history_key(board.side_to_move)) return;
    printf("Hint: ");
    print_move(hint_move);
    printf("\n");
}

void print_search_status() {
    const SearchProgress p = search_progress();
    const uint32_t elapsed = thinking_for() == SEARCH_IDLE ? last_elapsed_ms : p.elapsed_ms;
    int left = p.root_move_total - p.root_moves_started;
    if (left < 0) left = 0;
    printf("stat01: %d %llu %d %d %d", (int)(elapsed / 10), (unsigned long long)p.nodes,
           p.iteration_depth, left, p.root_move_total);
    if (p.root_move_current != NO_MOVE) {
        printf(" ");
        print_move(p.root_move_current);
    }
    printf("\n");
}

namespace {

// Whether the engine may think on the opponent's time after a line with this result:
// the game goes on, the book is done (a book reply needs no thought), and the engine has
// a side to play.
bool may_ponder(LineResult result) {
    return result == LINE_MAY_PONDER && settings.ponder && !book_active && engine_side != -1;
}

}  // namespace

void xboard_session(char* first_line, int state, void (*before_each_pass)()) {
    install_xboard_callbacks();
    LineResult result = handle_line(first_line, state);
    if (result == LINE_QUIT) return;
    for (;;) {
        if (before_each_pass) before_each_pass();
        if (analyze_mode) {
            // Analysis plays no side: the position is searched until a line comes that
            // the search cannot take in passing; the line is carried out and, unless it
            // ended the analysis, the search starts again from depth 1 on what it left
            // (a changed position, option, table size or exclusion list).
            bool stopped = false;
            if (analysis_due) {
                analysis_due = 0;
                analyse_position();
                stopped = line_kept();
            }
            if (read_command() == LINE_QUIT) return;
            if (stopped && analyze_mode) analysis_due = 1;
            result = LINE_DONE;
            continue;
        }
        if (engine_side == board.side_to_move)
            result = compute_move(false);
        else if (may_ponder(result))
            result = compute_move(true);
        // Right after our own move, with the game going on: ponder on the next pass
        // instead of waiting for the opponent's line.
        if (may_ponder(result)) continue;
        result = read_command();
        if (result == LINE_QUIT) return;
    }
}
