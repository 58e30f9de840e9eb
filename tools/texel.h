// Texel tuning of the tuned evaluation: logistic regression of game results on the
// evaluation of quiet positions. The evaluation is linear in its weights once each
// position's term counts, phase and end-game scale are known, so every position is
// traced once and all trial weights are scored from the traces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eval/tuned.h"

// One term count of one position.
struct TexelCount {
    int16_t term;
    int16_t count;
};

// A traced position: its target (the game result for white, 0..1), phase and scale, and
// its term counts at first .. first + count - 1 of the data's counts.
struct TexelPosition {
    float target;
    uint8_t phase, scale;
    uint16_t count;
    uint32_t first;
};

struct TexelData {
    std::vector<TexelPosition> positions;
    std::vector<TexelCount> counts;
};

// Trial weights: middle-game weight of term i at 2 i, end-game weight at 2 i + 1.
using TexelWeights = std::vector<double>;

// The weights of tuned_weights as trial weights, and trial weights rounded back into it.
TexelWeights texel_current_weights();
void texel_store_weights(const TexelWeights& w);

// Traces the board and appends it with the target. The trace's scale is fixed then, for
// the side the compiled weights' end-game sum favours; a fit rarely turns that side.
void texel_add_board(TexelData& data, double target);

// The white-view evaluation of position i under the weights (unrounded).
double texel_evaluate(const TexelData& data, size_t i, const TexelWeights& w);

// The ply of the game that a FEN's side and move-number fields name; -1 when they are
// missing. The self-play tool writes each game's positions together, in the order they
// were played (and the data's unique-position pass keeps that order), so a line whose ply
// is not later than the line before it starts the next game.
long texel_game_ply(const char* fen);

// Where a data file's lines are: the games counted so far and the ply of the last line.
struct GameSplit {
    long games;
    long last_ply;
};

// The game (counted from 1) that the next line of the data file, with this FEN, belongs
// to, split being where the lines before it left off (start from {0, -1}); -1, split
// unchanged, when the FEN has no ply.
long texel_game_of(GameSplit& split, const char* fen);

// The expected score for white of an evaluation in centipawns at sigmoid scale k.
double texel_sigmoid(double eval, double k);

// Mean squared difference of target and expected score over all positions.
double texel_error(const TexelData& data, const TexelWeights& w, double k);

// The sigmoid scale that fits the targets best under the weights.
double texel_fit_scale(const TexelData& data, const TexelWeights& w);

// Gradient descent (Adam, full batch) on the error for `iterations` steps at the scale
// k, moving only the weights whose flag in `tunable` (by term) is set. `ridge` (by term)
// adds ridge times the square of each of the term's weights to the error: a term seen in
// few positions is held near zero instead of fitting their noise, while one seen in many
// is barely moved. `threads` processors share each pass over the data.
void texel_fit(const TexelData& data, TexelWeights& w, double k, int iterations,
               const std::vector<bool>& tunable, const std::vector<double>& ridge, int threads);
