// Training the evaluation network (eval/network/architecture.h) in floating point on
// positions with a search score and a game result, and quantising it into the engine's
// integer network. The loss is the squared difference between sigmoid(output * SCALE / K)
// and a blend of the result and sigmoid(score / K), both for the side to move; Adam over
// shuffled batches, the learning rate dropping by a factor every few epochs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eval/network/architecture.h"

// One training position: up to 32 pieces as (colour * 6 + input kind, square), the side
// to move, and for the side to move the search score and the game result (0, 0.5, 1).
struct TrainingPosition {
    uint8_t piece[32];
    uint8_t square[32];
    uint8_t count;
    uint8_t side;
    int16_t score;
    float result;
};

// Reads a "FEN | RESULT | SCORE" line (white-view result and score, as quorvane-selfplay
// writes them) into `out`; false for a line that is not one.
bool parse_training_line(const char* line, TrainingPosition& out);

// Appends every position of a file of such lines; false when the file cannot be read.
// Lines that are not positions are counted in `skipped`.
bool read_training_file(const char* path, std::vector<TrainingPosition>& out, size_t& skipped);

// The float network: the same shape as the integer one.
struct FloatNetwork {
    std::vector<float> feature_weights;  // NETWORK_INPUTS x NETWORK_HIDDEN, input-major
    std::vector<float> feature_bias;     // NETWORK_HIDDEN
    std::vector<float> output_weights;   // 2 x NETWORK_HIDDEN, side to move first
    float output_bias;
};

// A network of small random weights from `seed`.
FloatNetwork random_network(uint64_t seed);

// The float network's output for the side to move of p, in centipawns.
double float_output(const FloatNetwork& net, const TrainingPosition& p);

// The network rounded into the engine's integers (every weight clipped to the range the
// file format accepts first).
void quantise_network(const FloatNetwork& net, NetworkWeights& out);

// The output for p in centipawns of the engine's network in use (network_weights),
// computed by the engine's own code.
int engine_output(const TrainingPosition& p);

struct TrainingSettings {
    int epochs = 20;  // the run's last epoch (a resumed run counts those done)
    int batch = 16384;
    double learning_rate = 0.001;
    int drop_every = 8;           // epochs between learning-rate drops
    double drop_factor = 0.3;     // the rate is multiplied by this at each drop
    double result_weight = 0.25;  // the result's share of the target; the rest is the score's
    double k = 400;               // the sigmoid scale of scores in centipawns
    int threads = 1;
    uint64_t seed = 1;
    double seconds = 0;  // when above 0, no epoch is begun that would, as long as the last
                         // one, end past this many seconds of training
    const char* checkpoint = nullptr;  // written after every epoch when set
    bool quiet = false;                // no progress lines
};

// The target for the side to move of p.
double training_target(const TrainingPosition& p, const TrainingSettings& s);

// Mean loss of the float network over `data`.
double network_loss(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                    const TrainingSettings& s);

// A run after some epochs: all it needs to go on exactly as if it had not stopped, and
// the network of its best epoch so far.
struct TrainingState {
    FloatNetwork net;         // the weights after the last epoch done
    std::vector<float> m, v;  // Adam's moment estimates, one per weight; empty before any step
    uint64_t step = 0;        // Adam's steps taken
    int epoch = 0;            // epochs done
    FloatNetwork best;        // the weights after best_epoch
    int best_epoch = 0;       // the epoch of the lowest validation loss so far; 0: none yet
    double best_loss = 0;     // its validation loss
};

// A fresh run from `net`.
TrainingState start_training(const FloatNetwork& net);

// One epoch's figures.
struct EpochLosses {
    int epoch;
    double rate, training, validation, seconds;  // seconds since this run began
};

// Trains on `train` from epoch state.epoch + 1 to s.epochs (fewer when s.seconds runs
// out), printing the training and validation loss after every epoch (and a progress line
// within long epochs) to standard error, and returns each epoch's losses. state.best keeps
// the network of the epoch with the lowest validation loss (the training loss when `valid`
// is empty). Each epoch shuffles the positions with a generator started from s.seed and
// the epoch's number and nothing else, so equal settings and data give equal networks
// whatever the thread count, and a run resumed from its checkpoint ends as the run that
// never stopped.
std::vector<EpochLosses> train_network(TrainingState& state,
                                       const std::vector<TrainingPosition>& train,
                                       const std::vector<TrainingPosition>& valid,
                                       const TrainingSettings& s);

// Writes and reads a run's whole state (its current and best weights, the optimiser's,
// the epoch); false on a file that cannot be written or read, or is not one. A checkpoint
// of the first format (current weights and epoch only) reads with a fresh optimiser and
// no best epoch.
bool write_checkpoint(const char* path, const TrainingState& state);
bool read_checkpoint(const char* path, TrainingState& state);
