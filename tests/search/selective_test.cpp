// The selective style: exact mate scores, draws, the depth-0 score of a quiet position,
// and the classic style's tactics found within the classic style's node budget.
#include "search/root.h"
#include "search/selective.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "eval/network/accumulator.h"
#include "eval/tuned.h"
#include "search/alpha_beta.h"
#include "search/selective_table.h"
#include "search/tree_rules.h"
#include "search_fixture.h"

namespace {

using namespace search_test;

// The evaluation switches as the Eval option sets them (the network's wins over the tuned
// one's; neither means the described evaluation).
struct EvalSwitches {
    const char* name;
    int network, tuned;
};
const EvalSwitches kEvalSwitches[] = {{"network", 1, 0}, {"tuned", 0, 1}, {"described", 0, 0}};

// Scores with one evaluation while it lives, and gives the one chosen before back, also
// when an assertion ends the test early.
struct ChosenEval {
    int network_before;
    bool tuned_before;
    explicit ChosenEval(const EvalSwitches& eval)
        : network_before(network_eval_enabled), tuned_before(tuned_eval_enabled) {
        network_eval_enabled = eval.network;
        tuned_eval_enabled = eval.tuned;
    }
    ~ChosenEval() {
        network_eval_enabled = network_before;
        tuned_eval_enabled = tuned_before;
    }
};

void fresh_selective() {
    fresh_search();
    clear_selective_state();
    search.node_limit = 0;
    search.root_move_filter_count = 0;
    search.pv_moves[0][0] = NO_MOVE;
}

// The root move filter of a further line: every root move but the moves of the
// `found_count` lines found before it, so that the line is the best of the rest.
void filter_out_found(const Move* root_moves, int root_count, const Move* found, int found_count) {
    search.root_move_filter_count = 0;
    for (int i = 0; i < root_count; i++) {
        bool taken = false;
        for (int j = 0; j < found_count; j++) taken |= root_moves[i] == found[j];
        if (!taken) search.root_move_filter[search.root_move_filter_count++] = root_moves[i];
    }
}

Bitboard checkers_of_board() {
    const Side side = board.side_to_move;
    return king_checkers(board.king_square[side], side);
}

// Iterations 1..depth as the driver runs them, stopping early on a mate within reach or
// when the poll stops the search; the last score that came with a line.
int iterate_selective(int depth) {
    const Side side = board.side_to_move;
    const Bitboard checkers = checkers_of_board();
    int score = 0;
    for (int d = 1; d <= depth; d++) {
        search.iteration_depth = d;
        const int s = selective_iteration(side, d, checkers, score);
        if (search.abort_search && search.pv_length[0] == 0) break;
        score = search.iteration_score[d] = s;
        if (search.abort_search || d >= MATE_SCORE - score) break;
    }
    return score;
}

// The classic style's iterations to a fixed depth.
void iterate_classic(int depth) {
    const Side side = board.side_to_move;
    const Bitboard checkers = checkers_of_board();
    for (int d = 1; d <= depth; d++) {
        search.iteration_depth = d;
        search.iteration_score[d] =
            search_root(STYLE_CLASSIC, side, d, checkers, search.iteration_score[d - 1]);
    }
}

constexpr int MATE_SEARCH_DEPTH = 16;

struct MateCase {
    const char* fen;
    int moves;          // mate in this many moves of the side to move
    const char* first;  // the only mating first move, when there is one
};

const MateCase kMateCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},  // back rank
    // No check mates at once: the king must first take the squares from the other one.
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, nullptr},
    // A bishop given up to draw the king into the queen's net.
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
    // The defender has only king and pawns, so passing proves nothing: after the quiet
    // knight moves his own pawn must step into the net.
    {"8/8/8/8/7p/7p/5K1P/3N3k w - - 0 1", 4, "d1e3"},
};

// With every evaluation: the pruning margins read the static score, so a mate the one
// evaluation's margins leave in sight another's could hide or lengthen.
TEST(SelectiveSearch, FindsMatesWithExactScores) {
    for (const EvalSwitches& eval : kEvalSwitches) {
        const ChosenEval chosen(eval);
        for (const auto& c : kMateCases) {
            ASSERT_GE(setup_position(c.fen), 0) << c.fen;
            fresh_selective();
            const int plies = 2 * c.moves - 1;
            // The reductions hide a mate from the iterations of its own length; the quiet
            // king and knight moves of the longest one show from depth 14.
            const int score = iterate_selective(MATE_SEARCH_DEPTH);
            EXPECT_EQ(score, MATE_SCORE - plies) << c.fen << " " << eval.name;
            ASSERT_GT(search.pv_length[0], 0) << c.fen << " " << eval.name;
            if (c.first) {
                EXPECT_EQ(search.pv_moves[0][0], move_of(c.first)) << c.fen << " " << eval.name;
            }
        }
    }
}

// The mate in 3 again, after searches of other positions have filled the killers and the
// history: a quiet check that mates must never wait behind the quiet moves the search
// prunes.
TEST(SelectiveSearch, FindsTheMateAfterSearchingOtherPositions) {
    const char* const before[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/ppp2ppp/2n1bn2/8/8/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1",
    };
    for (int searched = 0; searched <= 3; searched++) {
        fresh_selective();
        for (int i = 0; i < searched; i++) {
            ASSERT_GE(setup_position(before[i]), 0);
            start_search_counters();
            iterate_selective(9);
        }
        ASSERT_GE(setup_position(kMateCases[2].fen), 0);
        start_search_counters();
        EXPECT_EQ(iterate_selective(9), MATE_SCORE - 5) << searched << " positions before";
    }
}

struct DrawCase {
    const char* fen;
    const char* idea;
};

const DrawCase kDrawCases[] = {
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "stalemated at the root"},
    {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "stalemated, the queen next to the king"},
    // A queen and rook down, white checks forever: the repetition is the best it gets.
    {"6k1/6p1/8/8/8/r7/1q4PP/4Q2K w - - 0 1", "perpetual check"},
};

TEST(SelectiveSearch, ScoresStalemateAndRepetitionAsDraws) {
    for (const auto& c : kDrawCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        fresh_selective();
        EXPECT_EQ(iterate_selective(9), 0) << c.idea;
    }
}

// Plays the moves (coordinate text, space-separated) as a game does: each position's key
// goes into the history the repetition rule reads.
void play_line(const char* moves) {
    char text[6];
    for (const char* p = moves; *p;) {
        int n = 0;
        while (*p && *p != ' ' && n < 5) text[n++] = *p++;
        text[n] = 0;
        while (*p == ' ') p++;
        make_move(board.side_to_move, move_of(text));
        board.side_to_move ^= 1;
        board.key_history[game_ply(board.game_counter)] = history_key(board.side_to_move);
    }
}

// King and queen against a lone king, the queen's first two moves undone: the start
// position stands for the second time, which is no draw yet.
TEST(SelectiveSearch, APositionSeenOnceBeforeTheRootIsPlayedOn) {
    ASSERT_GE(setup_position("7k/8/8/8/8/8/8/Q5K1 b - - 0 1"), 0);
    play_line("h8g8 a1a2 g8h8 a2a1");
    fresh_selective();
    EXPECT_LT(iterate_selective(12), -500);
}

struct RepetitionCase {
    int earlier[3];  // plies back where the position stood before (0 ends the list)
    int root_back;   // how many plies back the root is
    int floor_back;  // how many plies back the oldest position the scan may look at is
    bool draw;
    const char* idea;
};

// The position stands at game ply 40 with 20 reversible plies behind it.
const RepetitionCase kRepetitionCases[] = {
    {{4}, 6, 20, true, "once after the root"},
    {{4}, 4, 20, false, "once, at the root"},
    {{8}, 6, 20, false, "once, before the root"},
    {{4, 8}, 6, 20, true, "twice, once before the root"},
    {{8, 12}, 6, 20, true, "twice before the root"},
    {{4, 8}, 4, 20, true, "at the root and before it"},
    {{4}, 6, 3, false, "once after the root, but before a pass"},
    {{2, 4}, 10, 3, true, "after the pass"},
    {{22}, 30, 30, false, "before the last capture or pawn move"},
};

TEST(SelectiveSearch, RepetitionsCountOnceInTheTreeAndTwiceBeforeIt) {
    constexpr int now = 40;
    const int32_t counter = now + 20 * CLOCK_UNIT;
    for (const auto& c : kRepetitionCases) {
        ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), 0);
        const uint64_t key = history_key(WHITE);
        for (int i = 1; i <= now; i++) board.key_history[now - i] = key ^ (uint64_t)i;
        for (int back : c.earlier)
            if (back) board.key_history[now - back] = key;
        EXPECT_EQ(drawn_by_rules(key, counter, now - c.floor_back, now - c.root_back), c.draw)
            << c.idea;
    }
}

// With the fifty-move count at 99 and nothing to capture or push, every move completes
// the fifty moves: a draw even where the capture search takes over.
TEST(SelectiveSearch, TheFiftyMoveRuleHoldsAtTheHorizon) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/r7/3QK3 w - - 99 80"), 0);
    fresh_selective();
    search.iteration_depth = 1;
    EXPECT_EQ(selective_iteration(WHITE, 1, 0, 0), 0);
}

// Each further line of a MultiPV iteration, the best of the root moves the lines before
// it left, leaves the root's table entry to the first line, so that the next iteration
// starts from the best move.
TEST(SelectiveSearch, FurtherLinesLeaveTheRootEntryToTheFirst) {
    const char* const fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/ppp2ppp/2n1bn2/8/8/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1",
    };
    constexpr int LINES = 3;
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        fresh_selective();
        const Side side = board.side_to_move;
        const uint64_t root_key = history_key(side);
        gen_legal_moves(0, 0, side);
        Move root_moves[MOVES_PER_PLY];
        const int root_count = ply_move_count[0];
        for (int i = 0; i < root_count; i++) root_moves[i] = ply_moves[0][i];
        int line_scores[LINES] = {0, 0, 0};
        for (int d = 1; d <= 8; d++) {
            search.iteration_depth = d;
            search.root_move_filter_count = 0;
            line_scores[0] = search.iteration_score[d] =
                selective_iteration(side, d, 0, line_scores[0]);
            ASSERT_GT(search.pv_length[0], 0) << fen;
            Move found[LINES] = {search.pv_moves[0][0]};
            for (int k = 1; k < LINES; k++) {
                filter_out_found(root_moves, root_count, found, k);
                line_scores[k] = search_root_line(STYLE_SELECTIVE, side, d, 0, line_scores[k]);
                ASSERT_GT(search.pv_length[0], 0) << fen;
                found[k] = search.pv_moves[0][0];
            }
            TableHit root{};
            ASSERT_TRUE(probe_selective_table(root_key, 0, root)) << fen;
            EXPECT_EQ(root.move, found[0]) << fen << " depth " << d;
        }
    }
    search.root_move_filter_count = 0;
}

// The last line of an iteration that reports every root move has one move left: its
// reply position, searched as the line's principal variation with a table move of its
// own from the iteration before, stands in the table at the iteration's depth less one.
TEST(SelectiveSearch, TheLastLineIsSearchedToTheIterationsDepth) {
    const char* const fens[] = {
        "8/8/3k4/3p4/3P4/3K4/8/8 w - - 0 1",
        "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        fresh_selective();
        const Side side = board.side_to_move;
        gen_legal_moves(0, 0, side);
        Move root_moves[MOVES_PER_PLY];
        const int root_count = ply_move_count[0];
        for (int i = 0; i < root_count; i++) root_moves[i] = ply_moves[0][i];
        int score = 0;
        for (int d = 1; d <= 8; d++) {
            search.iteration_depth = d;
            search.root_move_filter_count = 0;
            score = search.iteration_score[d] = selective_iteration(side, d, 0, score);
            Move found[MOVES_PER_PLY] = {search.pv_moves[0][0]};
            for (int k = 1; k < root_count; k++) {
                filter_out_found(root_moves, root_count, found, k);
                search_root_line(STYLE_SELECTIVE, side, d, 0, 0);
                ASSERT_GT(search.pv_length[0], 0) << fen;
                found[k] = search.pv_moves[0][0];
            }
            const Move last = found[root_count - 1];
            const MoveUndo undo = undo_record();
            make_move(side, last);
            const uint64_t reply_key = history_key(side ^ 1);
            const int extension = move_checkers(side, last) ? 1 : 0;
            take_back_move(side, last, undo);
            TableHit hit{};
            ASSERT_TRUE(probe_selective_table(reply_key, 1, hit)) << fen << " depth " << d;
            if (d >= 2) {
                EXPECT_EQ(hit.depth, d - 1 + extension) << fen << " depth " << d;
            }
        }
    }
    search.root_move_filter_count = 0;
}

// No capture to make and not in check: the capture search can only stand pat.
const char* const kQuietPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1",
    "r3k2r/ppp2ppp/2n1bn2/8/8/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
};

// With each evaluation: the network's (material included), the tuned one (material
// included) or material plus the described one.
int expected_static_score(const EvalSwitches& eval, Side side) {
    if (eval.network) return network_evaluate_board(side);
    if (eval.tuned) return evaluate_tuned(side);
    const int material = side == WHITE ? board.material_balance : -board.material_balance;
    return material + evaluate(side);
}

TEST(SelectiveSearch, DepthZeroOfAQuietPositionIsTheStaticScore) {
    for (const EvalSwitches& eval : kEvalSwitches) {
        const ChosenEval chosen(eval);
        for (const char* fen : kQuietPositions) {
            ASSERT_GE(setup_position(fen), 0) << fen;
            fresh_selective();
            const Side side = board.side_to_move;
            const int expected = expected_static_score(eval, side);
            network_reset(network_stack);
            EXPECT_EQ(selective_static_eval(side), expected) << fen << " " << eval.name;
            EXPECT_EQ(selective_iteration(side, 0, 0, 0), expected) << fen << " " << eval.name;
        }
    }
}

struct TacticCase {
    const char* fen;
    const char* best;
    int classic_depth;  // the classic style finds the move at this depth
};

const TacticCase kTacticCases[] = {
    {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "e3g3", 6},  // pin
    {"r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "h6h7", 3},   // opens h-file
    {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", "c6c4", 3},           // mating net
};

TEST(SelectiveSearch, FindsTheClassicTacticsWithinTheClassicBudget) {
    for (const auto& c : kTacticCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        fresh_selective();
        iterate_classic(c.classic_depth);
        ASSERT_EQ(search.pv_moves[0][0], move_of(c.best)) << "classic: " << c.fen;
        const uint64_t budget = search.node_count + search.qnode_count;

        fresh_selective();
        search.node_limit = budget;
        iterate_selective(DEPTH_CEILING);
        EXPECT_EQ(search.pv_moves[0][0], move_of(c.best)) << "selective: " << c.fen;
    }
    search.node_limit = 0;
}

}  // namespace
