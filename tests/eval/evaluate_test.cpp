// Static evaluation: each term on a small position whose score is worked out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/control.h"

namespace {

struct TablesEnvironment : ::testing::Environment {
    void SetUp() override {
        init_tables();
        init_square_bonus_tables();
    }
};
const auto* const tables_env = ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

void load(const char* fen) { ASSERT_GE(setup_position(fen), 0) << fen; }

Square square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

struct SideCase {
    const char* fen;
    int white_score;
    int white_weight;
    const char* idea;
};

// evaluate_side(WHITE) of each position, by term. Black kings stand where no white piece
// reaches their neighbourhood unless the case is about it.
const SideCase kSideCases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, "bare kings"},
    // Rank 7 (64) + empty square in front (8), doubled as passed; each has a neighbour.
    {"k7/3PP3/8/8/8/8/8/7K w - - 0 1", 288, 0, "two passed pawns side by side, 144 each"},
    {"k7/4P3/8/8/8/8/8/7K w - - 0 1", 111, 0, "passed pawn without a neighbour: 144 - 33"},
    // An opposing pawn in front on the file cancels both the doubling and the -33.
    {"k7/8/4p3/8/4P3/8/8/7K w - - 0 1", 16, 0, "blocked isolated pawn"},
    {"k7/8/3ppp2/8/4P3/8/8/7K w - - 0 1", 16, 0, "blocked isolated pawn, neighbour files full"},
    // d2 defends e3 (+4) and has d3 free (+8): (12) * 2 - 33 = -9; e3: (1 + 8) * 2 = 18.
    {"k7/8/8/8/8/4P3/3P4/4K3 w - - 0 1", 9, 0, "free pawns d2, e3"},
    // The bishop pins d2 diagonally: neither +4 nor +8, so d2 is 0 * 2 - 33.
    {"k7/8/8/8/1b6/4P3/3P4/4K3 w - - 0 1", -15, 0, "pawn pinned on a diagonal"},
    // e2 defends d3; pinned on its king's file it keeps the +8 but not the +4.
    {"k6r/8/8/8/8/3P4/4P3/4K3 w - - 0 1", 9, 0, "free pawns e2, d3"},
    {"k3r3/8/8/8/8/3P4/4P3/4K3 w - - 0 1", 1, 0, "pawn pinned on its file"},
    // Pawn a2: 8 * 2 - 33 = -17; knight e2 hits d4 next to the king (16), bonus 30.
    {"7r/8/8/3k4/8/8/P3N3/4K3 w - - 0 1", 29, 1, "free knight"},
    {"4r3/8/8/3k4/8/8/P3N3/4K3 w - - 0 1", -1, 1, "pinned knight: no square bonus"},
    // Two squares towards the king (e2, e1) and four towards the pinner (e4..e7).
    {"k7/4r3/8/8/8/4R3/8/4K3 w - - 0 1", 6, 2, "rook pinned on a file"},
    {"k7/8/8/8/1b6/8/3R4/4K3 w - - 0 1", 0, 2, "rook pinned on a diagonal"},
    // Along the anti-diagonal of the pin the queen reaches e1, c3 and b4.
    {"k7/8/8/8/1b6/8/3Q4/4K3 w - - 0 1", 3, 4, "queen pinned on a diagonal"},
    // The bishop sees a1 and c3..h8 through the enemy rook, plus a3 and c1: 9 squares, 8
    // each; pawn h2 scores -17.
    {"k7/8/8/8/3r4/8/1B5P/7K w - - 0 1", 55, 1, "bishop sees through an enemy rook"},
    // Each rook sees the whole d-file through the other: 14 squares, 4 each.
    {"k7/8/8/8/3R4/8/3R4/7K w - - 0 1", 112, 4, "doubled rooks"},
    // The queen counts b2..h8 past the king on c3: 21 squares, two of them (b2, d4) next
    // to the king.
    {"8/8/8/8/8/2k5/8/Q6K b - - 0 1", 53, 4, "queen sees through the king"},
    {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", -200, 1, "lone knight in the corner"},
    {"4k3/8/6N1/8/8/8/8/4K3 w - - 0 1", -200, 1, "lone knight next to the king"},
    {"4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", -200, 1, "lone bishop"},
};

TEST(EvaluateSide, ScoresEachTermAndLeavesThePositionAlone) {
    for (const auto& c : kSideCases) {
        load(c.fen);
        Position before;
        std::memcpy(&before, &board, sizeof board);
        int weight = 0;
        EXPECT_EQ(evaluate_side(WHITE, weight), c.white_score) << c.idea << ": " << c.fen;
        EXPECT_EQ(weight, c.white_weight) << c.idea << ": " << c.fen;
        int black_weight = 0;
        evaluate(WHITE);
        evaluate_side(BLACK, black_weight);
        EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0) << c.idea << ": " << c.fen;
    }
}

TEST(EvaluateSide, AddsToTheCallersWeight) {
    load("k7/8/8/8/3R4/8/3R4/7K w - - 0 1");
    int weight = 3;
    evaluate_side(WHITE, weight);
    EXPECT_EQ(weight, 7);
}

TEST(EvaluateSide, LoneMinorRuleNeedsNoPawns) {
    load("4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1");
    int weight = 0;
    EXPECT_NE(evaluate_side(WHITE, weight), -200);
    EXPECT_EQ(weight, 1);
}

TEST(Evaluate, BareKingsAreLevelAndCounted) {
    load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    eval_count = 0;
    EXPECT_EQ(evaluate(WHITE), 0);
    EXPECT_EQ(evaluate(BLACK), 0);
    EXPECT_EQ(eval_count, 2);
}

TEST(Evaluate, TheCountRunsPastThirtyOneBits) {
    // A long analysis or ponder makes more than 2^31 evaluations.
    load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    eval_count = 0x7fffffffu;
    evaluate(WHITE);
    EXPECT_EQ(eval_count, 0x80000000u);
}

TEST(Evaluate, LoneKnightIsMinusTwoHundredForItsSide) {
    load("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(evaluate(WHITE), -200);
    EXPECT_EQ(evaluate(BLACK), 200);
}

struct ActivityCase {
    const char* fen;
    int factor;
    const char* black_army;
};

// The bare white king on c3 (king_square_bonus 8) against black armies of weight 1 to 6.
const ActivityCase kActivityCases[] = {
    {"7k/8/8/8/8/2K5/8/n7 w - - 0 1", 0, "knight (1)"},
    {"7k/7r/8/8/8/2K5/8/8 w - - 0 1", 4, "rook (2)"},
    {"7k/7r/8/8/8/2K5/8/n7 w - - 0 1", 3, "rook and knight (3)"},
    {"7k/7q/8/8/8/2K5/8/8 w - - 0 1", 2, "queen (4)"},
    {"7k/7q/8/8/8/2K5/8/n7 w - - 0 1", 1, "queen and knight (5)"},
    {"6rk/7q/8/8/8/2K5/8/8 w - - 0 1", 0, "queen and rook (6)"},
};

TEST(Evaluate, KingActivityGrowsAsTheOpponentsArmyShrinks) {
    ASSERT_EQ(king_square_bonus[square("c3")], 8);
    for (const auto& c : kActivityCases) {
        load(c.fen);
        int w_weight = 0;
        int b_weight = 0;
        int sides = evaluate_side(WHITE, w_weight) - evaluate_side(BLACK, b_weight);
        // White's weight is 0, so black's king never gets the term.
        EXPECT_EQ(evaluate(WHITE), sides + c.factor * 8) << c.black_army;
        EXPECT_EQ(evaluate(BLACK), -(sides + c.factor * 8)) << c.black_army;
    }
}

TEST(Evaluate, RookAgainstBareKingRewardsTheBareKing) {
    // Black's bare king on e5 (bonus 8) faces weight 2: factor 4; white gets no term.
    load("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
    int w_weight = 0;
    int b_weight = 0;
    int w = evaluate_side(WHITE, w_weight);
    int b = evaluate_side(BLACK, b_weight);
    ASSERT_EQ(w_weight, 2);
    EXPECT_EQ(evaluate(BLACK), b + 4 * king_square_bonus[square("e5")] - w);
}

}  // namespace

// The cache must answer exactly what the evaluation computes, from either side, and must
// never take another position's entry for the one it is asked about.
TEST(EvaluationCache, AnswersAsTheEvaluationWould) {
    const char* fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "k7/8/8/8/1b6/8/3Q4/4K3 w - - 0 1",
        "8/8/8/4k3/8/8/8/R3K3 b - - 0 1",
        "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        load(fen);
        eval_cache[board.position_key & EVAL_CACHE_INDEX_MASK] = 0;  // nothing cached for it
        const int computed = evaluate(WHITE);
        eval_count = 0;
        EXPECT_EQ(evaluate(WHITE), computed) << fen;
        EXPECT_EQ(evaluate(BLACK), -computed) << fen;
        EXPECT_EQ(eval_count, 2) << "an answer from the cache is still an evaluation";

        // An entry of a key that differs only above the index bits, with a false score.
        const uint64_t key = board.position_key;
        const uint64_t other = key ^ (uint64_t(1) << 40);
        eval_cache[key & EVAL_CACHE_INDEX_MASK] =
            (other & ~EVAL_CACHE_INDEX_MASK) | (uint16_t)(computed + 77);
        EXPECT_EQ(evaluate(WHITE), computed) << fen;
    }
}
