// The win/draw/loss model's shape: the three chances make 1000 per mille, a score and its
// negation mirror each other, a better score never lowers the win or raises the loss, and
// a mate is certain.
#include "shell/wdl.h"

#include <gtest/gtest.h>

#include "search/control.h"

namespace {

constexpr int kMaterials[] = {0, 17, 40, 62, 78, 100};

TEST(WinDrawLoss, ChancesAddUpAndMirror) {
    for (const int material : kMaterials)
        for (int score = -3000; score <= 3000; score += 37) {
            const WinDrawLoss w = win_draw_loss_at(score, material);
            const WinDrawLoss m = win_draw_loss_at(-score, material);
            EXPECT_EQ(w.win + w.draw + w.loss, 1000) << score << " " << material;
            EXPECT_GE(w.draw, 0) << score << " " << material;
            EXPECT_EQ(w.win, m.loss) << score << " " << material;
            EXPECT_EQ(w.draw, m.draw) << score << " " << material;
        }
}

TEST(WinDrawLoss, ABetterScoreIsNeverWorse) {
    for (const int material : kMaterials) {
        WinDrawLoss before = win_draw_loss_at(-2000, material);
        for (int score = -1990; score <= 2000; score += 10) {
            const WinDrawLoss now = win_draw_loss_at(score, material);
            EXPECT_GE(now.win, before.win) << score << " " << material;
            EXPECT_LE(now.loss, before.loss) << score << " " << material;
            before = now;
        }
    }
}

TEST(WinDrawLoss, MatesAreCertainAndALevelScoreIsEven) {
    const WinDrawLoss mating = win_draw_loss_at(MATE_SCORE - 5, 78);
    const WinDrawLoss mated = win_draw_loss_at(5 - MATE_SCORE, 78);
    EXPECT_EQ(mating.win, 1000);
    EXPECT_EQ(mated.loss, 1000);
    const WinDrawLoss level = win_draw_loss_at(0, 78);
    EXPECT_EQ(level.win, level.loss);
    EXPECT_GT(level.draw, 0);
}

}  // namespace
