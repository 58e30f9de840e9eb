// The tuner's fitting: on positions labelled from known weights it finds the sigmoid
// scale and the weights again, and it lowers the error it starts from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/tables.h"
#include "tools/texel.h"

namespace {

// Quiet positions of self-play games, as the data-making script writes them.
constexpr const char* SAMPLE = "tools/tuning_sample.txt";
// The scale the labels are made with, and how closely the fit must find it.
constexpr double LABEL_SCALE = 1.1;
constexpr double SCALE_TOLERANCE = 0.01;
// Material weights the labels come from, {mg, eg} for pawn .. queen; the fit starts from
// flat values and must land within WEIGHT_TOLERANCE centipawns of each.
constexpr TaperedScore KNOWN_MATERIAL[5] = {
    {90, 115}, {320, 290}, {335, 305}, {470, 540}, {940, 990}};
constexpr TaperedScore START_MATERIAL[5] = {
    {100, 100}, {300, 300}, {300, 300}, {500, 500}, {900, 900}};
constexpr double WEIGHT_TOLERANCE = 4.0;
constexpr int ITERATIONS = 3000;

TexelData read_sample() {
    init_tables();
    TexelData data;
    FILE* f = std::fopen(SAMPLE, "r");
    if (!f) return data;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        char* bar = std::strchr(line, '|');
        if (!bar) continue;
        *bar = 0;
        if (setup_position(line) >= 0) texel_add_board(data, 0.5);
    }
    std::fclose(f);
    return data;
}

void set_material(TexelWeights& w, const TaperedScore (&m)[5]) {
    for (int i = 0; i < 5; i++) {
        w[2 * (T_MATERIAL + i)] = m[i].mg;
        w[2 * (T_MATERIAL + i) + 1] = m[i].eg;
    }
}

TEST(TexelTuning, RecoversTheScaleAndWeightsThatLabelledTheData) {
    TexelData data = read_sample();
    ASSERT_GT(data.positions.size(), 1000u) << SAMPLE;
    TexelWeights known = texel_current_weights();
    set_material(known, KNOWN_MATERIAL);
    for (size_t i = 0; i < data.positions.size(); i++)
        data.positions[i].target =
            (float)texel_sigmoid(texel_evaluate(data, i, known), LABEL_SCALE);

    EXPECT_NEAR(texel_fit_scale(data, known), LABEL_SCALE, SCALE_TOLERANCE);

    TexelWeights w = known;
    set_material(w, START_MATERIAL);
    std::vector<bool> tunable(TUNED_TERM_COUNT, false);
    for (int i = 0; i < 5; i++) tunable[T_MATERIAL + i] = true;
    const double before = texel_error(data, w, LABEL_SCALE);
    texel_fit(data, w, LABEL_SCALE, ITERATIONS, tunable, std::vector<double>(TUNED_TERM_COUNT, 0.0),
              2);
    EXPECT_LT(texel_error(data, w, LABEL_SCALE), before);
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(w[2 * (T_MATERIAL + i)], KNOWN_MATERIAL[i].mg, WEIGHT_TOLERANCE) << "mg " << i;
        EXPECT_NEAR(w[2 * (T_MATERIAL + i) + 1], KNOWN_MATERIAL[i].eg, WEIGHT_TOLERANCE)
            << "eg " << i;
    }
}

struct GamePlyCase {
    const char* fen;
    long ply;
};

const GamePlyCase kGamePlyCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},  // the first ply
    {"r6r/p1pkpn1p/2pp1ppb/7q/4PPR1/3P4/PPP1Q2P/RNBK4 w - - 1 15", 28},
    {"r3k2r/p1p1pn1p/2pp1ppb/7q/4PPR1/3P4/PPP1Q2P/RNBK4 b kq - 0 14", 27},  // black's turn
    {"8/8/8/8/8/8/8/K6k w - -", -1},                                        // no move number
};

TEST(TexelTuning, ReadsTheGamePlyOfAFen) {
    for (const auto& c : kGamePlyCases) EXPECT_EQ(texel_game_ply(c.fen), c.ply) << c.fen;
}

// The held-out positions are whole games: every game the sample splits into has one
// result, and there are many of them.
TEST(TexelTuning, SplitsTheSampleIntoGamesOfOneResult) {
    FILE* f = std::fopen(SAMPLE, "r");
    ASSERT_NE(f, nullptr) << SAMPLE;
    char line[512];
    GameSplit split = {0, -1};
    long game = 0;
    double game_result = -1;
    while (std::fgets(line, sizeof line, f)) {
        char* bar = std::strchr(line, '|');
        if (!bar) continue;
        *bar = 0;
        const double result = std::strtod(bar + 1, nullptr);
        const long next = texel_game_of(split, line);
        ASSERT_GE(next, game) << line;
        if (next != game) game_result = result;
        game = next;
        EXPECT_EQ(result, game_result) << "game " << game << ": " << line;
    }
    std::fclose(f);
    EXPECT_GT(game, 20);
}

}  // namespace
