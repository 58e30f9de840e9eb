/*
 * Checks the score and move tables through their store and probe calls, and the keys that select
 * their entries. The tests begin with fresh_search, so an entry left by an earlier test can't
 * answer a probe. The key tests also set up a position, because score_key and history_key depend
 * on the board as well as on their arguments.
 */
#include "search/transposition.h"

#include "board/fen.h"
#include "search_fixture.h"

namespace {

using search_test::fresh_search;
using search_test::move_of;

constexpr uint64_t kSomeKey = 0x9e3779b97f4a7c15ull;

TEST(ScoreTable, EncodesTheScoreOffsetBy32768) {
    fresh_search();
    const struct {
        int score;
        int upper;
        uint64_t low_bits;
    } cases[] = {{-32000, 0, 768},
                 {31999, 0, 31999 + 32768},
                 {0, 1, 32768 | (1 << 16)},
                 {-32001, 1, 767 | (1 << 16)}};
    for (const auto& c : cases) {
        store_score_table(kSomeKey, c.score, c.upper);
        // The key is mixed with the salt first: the low bits of the result pick the slot, and its
        // bits from 21 up are stored to recognise the key.
        const uint64_t salted = kSomeKey ^ table_salt;
        const uint64_t entry = score_table[salted & ((1u << SCORE_TABLE_BITS) - 1)];
        // The mask keeps the 21 bits below the key part. A score of -32000 becomes 768, and -32001
        // as an upper bound becomes 767 with bit 16 set.
        EXPECT_EQ(entry & 0x1fffff, c.low_bits) << c.score;
        EXPECT_EQ(entry >> 21, salted >> 21) << c.score;
        // An upper of -1 is no flag that was stored, so a probe that reports a hit without writing
        // it is noticed.
        int score = 0, upper = -1;
        ASSERT_EQ(probe_score_table(kSomeKey, &score, &upper), 1) << c.score;
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST(ScoreTable, AlwaysReplacesAndMatchesOnlyItsOwnKey) {
    fresh_search();
    int score, upper;
    EXPECT_EQ(probe_score_table(kSomeKey, &score, &upper), 0);  // empty slot
    store_score_table(kSomeKey, 50, 0);
    store_score_table(kSomeKey, -20, 1);
    ASSERT_EQ(probe_score_table(kSomeKey, &score, &upper), 1);
    EXPECT_EQ(score, -20);
    EXPECT_EQ(upper, 1);
    // Same index, different stored bits: bit 21 and the high word are both compared.
    EXPECT_EQ(probe_score_table(kSomeKey ^ (uint64_t(1) << 21), &score, &upper), 0);
    EXPECT_EQ(probe_score_table(kSomeKey ^ (uint64_t(1) << 40), &score, &upper), 0);
}

// Clearing writes nothing: what was stored before is simply never found again, in either
// table, while what is stored after is.
TEST(Tables, ClearingHidesEveryEarlierEntry) {
    fresh_search();
    const Move move = move_base(12, PAWN, WHITE) | (28 << 6);
    int score, upper;
    // The same key is reused in each round, so every clear has to hide a fresh entry, not just the
    // first one. The changing score shows that the hit belongs to this round.
    for (int round = 0; round < 3; round++) {
        store_score_table(kSomeKey, 40 + round, 0);
        store_move_table(kSomeKey, move);
        ASSERT_EQ(probe_score_table(kSomeKey, &score, &upper), 1);
        EXPECT_EQ(score, 40 + round);
        clear_transposition_tables();
        EXPECT_EQ(probe_score_table(kSomeKey, &score, &upper), 0) << round;
        EXPECT_EQ(probe_move_table(kSomeKey), NO_MOVE) << round;
    }
}

TEST(MoveTable, StoresTheMoveUnderTheHistoryKey) {
    fresh_search();
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    const Move move = move_of("e2e4");
    const uint64_t key = history_key(WHITE);
    EXPECT_EQ(probe_move_table(key), NO_MOVE);
    store_move_table(key, move);
    EXPECT_EQ(probe_move_table(key), move);
    // The flipped bits lie just above the move's own bits 0 to 21 and at the top of the key. A
    // difference in either must make the probe miss.
    EXPECT_EQ(probe_move_table(key ^ (uint64_t(1) << 22)), NO_MOVE);
    EXPECT_EQ(probe_move_table(key ^ (uint64_t(1) << 63)), NO_MOVE);
    // A queen promotion by black uses every field up to bit 21.
    const Move wide =
        with_captured(with_promotion(with_to(move_base(12, PAWN, BLACK), 5), QUEEN), ROOK);
    store_move_table(kSomeKey, wide);
    EXPECT_EQ(probe_move_table(kSomeKey), wide);
}

TEST(TableKeys, SeparateDepthSideRightsAndEnPassantSquare) {
    fresh_search();
    // The white pawn on e5 can really take on d6, so the en-passant square is a usable one.
    ASSERT_GE(setup_position("4k2r/8/8/3pP3/8/8/8/4K3 w k d6 0 1"), 0);
    const uint64_t base_score = score_key(3, WHITE), base_history = history_key(WHITE);
    EXPECT_NE(score_key(4, WHITE), base_score);
    EXPECT_NE(score_key(3, BLACK), base_score);
    EXPECT_NE(history_key(BLACK), base_history);
    // A bound stored at one depth is not seen at the next.
    store_score_table(base_score, 77, 0);
    int score, upper;
    EXPECT_EQ(probe_score_table(score_key(4, WHITE), &score, &upper), 0);
    // The hit at depth 3 shows that the miss above came from the depth and not from a lost entry.
    EXPECT_EQ(probe_score_table(score_key(3, WHITE), &score, &upper), 1);

    struct {
        const char* fen;
        const char* what;
    } variants[] = {
        {"4k2r/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "without the castling right"},
        {"4k2r/8/8/3pP3/8/8/8/4K3 w k - 0 1", "without the en-passant square"},
    };
    // Each variant drops one field of the first position, so a changed key can only come from that
    // field.
    for (const auto& v : variants) {
        ASSERT_GE(setup_position(v.fen), 0) << v.fen;
        EXPECT_NE(score_key(3, WHITE), base_score) << v.what;
        EXPECT_NE(history_key(WHITE), base_history) << v.what;
    }
}

}  // namespace
