// quorvane-probe [FEN]: prints what the engine sees in one position (the record written
// back, its keys, checks and pins, the legal moves and captures, the exchange values of
// the captures, the evaluation) one "name: value" line each. Without a FEN the initial
// position is probed; a FEN may also be given as several arguments. With "--search
// selective" (anywhere) it adds the selective style's static score, material included.
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/network/accumulator.h"
#include "eval/tuned.h"
#include "movegen/captures.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "search/exchange.h"
#include "search/selective.h"
#include "shell/settings.h"
#include "shell/driver.h"

namespace {

// The probe reports the position as it is: every query must leave it untouched, so the
// whole board is compared with its state after setup once each line is printed.
Position board_after_setup;

bool board_unchanged() {
    const Position& a = board;
    const Position& b = board_after_setup;
    if (a.side_to_move != b.side_to_move || a.castle_ep_flags != b.castle_ep_flags ||
        a.game_counter != b.game_counter || a.material_balance != b.material_balance ||
        a.position_key != b.position_key)
        return false;
    for (int k = 0; k < 8; k++)
        if (a.piece_sets[k] != b.piece_sets[k]) return false;
    for (int s = 0; s < 2; s++)
        if (a.side_sets[s] != b.side_sets[s] || a.king_square[s] != b.king_square[s]) return false;
    for (int i = 0; i < KEY_HISTORY_SIZE; i++)
        if (a.key_history[i] != b.key_history[i]) return false;
    return true;
}

// Ends the line and stops the probe if the query behind it changed the board.
void end_line(const char* name) {
    printf("\n");
    if (!board_unchanged()) {
        printf("error: the position changed while printing %s\n", name);
        fflush(stdout);
        std::exit(3);
    }
}

void print_squares(Bitboard set) {
    if (!set) {
        printf(" -");
        return;
    }
    while (set) {
        Square q = pop_lowest_square(set);
        printf(" %c%c", 'a' + file_of(q), '1' + rank_of(q));
    }
}

void print_move_list(int count) {
    if (count == 0) {
        printf(" -");
        return;
    }
    for (int i = 0; i < count; i++) {
        char text[8];
        move_to_text(ply_moves[0][i], text);
        printf(" %s", text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!take_style_argument(argc, argv)) {
        printf("error: --search takes classic or selective\n");
        return 2;
    }
    init_tables();
    init_square_bonus_tables();

    char record[1024];
    if (argc < 2) {
        snprintf(record, sizeof record, "%s", INITIAL_FEN);
    } else {
        size_t used = 0;
        record[0] = 0;
        for (int i = 1; i < argc; i++) {
            int n =
                snprintf(record + used, sizeof record - used, "%s%s", i > 1 ? " " : "", argv[i]);
            if (n < 0 || (size_t)n >= sizeof record - used) {
                printf("error: FEN record too long\n");
                return 2;
            }
            used += (size_t)n;
        }
    }
    if (setup_position(record) < 0) {
        printf("error: FEN record refused: %s\n", record);
        return 2;
    }
    board_after_setup = board;

    Side side = board.side_to_move;
    Square king = board.king_square[side];

    char fen[256];
    position_to_fen(fen, sizeof fen);
    printf("fen: %s", fen);
    end_line("fen");

    printf("key: %016llx %016llx", (unsigned long long)board.position_key,
           (unsigned long long)history_key(side));
    end_line("key");

    Bitboard checkers = king_checkers(king, side);
    printf("checkers:");
    print_squares(checkers);
    end_line("checkers");

    // Our own pieces that shield our king from an enemy slider.
    printf("pinned:");
    print_squares(pin_set(king, side ^ 1));
    end_line("pinned");

    gen_legal_moves(0, checkers, side);
    printf("moves:");
    print_move_list(ply_move_count[0]);
    end_line("moves");

    gen_capture_moves(0, checkers, side);
    int capture_count = ply_move_count[0];
    printf("captures:");
    print_move_list(capture_count);
    end_line("captures");

    // Queen promotions without a capture are in the list but exchange nothing.
    printf("see:");
    int exchanges = 0;
    for (int i = 0; i < capture_count; i++) {
        Move m = ply_moves[0][i];
        if (move_captured(m) == NONE) continue;
        char text[8];
        move_to_text(m, text);
        printf(" %s:%d", text, static_exchange(m, KING_NEVER_RECAPTURES));
        exchanges++;
    }
    if (exchanges == 0) printf(" -");
    end_line("see");

    int white_weight = 0;
    int black_weight = 0;
    int white_score = evaluate_side(WHITE, white_weight);
    int black_score = evaluate_side(BLACK, black_weight);
    printf("eval: %d %d %d %d", white_score, white_weight, black_score, black_weight);
    end_line("eval");

    printf("score: %d", evaluate(side));
    end_line("score");

    // The selective style scores a quiet position at depth 0 with this.
    if (settings.style == STYLE_SELECTIVE) {
        network_reset(network_stack);
        printf("static: %d", selective_static_eval(side));
        end_line("static");
    }

    // The network's score for the side to move, whichever evaluation is chosen.
    printf("network: %d", network_evaluate_board(side));
    end_line("network");

    // The tuned evaluation term group by term group, from white's view: middle game, end
    // game and their blend; the blends of the groups add up to the total's blend but for
    // rounding, and the total's is the tuned score (for the side to move).
    TunedTrace trace;
    const int tuned = evaluate_tuned_traced(trace);
    TaperedScore groups[TERM_GROUP_COUNT];
    tuned_group_scores(trace, groups);
    printf("tuned phase: %d scale: %d", trace.phase, trace.scale);
    end_line("tuned phase");
    TaperedScore total = {0, 0};
    for (int g = 0; g < TERM_GROUP_COUNT; g++) {
        printf("tuned %s: %d %d %d", TERM_GROUPS[g].name, groups[g].mg, groups[g].eg,
               blend_tapered(groups[g], trace.phase, trace.scale));
        end_line("tuned terms");
        total.mg += groups[g].mg;
        total.eg += groups[g].eg;
    }
    printf("tuned total: %d %d %d", total.mg, total.eg,
           blend_tapered(total, trace.phase, trace.scale));
    end_line("tuned total");
    printf("tuned score: %d", tuned);
    end_line("tuned score");
    return 0;
}
