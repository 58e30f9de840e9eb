// The selective style's move picker: every legal move handed out once, and once the
// search prunes the remaining quiet moves, the quiet checks still handed out. Its ordering
// memory: the histories stay within their bounds however often a move is rewarded or
// penalised, and fade when a move is committed; the static score's corrections stay
// within theirs.
#include "search/move_picker.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "movegen/legal.h"
#include "search/selective_table.h"
#include "search_fixture.h"

namespace {

using namespace search_test;

Bitboard checkers_of_board() {
    const Side side = board.side_to_move;
    return king_checkers(board.king_square[side], side);
}

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/ppp2ppp/2n1bn2/8/8/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1",
    // Black's quiet queen moves mate or check: Qd6 mates the king on d5.
    "r1b1k2r/pppp1ppp/5q2/2bKn3/4P3/2N3PN/PPP4P/R1BQ1B1R b kq - 2 2",
};

bool is_quiet(Move m) { return move_captured(m) == NONE && move_promotion(m) == NONE; }

// Every legal move handed out exactly once; with the quiet moves skipped from the start,
// all but the quiet moves that give no check.
TEST(MovePicker, SkippingQuietMovesKeepsTheQuietChecks) {
    for (const char* fen : kPositions) {
        for (int skip = 0; skip <= 1; skip++) {
            ASSERT_GE(setup_position(fen), 0) << fen;
            clear_search_state();
            const Side side = board.side_to_move;
            const Bitboard checkers = checkers_of_board();
            gen_legal_moves(2, checkers, side);
            Move expected[MOVES_PER_PLY];
            int expected_count = 0;
            for (int i = 0; i < ply_move_count[2]; i++) {
                const Move m = ply_moves[2][i];
                if (!skip || !is_quiet(m) || special_move(m) || plain_move_gives_check(side, m))
                    expected[expected_count++] = m;
            }
            MovePicker picker;
            start_picker(picker, side, 1, checkers, NO_MOVE, NO_MOVE, NO_MOVE);
            picker.skip_quiets = skip;
            int handed = 0;
            for (Move m; (m = next_move(picker)) != NO_MOVE; handed++) {
                int seen = 0;
                for (int i = 0; i < expected_count; i++) seen += expected[i] == m;
                EXPECT_EQ(seen, 1) << fen << " skip " << skip << " move " << m;
                for (int i = 0; i < expected_count; i++)
                    if (expected[i] == m) expected[i] = NO_MOVE;
            }
            EXPECT_EQ(handed, expected_count) << fen << " skip " << skip;
        }
    }
}

// After 1. e4 e5 2. d4 Nf6: white to move, with d4xe5 to capture.
constexpr const char* kFen = "rnbqkb1r/pppp1ppp/5n2/4p3/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3";

Move quiet_of(const char* from, const char* to, PieceKind piece, Side side) {
    return with_to(move_base(square_of(from), piece, side), square_of(to));
}

struct MemoryFixture : ::testing::Test {
    MovePicker picker{};
    Move previous = 0, earlier = 0;  // black's Nf6 and white's d4 before it
    Move cutter = 0, quiet_tried = 0, capture = 0;
    TriedMoves tried{};

    void SetUp() override {
        ASSERT_GE(setup_position(kFen), 0);
        clear_move_memory();
        previous = quiet_of("g8", "f6", KNIGHT, BLACK);
        earlier = quiet_of("d2", "d4", PAWN, WHITE);
        cutter = move_of("g1f3");
        quiet_tried = move_of("b1c3");
        capture = move_of("d4e5");
        start_picker(picker, WHITE, 2, 0, NO_MOVE, previous, earlier);
        tried.quiets[0] = quiet_tried;
        tried.quiet_count = 1;
        tried.captures[0] = capture;
        tried.capture_count = 1;
    }
};

// The gravity settles a count that is rewarded (or penalised) over and over exactly at
// the limit, from any depth, and never past it on the way.
TEST_F(MemoryFixture, RepeatedCutoffsSettleTheCountsAtTheirLimits) {
    const int depths[] = {1, 3, 7, 12, 40};
    for (int round = 0; round < 400; round++) {
        reward_cutoff(picker, depths[round % 5], cutter, tried);
        ASSERT_LE(quiet_history(WHITE, cutter, previous, earlier), 4 * HISTORY_LIMIT);
        ASSERT_GE(quiet_history(WHITE, quiet_tried, previous, earlier), -4 * HISTORY_LIMIT);
        ASSERT_GE(capture_history(WHITE, capture), -HISTORY_LIMIT);
    }
    // From-to, piece-to and both continuation counts, each at the limit.
    EXPECT_EQ(quiet_history(WHITE, cutter, previous, earlier), 4 * HISTORY_LIMIT);
    EXPECT_EQ(quiet_history(WHITE, quiet_tried, previous, earlier), -4 * HISTORY_LIMIT);
    EXPECT_EQ(capture_history(WHITE, capture), -HISTORY_LIMIT);
    // Without the moves before, or after other ones, only the two plain counts speak.
    EXPECT_EQ(quiet_history(WHITE, cutter, NO_MOVE, NO_MOVE), 2 * HISTORY_LIMIT);
    const Move other_reply = quiet_of("b8", "c6", KNIGHT, BLACK);
    EXPECT_EQ(quiet_history(WHITE, cutter, other_reply, NO_MOVE), 2 * HISTORY_LIMIT);
    EXPECT_EQ(quiet_history(WHITE, cutter, other_reply, earlier), 3 * HISTORY_LIMIT);
    // Black's counts are its own.
    EXPECT_EQ(quiet_history(BLACK, quiet_of("g1", "f3", KNIGHT, BLACK), NO_MOVE, NO_MOVE), 0);

    // The capture that keeps cutting off climbs back to the top.
    const TriedMoves none{};
    for (int round = 0; round < 400; round++) reward_cutoff(picker, 40, capture, none);
    EXPECT_EQ(capture_history(WHITE, capture), HISTORY_LIMIT);
    EXPECT_EQ(quiet_history(WHITE, cutter, previous, earlier), 4 * HISTORY_LIMIT);
}

TEST_F(MemoryFixture, ACommittedMoveHalvesThePlainHistoriesAndANewGameEmptiesThemAll) {
    for (int round = 0; round < 400; round++) reward_cutoff(picker, 40, cutter, tried);
    age_move_memory();
    // From-to and piece-to halve; the continuation counts stay.
    EXPECT_EQ(quiet_history(WHITE, cutter, NO_MOVE, NO_MOVE), HISTORY_LIMIT);
    EXPECT_EQ(quiet_history(WHITE, cutter, previous, earlier), 3 * HISTORY_LIMIT);
    EXPECT_EQ(capture_history(WHITE, capture), -HISTORY_LIMIT / 2);
    clear_move_memory();
    EXPECT_EQ(quiet_history(WHITE, cutter, previous, earlier), 0);
    EXPECT_EQ(capture_history(WHITE, capture), 0);
}

TEST_F(MemoryFixture, TheStaticScoreCorrectionFollowsTheErrorWithinItsLimit) {
    const int raw = 35;
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), raw);
    // A steady error is learnt (to the rounding of the grain) ...
    for (int round = 0; round < 400; round++) learn_static_error(WHITE, 20, raw, raw + 40, NO_MOVE);
    EXPECT_NEAR(corrected_static_score(WHITE, raw, NO_MOVE), raw + 40, 1);
    EXPECT_EQ(corrected_static_score(BLACK, raw, NO_MOVE), raw);
    // ... a huge one only up to the limit, either way ...
    for (int round = 0; round < 400; round++)
        learn_static_error(WHITE, 20, raw, raw + 5000, NO_MOVE);
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), raw + CORRECTION_LIMIT_CP);
    for (int round = 0; round < 400; round++)
        learn_static_error(WHITE, 1, raw, raw - 5000, NO_MOVE);
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), raw - CORRECTION_LIMIT_CP);
    // ... and a mate teaches nothing and is never shifted.
    const int before = corrected_static_score(WHITE, raw, NO_MOVE);
    learn_static_error(WHITE, 20, raw, MATE_SCORE - 3, NO_MOVE);
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), before);
    EXPECT_EQ(corrected_static_score(WHITE, MATE_SCORE - 3, NO_MOVE), MATE_SCORE - 3);

    // Another pawn structure with the same material shares only the material's half.
    ASSERT_GE(setup_position("rnbqkb1r/pppp1ppp/5n2/4p3/2P1P3/8/PP1P1PPP/RNBQKBNR w KQkq - 1 3"),
              0);
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), raw - CORRECTION_LIMIT_CP / 2);
    clear_move_memory();
    EXPECT_EQ(corrected_static_score(WHITE, raw, NO_MOVE), raw);
}

// The correction by the move that led to the position: learnt beside the others, its
// share of the mean only where the same piece arrived on the same square, and the whole
// still within the limit.
TEST_F(MemoryFixture, TheCorrectionByThePreviousMoveIsOneThirdOfTheMean) {
    const int raw = 35;
    for (int round = 0; round < 400; round++)
        learn_static_error(WHITE, 20, raw, raw + 60, previous);
    EXPECT_NEAR(corrected_static_score(WHITE, raw, previous), raw + 60, 1);
    EXPECT_NEAR(corrected_static_score(WHITE, raw, NO_MOVE), raw + 60, 1);
    const Move other_reply = quiet_of("b8", "c6", KNIGHT, BLACK);
    EXPECT_NEAR(corrected_static_score(WHITE, raw, other_reply), raw + 40, 1);
    for (int round = 0; round < 400; round++)
        learn_static_error(WHITE, 20, raw, raw + 5000, previous);
    EXPECT_EQ(corrected_static_score(WHITE, raw, previous), raw + CORRECTION_LIMIT_CP);
    clear_move_memory();
    EXPECT_EQ(corrected_static_score(WHITE, raw, previous), raw);
}

}  // namespace
