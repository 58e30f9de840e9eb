// The win/draw/loss model: two logistic curves in the score, whose middle and slope
// depend on the material on the board.
#include "shell/wdl.h"

#include <cmath>

#include "board/tables.h"
#include "search/control.h"

namespace {

// The material range of the fit: a queen and a pawn's worth or so up to the full board.
constexpr int LEAST_MATERIAL = 17;
constexpr int MOST_MATERIAL = 78;

// Scores this near the mate score are mates: the side is sure to win (or lose).
constexpr int MATE_WINDOW = 128;

// The model's constants, fitted by tools/fit_wdl.py to the engine's self-play positions:
// with x = (material - 17) / 61, the score at which a win and a draw are equally likely
// is A0 + A1 x + A2 x^2 and the spread of the curve B0 + B1 x + B2 x^2 centipawns.
constexpr double A0 = 244.6, A1 = -552.8, A2 = 437.0;
constexpr double B0 = 118.9, B1 = -163.6, B2 = 197.9;
// The spread never falls below this: the curve stays a curve, not a step.
constexpr double LEAST_SPREAD = 1.0;

int board_material() {
    return pop_count(board.piece_sets[PAWN]) +
           3 * pop_count(board.piece_sets[KNIGHT] | board.piece_sets[BISHOP]) +
           5 * pop_count(board.piece_sets[ROOK]) + 9 * pop_count(board.piece_sets[QUEEN]);
}

double logistic(double t) { return 1.0 / (1.0 + std::exp(-t)); }

}  // namespace

WinDrawLoss win_draw_loss_at(int score, int material) {
    if (score > MATE_SCORE - MATE_WINDOW) return {1000, 0, 0};
    if (score < MATE_WINDOW - MATE_SCORE) return {0, 0, 1000};
    if (material < LEAST_MATERIAL) material = LEAST_MATERIAL;
    if (material > MOST_MATERIAL) material = MOST_MATERIAL;
    const double x = (double)(material - LEAST_MATERIAL) / (MOST_MATERIAL - LEAST_MATERIAL);
    const double a = A0 + A1 * x + A2 * x * x;
    double b = B0 + B1 * x + B2 * x * x;
    if (b < LEAST_SPREAD) b = LEAST_SPREAD;
    const int win = (int)std::lround(1000.0 * logistic((score - a) / b));
    const int loss = (int)std::lround(1000.0 * logistic((-score - a) / b));
    // Rounded apart, the two may overlap by a point where the draw is all but gone.
    const int draw = 1000 - win - loss;
    if (draw < 0)
        return win > loss ? WinDrawLoss{1000 - loss, 0, loss} : WinDrawLoss{win, 0, 1000 - win};
    return {win, draw, loss};
}

WinDrawLoss win_draw_loss(int score) { return win_draw_loss_at(score, board_material()); }
