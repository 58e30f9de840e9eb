// The move computation: the clock turned into a time allotment, the book move while the
// book lasts, otherwise iterative deepening around the alpha-beta search, and the lines
// the interface reads (thinking lines, the move, the statistics kibitz).
#include "shell/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "search/alpha_beta.h"
#include "search/control.h"
#include "search/selective.h"
#include "shell/commands.h"
#include "shell/game.h"

int search_purpose = SEARCH_IDLE;

namespace {

// Full moves assumed left in the game when the control covers the whole game.
constexpr int64_t DEFAULT_MOVES_TO_GO = 32;

// Scores this close to the mate score are mates: the search reaches no deeper ply.
constexpr int MATE_WINDOW = 64;
// How interfaces of protocol version 2 read a mate: this plus the moves to it.
constexpr int PROTOCOL_MATE = 100000;

// Kept back from the clock on every move: reading the move, the pipes and the
// interface's own work all run on the engine's time.
constexpr int64_t TIME_RESERVE_MS = 30;
// Of a fixed time per move, this part is kept back, and the clock reserve on top: the
// interface times the move from its own side of the pipes, with its own work included.
constexpr int64_t MOVE_TIME_RESERVE_PART = 10;

// The move the last principal variation expects next, and the position it belongs to.
Move hint_move;
uint64_t hint_key;

// The position at the last ply a game may reach that the interface was told about.
uint64_t ply_limit_told_key;

// Milliseconds the last finished iteration had taken since the computation started;
// 0 until one finishes (so after a book move).
uint32_t last_elapsed_ms;

int clamp_depth(int depth) {
    if (depth > DEPTH_CEILING) return DEPTH_CEILING;
    if (depth < 0) return 0;
    return depth;
}

// The score as the interface reads it. Interfaces of version 2 get mates as 100000 + N
// (negative when mated) and, while pondering, the engine's own side of the score: the
// search then looks at the position from the opponent's chair.
int shown_score(int score) {
    if (protocol_version < 2) return score;
    if (search_purpose == SEARCH_PONDER) score = -score;
    if (score > MATE_SCORE - MATE_WINDOW) return PROTOCOL_MATE + (MATE_SCORE - score + 1) / 2;
    if (score < MATE_WINDOW - MATE_SCORE) return -PROTOCOL_MATE - (MATE_SCORE + score + 1) / 2;
    return score;
}

void print_thinking_line(int depth, uint32_t elapsed) {
    printf("%2d %5d %6d %9llu  ", depth, shown_score(search.iteration_score[depth]),
           (int)(elapsed / 10), (unsigned long long)(search.node_count + search.qnode_count));
    print_pv();
    printf("\n");
}

void print_kibitz_line(int depth_limit) {
    int depth = search.iteration_depth < depth_limit ? search.iteration_depth : depth_limit;
    unsigned long long nodes = search.node_count + search.qnode_count;
    printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %llu cs: %d knps: %llu\n",
           search.iteration_score[depth], (unsigned long long)search.node_count,
           (unsigned long long)search.qnode_count, (unsigned long long)eval_count,
           (int)(last_elapsed_ms / 10), nodes / ((unsigned long long)last_elapsed_ms + 1));
}

}  // namespace

void (*report_iteration)(int depth, uint32_t elapsed_ms) = print_thinking_line;

void print_pv() {
    for (int i = 0; i < search.pv_length[0]; i++) {
        print_move(search.pv_moves[0][i]);
        printf(" ");
    }
}

void start_computation(int ponder) {
    search.iteration_score[0] = 0;
    search.iteration_depth = 0;
    start_search_counters();
    last_elapsed_ms = 0;

    // The clock is in centiseconds: T * 10 is the remaining time in milliseconds, spread
    // over the moves still to play in this control, plus the increment each move brings.
    // A pondering search has no clock of its own: it runs until the opponent moves.
    int64_t clock = ponder ? (int64_t)NO_CLOCK : (int64_t)time_left;
    int64_t moves_to_go = DEFAULT_MOVES_TO_GO;
    if (level_moves > 0) {
        int64_t moves_played = (board.game_counter >> 1) & 1023;
        moves_to_go = level_moves - moves_played % level_moves + 1;
    }
    search.time_allotment = clock * 10 / moves_to_go + (int64_t)level_increment_ms;
    // Centiseconds compared with milliseconds: 30 % of the clock with an increment to
    // rely on, 20 % without.
    search.time_hard_limit = level_increment_ms != 0 ? clock * 3 : clock * 2;
    if (!ponder) {
        // A fixed time per move is the allotment and the limit at once. The interface
        // flags a move that takes a moment longer than that time, and a loaded machine
        // can be slow to hand the engine its turn, so a tenth and the clock reserve are
        // kept back.
        if (move_time_ms > 0) {
            const int64_t reserve = move_time_ms / MOVE_TIME_RESERVE_PART + TIME_RESERVE_MS;
            search.time_allotment = (int64_t)move_time_ms - reserve;
            search.time_hard_limit = search.time_allotment;
        }
        // Never plan past the clock less its reserve; with almost nothing left, the
        // first depths still give a move.
        int64_t usable = clock * 10 - TIME_RESERVE_MS;
        if (search.time_allotment > usable) search.time_allotment = usable;
        if (search.time_hard_limit > usable) search.time_hard_limit = usable;
        if (search.time_allotment < 1) search.time_allotment = 1;
        if (search.time_hard_limit < 1) search.time_hard_limit = 1;
    }

    search.search_start_ms = clock_ms();
    srand((unsigned)(search.search_start_ms & 0xffffffffu));
}

void run_iterations(int depth_limit, Bitboard checkers) {
    // A root move left from another position must never be played: the row is cleared so
    // that an empty first entry afterwards means no iteration found a move.
    search.pv_moves[0][0] = NO_MOVE;
    continue_iterations(1, depth_limit, checkers);
}

void continue_iterations(int first_depth, int depth_limit, Bitboard checkers) {
    int limit = clamp_depth(depth_limit);
    Side side = board.side_to_move;
    search.iteration_depth = first_depth;
    for (int d = first_depth; d <= limit; d = ++search.iteration_depth) {
        search.time_extension = 0;
        search.root_moves_started = 0;
        int score = selective_style_enabled
                        ? selective_iteration(side, d, checkers, search.iteration_score[d - 1])
                        : alpha_beta(side, d, checkers, 0, -MATE_SCORE, MATE_SCORE, 1, 0);
        search.iteration_score[d] = score;
        uint32_t elapsed = (uint32_t)(clock_ms() - search.search_start_ms);
        last_elapsed_ms = elapsed;
        if (search.abort_search && search.pv_length[0] == 0) {
            // Stopped before any root move raised the score: this depth counts for nothing.
            search.iteration_depth = d - 1;
            break;
        }
        if (search.pv_length[0] > 0) {
            hint_move = search.pv_moves[0][0];
            hint_key = history_key(side);
        }
        if (post_enabled && search.pv_length[0] > 0) report_iteration(d, elapsed);
        if (search.abort_search) break;
        // A mate for the side to move within the searched depth cannot be bettered.
        if (d >= MATE_SCORE - score) break;
        if (selective_style_enabled) {
            if (!selective_wants_another_iteration(elapsed)) break;
        } else if ((uint64_t)elapsed > (uint64_t)(search.time_allotment / 2)) {
            // An iteration started after half the allotment would rarely finish in time.
            break;
        }
    }
    if (search.pv_moves[0][0] == NO_MOVE) {
        // No depth was searched, or the first was stopped before its first move: play
        // the first legal move rather than nothing.
        gen_legal_moves(0, checkers, side);
        if (ply_move_count[0] > 0) search.pv_moves[0][0] = ply_moves[0][0];
    }
}

int compute_move(int ponder) {
    // The game is over, or the interface's position never reached the engine: nothing
    // to play from.
    if (game_over || position_refused) return -1;
    int depth_limit = clamp_depth(max_depth);
    Side side = board.side_to_move;
    Bitboard checkers = king_checkers(board.king_square[side], side);

    // The game already ended on the previous move: there is nothing to think about or to
    // play, and the interface has the result line.
    gen_legal_moves(0, checkers, side);
    if (ply_move_count[0] == 0) return -1;
    search.root_move_total = ply_move_count[0];
    // At the last ply a game may reach no move can be committed, so none is announced;
    // the interface is told once why the engine is silent.
    if (!ponder && game_ply(board.game_counter) >= GAME_PLY_LIMIT) {
        uint64_t key = history_key(side);
        if (key != ply_limit_told_key) {
            ply_limit_told_key = key;
            printf(
                "tellusererror The game has reached ply %d, the longest the engine "
                "plays: no more moves\n",
                GAME_PLY_LIMIT);
        }
        return -1;
    }

    search_purpose = ponder ? SEARCH_PONDER : SEARCH_MOVE;
    stop_without_move = 0;
    start_computation(ponder);

    Move book_move = book_active ? choose_book_move() : NO_MOVE;
    if (book_move == NO_MOVE) run_iterations(depth_limit, checkers);
    search_purpose = SEARCH_IDLE;

    if (ponder) return -1;
    if (stop_without_move) {
        // The interface ended the game while the engine thought: no move is sent.
        stop_without_move = 0;
        answer_deferred_ping();
        return -1;
    }

    Move move = search.pv_moves[0][0];
    Move expected =
        search.pv_length[0] > 1 && book_move == NO_MOVE ? search.pv_moves[0][1] : NO_MOVE;
    if (protocol_version >= 2)
        printf("move ");
    else
        printf("%d. ... ", full_move_number(board.game_counter));
    print_move(move);
    printf("\n");
    if (post_enabled) print_kibitz_line(depth_limit);
    int code = commit_move(move);
    hint_move = expected;
    hint_key = history_key(board.side_to_move);
    answer_deferred_ping();
    return code;
}

void analyse_position() {
    if (position_refused) return;
    Side side = board.side_to_move;
    Bitboard checkers = king_checkers(board.king_square[side], side);
    gen_legal_moves(0, checkers, side);
    if (ply_move_count[0] == 0) return;
    search.root_move_total = ply_move_count[0];
    search_purpose = SEARCH_ANALYSIS;
    start_computation(1);
    run_iterations(clamp_depth(max_depth), checkers);
    search_purpose = SEARCH_IDLE;
}

void print_hint() {
    if (hint_move == NO_MOVE || hint_key != history_key(board.side_to_move)) return;
    printf("Hint: ");
    print_move(hint_move);
    printf("\n");
}

void print_search_status() {
    uint32_t elapsed = search_purpose == SEARCH_IDLE
                           ? last_elapsed_ms
                           : (uint32_t)(clock_ms() - search.search_start_ms);
    int left = search.root_move_total - search.root_moves_started;
    if (left < 0) left = 0;
    printf("stat01: %d %llu %d %d %d", (int)(elapsed / 10),
           (unsigned long long)(search.node_count + search.qnode_count), search.iteration_depth,
           left, search.root_move_total);
    if (search.root_move_current != NO_MOVE) {
        printf(" ");
        print_move(search.root_move_current);
    }
    printf("\n");
}

void set_search_style(int selective) {
    if (selective == selective_style_enabled) return;
    selective_style_enabled = selective;
    clear_search_state();
    clear_selective_state();
}

bool take_style_argument(int& argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--search") != 0) continue;
        if (i + 1 >= argc) return false;
        if (strcmp(argv[i + 1], "selective") == 0)
            set_search_style(1);
        else if (strcmp(argv[i + 1], "classic") == 0)
            set_search_style(0);
        else
            return false;
        for (int j = i; j + 2 <= argc; j++) argv[j] = argv[j + 2];
        argc -= 2;
        i--;
    }
    return true;
}
