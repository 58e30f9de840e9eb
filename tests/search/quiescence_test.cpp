/*
 * Drives the quiescence search from small fixed positions and judges it by its return value and by
 * two counters: evaluations made and moves searched. Each test sets up a position and clears the
 * search state before the call, and passes the checkers itself, 0 when the side is not in check. A
 * result at or above beta comes back as beta, while a quiet node below alpha gives its own static
 * score.
 */
#include "search/quiescence.h"

#include "board/attacks.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "search_fixture.h"

namespace {

using search_test::fresh_search;
using search_test::move_of;

Bitboard checkers_of(Side side) { return king_checkers(board.king_square[side], side); }

// The balance is kept from White's view, so it is negated for Black; evaluate already takes the
// side.
int static_score(Side side) {
    const int material = side == WHITE ? board.material_balance : -board.material_balance;
    return material + evaluate(side);
}

TEST(Quiescence, FarAboveBetaReturnsBeforeAnyEvaluation) {
    fresh_search();
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1"), 0);
    EXPECT_EQ(quiescence(WHITE, 1, 0, -100, 100), 100);
    EXPECT_EQ(eval_count, 0);
    EXPECT_EQ(search.qnode_count, 0u);
}

TEST(Quiescence, AQuietNodeBelowAlphaAnswersWithItsStaticScore) {
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    fresh_search();
    const int expected = static_score(WHITE);
    const struct {
        int alpha;
        int evaluations;
        const char* why;
    } cases[] = {
        {expected + 100, 2, "within the lazy margin: stand pat, then the static score again"},
        {expected + 250, 1, "beyond the lazy margin: only the final static score"},
    };
    for (const auto& c : cases) {
        // Computing the expected score ran the evaluation too, so the counters are cleared again
        // before each case is counted.
        fresh_search();
        EXPECT_EQ(quiescence(WHITE, 1, 0, c.alpha, c.alpha + 50), expected) << c.why;
        EXPECT_EQ(eval_count, c.evaluations) << c.why;
    }
}

TEST(Quiescence, ACheckmatedSideScoresItsDistanceFromMate) {
    fresh_search();
    ASSERT_GE(setup_position("rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3"), 0);
    ASSERT_NE(checkers_of(WHITE), 0u);
    // The ply is added so that nearer mates score worse for the mated side: with a mate score of
    // 32000, ply 5 gives -31995.
    EXPECT_EQ(quiescence(WHITE, 5, checkers_of(WHITE), -MATE_SCORE, MATE_SCORE), 5 - MATE_SCORE);
}

TEST(Quiescence, InCheckEveryReplyIsSearched) {
    // The rook on the first rank leaves only quiet king steps, none of them a capture.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"), 0);
    ASSERT_NE(checkers_of(WHITE), 0u);
    fresh_search();
    quiescence(WHITE, 1, checkers_of(WHITE), -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(search.qnode_count, 3u);  // Kd2, Ke2 and Kf2 all tried
}

TEST(Quiescence, ADearPieceTakingADefendedOneIsNotTried) {
    const struct {
        const char* fen;
        uint64_t moves_made;
        const char* why;
    } cases[] = {
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", 0, "queen for a pawn defended by a pawn"},
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", 1, "the same pawn undefended"},
    };
    for (const auto& c : cases) {
        fresh_search();
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        // The full window rules out a beta cutoff, so the count shows only which captures were
        // tried.
        quiescence(WHITE, 1, 0, -MATE_SCORE, MATE_SCORE);
        EXPECT_EQ(search.qnode_count, c.moves_made) << c.why;
    }
}

TEST(Quiescence, CapturesGoByVictimAndThePromotionComesLast) {
    fresh_search();
    // Generated as b7xa8=Q, b7xc8=Q, b7b8=Q, Ra1xa2.
    ASSERT_GE(setup_position("r1n1k3/1P6/8/8/8/8/p7/R3K3 w - - 0 1"), 0);
    quiescence(WHITE, 1, 0, -MATE_SCORE, MATE_SCORE);
    const char* expected[] = {"b7a8q", "b7c8q", "a1a2", "b7b8q"};
    // The list is read at the ply passed in, after the search, so it shows the order the selection
    // left: rook, knight, pawn, then no victim.
    ASSERT_EQ(ply_move_count[1], 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ply_moves[1][i], move_of(expected[i])) << "position " << i << " " << expected[i];
}

TEST(Quiescence, ACaptureReachingBetaEndsTheNode) {
    fresh_search();
    // Taking the queen is tried first and already beats beta.
    ASSERT_GE(setup_position("4k3/8/8/3q4/2P1p3/8/8/4K3 w - - 0 1"), 0);
    // With a queen at 950 and a pawn at 100, White starts about 950 down, below beta; winning the
    // queen brings material level.
    EXPECT_EQ(quiescence(WHITE, 1, 0, -1000, -900), -900);
    EXPECT_EQ(search.qnode_count, 1u);
}

}  // namespace
