#include "search/alpha_beta.h"

#include <cstddef>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal.h"
#include "search_fixture.h"
#include "search/bench_positions.h"

namespace {

using search_test::deepen;
using search_test::fresh_search;
using search_test::move_of;

Bitboard checkers_of(Side side) { return king_checkers(board.king_square[side], side); }

int root_search(int depth) {
    const Side side = board.side_to_move;
    search.iteration_depth = depth;
    return alpha_beta(side, depth, checkers_of(side), 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE,
                      NO_NULL_MOVE);
}

constexpr const char* kFoolsMate = "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3";

TEST(AlphaBeta, AMateInOneScores31999AndStopsTheRootAtOnce) {
    // Ra8 mates; the queen's moves come after the rook's and are never searched.
    ASSERT_GE(setup_position("6k1/5ppp/8/8/8/8/5PPP/R1Q3K1 w - - 0 1"), 0);
    fresh_search();
    EXPECT_EQ(root_search(1), 31999);
    EXPECT_EQ(search.pv_moves[0][0], move_of("a1a8"));
    EXPECT_EQ(search.pv_length[0], 1);
    gen_legal_moves(0, 0, WHITE);
    EXPECT_LT(search.node_count, (uint64_t)ply_move_count[0] + 1);
}

TEST(AlphaBeta, MateAndStalemateScores) {
    const struct {
        const char* fen;
        int ply;
        int score;
        const char* why;
    } cases[] = {
        {kFoolsMate, 3, 3 - MATE_SCORE, "checkmated at ply 3"},
        {kFoolsMate, 0, -MATE_SCORE, "checkmated at the root"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 3, 0, "stalemated"},
        {"rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 100 60", 1, 1 - MATE_SCORE,
         "a mate stands at a fifty-move clock of 100"},
        {"rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 100 60", 3, 3 - MATE_SCORE,
         "a mate stands at a fifty-move clock of 100, deeper in the tree"},
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 100 60", 1, 0, "in check with a reply at clock 100: draw"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 60", 1, 0, "stalemated at clock 100: draw"},
        {"rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 100 60", 0, -MATE_SCORE,
         "no draw test at the root"},
        {"4k3/8/8/8/8/8/8/2n1KB2 w - - 0 1", 1, 0, "bishop against knight just after a capture"},
    };
    for (const auto& c : cases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        fresh_search();
        const Side side = board.side_to_move;
        EXPECT_EQ(alpha_beta(side, 2, checkers_of(side), c.ply, -MATE_SCORE, MATE_SCORE, PV_NODE,
                             NO_NULL_MOVE),
                  c.score)
            << c.why;
    }
}

TEST(AlphaBeta, AMateOnTheHundredthPlyIsFoundAndOtherMovesDraw) {
    const struct {
        const char* fen;
        int score;
        const char* move;  // the root move expected, or null
        const char* why;
    } cases[] = {
        // Every quiet move completes the fifty moves; only the pawn moves play on. The
        // mate still wins.
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 99 80", 31999, "a1a8", "mate in one at clock 99"},
        // A queen up, but no capture or pawn move is left: every move draws.
        {"4k3/8/8/8/8/8/8/3QK3 w - - 99 80", 0, nullptr, "no mate at clock 99"},
    };
    for (const auto& c : cases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        fresh_search();
        EXPECT_EQ(root_search(3), c.score) << c.why;
        if (c.move) {
            EXPECT_EQ(search.pv_moves[0][0], move_of(c.move)) << c.why;
        }
    }
}

// Smothered mate: Qg8+ leaves only Rxg8, and the quiet Nf7 mates. At nominal depth 1 the
// mate is seen only through the check and single-reply extensions.
constexpr const char* kSmotheredMate = "5r1k/6pp/7N/3Q4/8/8/5PPP/6K1 w - - 0 1";

TEST(AlphaBeta, ChecksAndForcedRepliesAreExtendedNearTheRootOnly) {
    const struct {
        int ply;
        int iteration;
        bool mate_seen;
        const char* why;
    } cases[] = {
        {0, 1, true, "check and forced reply within twice the depth"},
        {2, 2, true, "still within reach at plies 2 and 3 of a depth-2 iteration"},
        {2, 1, false, "past twice the iteration's depth: no extension"},
    };
    for (const auto& c : cases) {
        ASSERT_GE(setup_position(kSmotheredMate), 0);
        fresh_search();
        search.iteration_depth = c.iteration;
        const int score =
            alpha_beta(WHITE, 1, 0, c.ply, -MATE_SCORE, MATE_SCORE, PV_NODE, NO_NULL_MOVE);
        if (c.mate_seen)
            EXPECT_EQ(score, MATE_SCORE - (c.ply + 3)) << c.why;
        else
            EXPECT_LT(score, 2000) << c.why;
    }
}

TEST(AlphaBeta, ALineOfChecksDoesNotRunToThePlyCeiling) {
    // Queen and rooks against a bare king: endless checks. Unbounded extensions took
    // some 180 million nodes at depth 2 here.
    ASSERT_GE(setup_position("1r6/3pn3/r4k2/p6p/P5Pp/3K4/8/2q5 b - - 2 42"), 0);
    fresh_search();
    deepen(4, 0);
    EXPECT_LT(search.node_count + search.qnode_count, 5000000u);
}

TEST(AlphaBeta, MinorPiecesWithARunningClockAreSearched) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/2n1KB2 w - - 4 30"), 0);
    fresh_search();
    alpha_beta(WHITE, 2, 0, 1, -MATE_SCORE, MATE_SCORE, PV_NODE, NO_NULL_MOVE);
    EXPECT_GT(search.node_count, 1u);
}

// The record's position reached `plies` plies into a game whose earlier keys are none of
// its own, so that the repetition scan finds only the keys a case plants there.
void set_up_within_game(const char* fen, int plies) {
    ASSERT_GE(setup_position(fen), 0);
    ASSERT_EQ(plies % 2, 0) << "the side to move goes with the ply";
    board.game_counter += plies;
    for (int p = 0; p < game_ply(board.game_counter); p++) board.key_history[p] = 0;
    board.key_history[game_ply(board.game_counter)] = history_key(board.side_to_move);
}

TEST(AlphaBeta, ASingleEarlierRepetitionIsADrawInsideTheTreeOnly) {
    // White is a queen up; the clock of 10 makes the last ten plies reversible.
    const char* fen = "4k3/8/8/8/8/8/8/3QK3 w - - 10 30";
    const struct {
        int plies_back;
        int ply;
        bool draw;
        const char* why;
    } cases[] = {
        {4, 1, true, "the position four plies ago"},
        {10, 1, true, "as far back as the clock reaches"},
        {11, 1, false, "before the last capture or pawn move"},
        {4, 0, false, "at the root"},
    };
    for (const auto& c : cases) {
        set_up_within_game(fen, 58);
        fresh_search();
        const int now = game_ply(board.game_counter);
        board.key_history[now - c.plies_back] = history_key(WHITE);
        const int score =
            alpha_beta(WHITE, 2, 0, c.ply, -MATE_SCORE, MATE_SCORE, PV_NODE, NO_NULL_MOVE);
        if (c.draw)
            EXPECT_EQ(score, 0) << c.why;
        else
            EXPECT_GT(score, 500) << c.why;
    }
}

TEST(AlphaBeta, ARepetitionScanNeverReadsBelowTheFirstStoredKey) {
    // A clock larger than the game's own ply count: the scan must stop at index 0.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/3QK3 w - - 90 2"), 0);
    fresh_search();
    EXPECT_GT(alpha_beta(WHITE, 2, 0, 1, -MATE_SCORE, MATE_SCORE, PV_NODE, NO_NULL_MOVE), 500);
}

TEST(AlphaBeta, OnlyQuietFailHighsTeachKillerAndHistory) {
    const struct {
        const char* fen;
        const char* first_move;  // the move tried first, which fails high
        bool quiet;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "e1f1", true},
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false},
    };
    for (const auto& c : cases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        fresh_search();
        const Move first = move_of(c.first_move);
        // A window far below any real score: the first move searched fails high.
        EXPECT_EQ(alpha_beta(WHITE, 1, 0, 1, -31001, -31000, NON_PV_NODE, NO_NULL_MOVE), -31000)
            << c.fen;
        EXPECT_EQ(ordering.killer_move[1], c.quiet ? first : NO_MOVE) << c.fen;
        EXPECT_EQ(ordering.history_count[move_from_to(first)], c.quiet ? 1 : 0) << c.fen;
        int upper = -1, score = 0;
        ASSERT_EQ(probe_score_table(score_key(1, WHITE), &score, &upper), 1) << c.fen;
        EXPECT_EQ(upper, 0) << "a fail high stores a lower bound";
    }
}

TEST(AlphaBeta, EveryBenchPositionIsLeftAsItWasFound) {
    static Position before;
    for (const char* fen : bench_positions) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        fresh_search();
        before = board;
        const int ply = game_ply(board.game_counter);
        deepen(4, checkers_of(board.side_to_move));
        // The search records the keys of its path from the root's ply on; all else is as
        // it was.
        EXPECT_EQ(std::memcmp(&before, &board, offsetof(Position, key_history)), 0) << fen;
        EXPECT_EQ(std::memcmp(before.key_history, board.key_history, ply * sizeof(uint64_t)), 0)
            << fen;
        EXPECT_EQ(board.key_history[ply], history_key(board.side_to_move)) << fen;
    }
}

TEST(AlphaBeta, ThePassLapsesTheEnPassantSquareAndIsTakenBackWhole) {
    // Black to move may take on e3; after a pass that right is gone, the rights stay,
    // and the clock and ply step on.
    ASSERT_GE(setup_position("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 5 20"), 0);
    static Position before;
    before = board;
    const MoveUndo undo = undo_record();
    make_null_move();
    EXPECT_EQ(board.castle_ep_flags, before.castle_ep_flags & CASTLE_RIGHTS);
    EXPECT_EQ(game_ply(board.game_counter), game_ply(before.game_counter) + 1);
    EXPECT_EQ(fifty_clock(board.game_counter), fifty_clock(before.game_counter) + 1);
    EXPECT_EQ(board.position_key, before.position_key);
    take_null_move(undo);
    EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
}

}  // namespace
