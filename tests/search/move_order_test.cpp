// The ordering keys and the selection scan both searches pick their moves with.
#include "search/move_order.h"

#include <gtest/gtest.h>

namespace {

TEST(MoveOrder, VictimsRankQueenRookMinorPawnThenNothing) {
    EXPECT_GT(victim_key[QUEEN], victim_key[ROOK]);
    EXPECT_GT(victim_key[ROOK], victim_key[BISHOP]);
    EXPECT_EQ(victim_key[BISHOP], victim_key[KNIGHT]);
    EXPECT_GT(victim_key[KNIGHT], victim_key[PAWN]);
    EXPECT_EQ(victim_key[EN_PASSANT], victim_key[PAWN]);
    EXPECT_GT(victim_key[PAWN], KILLER_KEY);
    EXPECT_EQ(victim_key[NONE], 0);
}

TEST(MoveOrder, TheBestKeyWinsAndATieKeepsTheLowestPosition) {
    const struct {
        int keys[5];
        int from, n, chosen;
    } cases[] = {
        {{1, 5, 3, 5, 2}, 0, 5, 1},  // the first of two equal best
        {{1, 5, 3, 5, 2}, 2, 5, 3},  // the scan starts at `from`
        {{0, 0, 0, 0, 0}, 1, 5, 1},  // all tie: the first position
        {{4, 1, 2, 3, 9}, 0, 4, 0},  // positions from n on are not looked at
        {{7, 1, 2, 3, 9}, 3, 4, 3},  // a single position
    };
    for (const auto& c : cases)
        EXPECT_EQ(best_position(c.from, c.n, [&c](int j) { return c.keys[j]; }), c.chosen)
            << "from " << c.from;
}

}  // namespace
