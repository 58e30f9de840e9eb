// The AVX2 forms of the row arithmetic must give the integers the portable forms give.
#include "eval/network/vector.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/tables.h"
#include "eval/network/accumulator.h"
#include "tests/eval/network/network_fixture.h"

namespace {

// Walks random legal lines of up to 40 plies from the five positions in turn, and after each move
// computes the sums and the output in both forms.
TEST(NetworkVector, Avx2AndPortableGiveTheSameScoresOnAThousandPositions) {
    init_tables();
    if (!network_avx2_available()) GTEST_SKIP() << "no AVX2 on this processor";
    SmallRandom rng{2024};
    int compared = 0;
    for (int line = 0; compared < 1000; line++) {
        ASSERT_GE(setup_position(kNetworkFens[line % 5]), 0);
        Side side = board.side_to_move;
        for (int ply = 0; ply < 40 && compared < 1000; ply++) {
            // List 0 serves each ply, since no move is taken back.
            gen_legal_moves(0, network_checkers(side), side);
            if (ply_move_count[0] == 0) break;
            make_move(side, ply_moves[0][rng.next() % ply_move_count[0]]);
            side ^= 1;
            Accumulator fast, plain;
            // The flag picks the form network_refresh uses, so the same board is summed once each
            // way.
            network_avx2_in_use = true;
            network_refresh(fast);
            network_avx2_in_use = false;
            network_refresh(plain);
            ASSERT_EQ(std::memcmp(fast.sums, plain.sums, sizeof fast.sums), 0);
            // The sums of the side to move come first, then the opponent's; side was already
            // flipped after the move.
            ASSERT_EQ(output_sum_avx2(fast.sums[side], fast.sums[side ^ 1]),
                      output_sum_portable(plain.sums[side], plain.sums[side ^ 1]));
            compared++;
        }
    }
    // Later tests run with AVX2 on again; the skip above ensures that the processor has it.
    network_avx2_in_use = true;
}

TEST(NetworkVector, UpdatesAgreeAndSaturatedSumsAreClampedAlike) {
    init_tables();
    if (!network_avx2_available()) GTEST_SKIP() << "no AVX2 on this processor";
    // Sums far outside the activation's range on both sides, and a move's worth of rows
    // added and taken away by each form.
    alignas(64) int16_t sums[2][NETWORK_HIDDEN], fast[NETWORK_HIDDEN], plain[NETWORK_HIDDEN];
    for (int i = 0; i < NETWORK_HIDDEN; i++) {
        // Stays within -1500 to 1499: i = 0 gives -1500, and i = 4 gives 3908 % 3000 - 1500 =
        // -592.
        sums[0][i] = (int16_t)((i * 977) % 3000 - 1500);
        sums[1][i] = (int16_t)((i * 613) % 800 - 400);
    }
    EXPECT_EQ(output_sum_avx2(sums[0], sums[1]), output_sum_portable(sums[0], sums[1]));
    const int adds[] = {5, 700, 333}, subs[] = {12, 767, 64, 0};
    network_avx2_in_use = true;
    // Both forms start from sums[0] and get the same rows; the counts 3 and 4 must match the
    // lengths of the arrays.
    update_sums(fast, sums[0], adds, 3, subs, 4);
    network_avx2_in_use = false;
    update_sums(plain, sums[0], adds, 3, subs, 4);
    network_avx2_in_use = true;
    EXPECT_EQ(std::memcmp(fast, plain, sizeof fast), 0);
}

}  // namespace
