// The move computation: the clock turned into a time allotment, the book move while the
// book lasts, otherwise iterative deepening around the alpha-beta search, and the lines
// the interface reads (thinking lines, the move, the statistics kibitz).
#include "shell/driver.h"

#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/notation.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/control.h"
#include "shell/commands.h"
#include "shell/game.h"

namespace {

// iteration_score and the per-ply tables of the search hold 64 entries, and the search
// itself stops at ply 63: deeper iterations cannot be stored or searched.
constexpr int DEPTH_CEILING = 63;

// What a pondering search is given as its clock: more than any game lasts.
constexpr int64_t PONDER_CLOCK = 99999999;

// Full moves assumed left in the game when the control covers the whole game.
constexpr int64_t DEFAULT_MOVES_TO_GO = 32;

constexpr int MATE_SCORE = 32000;

// Milliseconds the last finished iteration had taken since the computation started;
// 0 until one finishes (so after a book move).
uint32_t last_elapsed_ms;

int clamp_depth(int depth) {
    if (depth > DEPTH_CEILING) return DEPTH_CEILING;
    if (depth < 0) return 0;
    return depth;
}

void print_thinking_line(int depth, uint32_t elapsed) {
    printf("%2d %5d %6d %9llu  ", depth, iteration_score[depth], (int)(elapsed / 10),
           (unsigned long long)(node_count + qnode_count));
    print_pv();
    printf("\n");
}

void print_kibitz_line(int depth_limit) {
    int depth = iteration_depth < depth_limit ? iteration_depth : depth_limit;
    unsigned long long nodes = node_count + qnode_count;
    printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %d cs: %d knps: %llu\n",
           iteration_score[depth], (unsigned long long)node_count,
           (unsigned long long)qnode_count, eval_count, (int)(last_elapsed_ms / 10),
           nodes / ((unsigned long long)last_elapsed_ms + 1));
}

}  // namespace

void (*report_iteration)(int depth, uint32_t elapsed_ms) = print_thinking_line;

void start_computation(int ponder) {
    iteration_score[0] = 0;
    iteration_depth = 0;
    abort_search = 0;
    eval_count = 0;
    node_count = 0;
    qnode_count = 0;
    last_elapsed_ms = 0;

    // The clock is in centiseconds: T * 10 is the remaining time in milliseconds, spread
    // over the moves still to play in this control, plus the increment each move brings.
    int64_t clock = ponder ? PONDER_CLOCK : (int64_t)time_left;
    int64_t moves_to_go = DEFAULT_MOVES_TO_GO;
    if (level_moves > 0) {
        int64_t moves_played = (board.game_counter >> 1) & 1023;
        moves_to_go = level_moves - moves_played % level_moves + 1;
    }
    time_allotment = clock * 10 / moves_to_go + (int64_t)level_increment * 1000;
    // Centiseconds compared with milliseconds: 30 % of the clock with an increment to
    // rely on, 20 % without.
    time_hard_limit = level_increment != 0 ? clock * 3 : clock * 2;

    search_start_ms = clock_ms();
    srand((unsigned)(search_start_ms & 0xffffffffu));
}

void run_iterations(int depth_limit, Bitboard checkers) {
    // A root move left from another position must never be played: the row is cleared so
    // that an empty first entry afterwards means no iteration found a move.
    pv_moves[0][0] = NO_MOVE;
    continue_iterations(1, depth_limit, checkers);
}

void continue_iterations(int first_depth, int depth_limit, Bitboard checkers) {
    int limit = clamp_depth(depth_limit);
    Side side = board.side_to_move;
    iteration_depth = first_depth;
    for (int d = first_depth; d <= limit; d = ++iteration_depth) {
        time_extension = 0;
        int score = alpha_beta(side, d, checkers, 0, -MATE_SCORE, MATE_SCORE, 1, 0);
        iteration_score[d] = score;
        uint32_t elapsed = (uint32_t)(clock_ms() - search_start_ms);
        last_elapsed_ms = elapsed;
        if (abort_search && pv_length[0] == 0) {
            // Stopped before any root move raised the score: this depth counts for nothing.
            iteration_depth = d - 1;
            break;
        }
        if (post_enabled && pv_length[0] > 0) report_iteration(d, elapsed);
        if (abort_search) break;
        // A mate for the side to move within the searched depth cannot be bettered.
        if (d >= MATE_SCORE - score) break;
        // An iteration started after half the allotment would rarely finish in time.
        if ((uint64_t)elapsed > (uint64_t)(time_allotment / 2)) break;
    }
    if (pv_moves[0][0] == NO_MOVE) {
        // No depth was searched, or the first was stopped before its first move: play
        // the first legal move rather than nothing.
        gen_legal_moves(0, checkers, side);
        if (ply_move_count[0] > 0) pv_moves[0][0] = ply_moves[0][0];
    }
}

int compute_move(int ponder) {
    int depth_limit = clamp_depth(max_depth);
    Side side = board.side_to_move;
    Bitboard checkers = king_checkers(board.king_square[side], side);

    // The game already ended on the previous move: there is nothing to think about or to
    // play, and the interface has the result line.
    gen_legal_moves(0, checkers, side);
    if (ply_move_count[0] == 0) return -1;
    // At the last ply a game may reach no move can be committed, so none is announced.
    if (!ponder && game_ply(board.game_counter) >= GAME_PLY_LIMIT) return -1;

    start_computation(ponder);

    Move book_move = book_active ? choose_book_move() : NO_MOVE;
    if (book_move == NO_MOVE) run_iterations(depth_limit, checkers);

    if (ponder) return -1;

    Move move = pv_moves[0][0];
    printf("%d. ... ", full_move_number(board.game_counter));
    print_move(move);
    printf("\n");
    if (post_enabled) print_kibitz_line(depth_limit);
    return commit_move(move);
}
