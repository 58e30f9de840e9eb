// The network's shape and its integer weights. Each side sees the board from its own
// side: 768 inputs (six piece kinds of its own, six of the opponent's, on 64 squares,
// with the board turned round for black), a first layer of HIDDEN neurons whose sums are
// kept move by move (eval/network/accumulator.h), a squared clipped activation, and one
// output over the side to move's neurons followed by the other side's.
#pragma once
#include <cstdint>

#include "board/types.h"

// The sizes. The architecture number names the way the inputs and layers connect; a file
// of another architecture or other sizes is not read.
constexpr uint32_t NETWORK_ARCHITECTURE = 1;  // perspective 768 -> HIDDEN x 2 -> 1, SCReLU
constexpr int NETWORK_INPUTS = 768;
constexpr int NETWORK_HIDDEN = 256;

// The quantisation. A first-layer weight w is stored as round(w * QA) in 16 bits; an
// output weight as round(w * QB); the output bias as round(b * QA * QB). The activation
// clamps a sum to [0, QA] and squares it. An output weight is held to at most 127 in
// magnitude and QA to 181, so that the vector code can multiply an activation by an
// output weight in 16 bits (181 * 127 < 32768), and the sum over all 2 x HIDDEN neurons,
// each at most 181 * 181 * 127, stays within 32 bits: no ordering of the additions
// overflows, and every path gives the same integer. Trained output weights are small
// (a few tenths), so QB is large to keep their precision.
constexpr int NETWORK_QA = 181;
constexpr int NETWORK_QB = 256;
// The largest weight magnitudes the trainer lets the float network take: the first
// layer's keep 32 pieces' sum within 16 bits, the output layer's quantise to at most 127.
constexpr double FEATURE_WEIGHT_LIMIT = 1.98;
constexpr double OUTPUT_WEIGHT_LIMIT = 127.0 / NETWORK_QB;
// The output in centipawns is the network's value times this: the trainer fits
// sigmoid(value * SCALE / K) to the targets with the same SCALE.
constexpr int NETWORK_SCALE = 400;

// The weights as the evaluation reads them. The first layer is stored input by input,
// so that a piece arriving or leaving adds or takes away one contiguous row.
struct NetworkWeights {
    alignas(64) int16_t feature_weights[NETWORK_INPUTS][NETWORK_HIDDEN];
    alignas(64) int16_t feature_bias[NETWORK_HIDDEN];
    // The side to move's neurons first, then the other side's.
    alignas(64) int16_t output_weights[2][NETWORK_HIDDEN];
    int32_t output_bias;
};

// The network in use: the built-in one from start-up until a file replaces it
// (eval/network/file_format.h). Shared by every search and never written while one runs.
extern NetworkWeights network_weights;

// The kinds in input order: pawn, knight, bishop, rook, queen, king; -1 for codes that
// are no piece.
constexpr int input_kind_of(PieceKind k) {
    return k == PAWN     ? 0
           : k == KNIGHT ? 1
           : k == BISHOP ? 2
           : k == ROOK   ? 3
           : k == QUEEN  ? 4
           : k == KING   ? 5
                         : -1;
}

// The input of a piece of kind k and colour `colour` on square q, seen by `perspective`:
// its own pieces first, and the board turned round (rank r seen as rank 7 - r) for black,
// so that both sides' views of mirrored positions are the same.
constexpr int feature_index(Side perspective, Side colour, PieceKind k, Square q) {
    return ((colour == perspective ? 0 : 6) + input_kind_of(k)) * 64 +
           (perspective == WHITE ? q : q ^ 56);
}

// The same piece's input seen by the other side: its own and the opponent's halves
// exchanged, and the board turned round.
constexpr int other_view_feature(int feature) {
    return (feature < 6 * 64 ? feature + 6 * 64 : feature - 6 * 64) ^ 56;
}
