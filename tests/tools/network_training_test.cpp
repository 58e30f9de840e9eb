// The network trainer: it reads self-play lines for the side to move, fits a small
// synthetic target and keeps its best epoch, gives the same network whatever its thread
// count and across a stop and resumption, and its quantised network (run by the engine's
// own code) agrees with the float one within a stated bound.
#include "tools/network_training.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "eval/network/file_format.h"
#include "eval/network/vector.h"

namespace {

// The quantised network may differ from the float one by this much (centipawns) on
// average and at most: the rounding of 16-bit first-layer and 8-bit-range output weights.
constexpr double MEAN_QUANTISATION_BOUND = 6;
constexpr double LARGEST_QUANTISATION_BOUND = 40;

// The settings of the small runs below: quiet, two threads.
TrainingSettings small_run(int epochs, int batch) {
    TrainingSettings s;
    s.epochs = epochs;
    s.batch = batch;
    s.threads = 2;
    s.quiet = true;
    return s;
}

void ExpectSameWeights(const FloatNetwork& a, const FloatNetwork& b) {
    EXPECT_EQ(a.feature_weights, b.feature_weights);
    EXPECT_EQ(a.feature_bias, b.feature_bias);
    EXPECT_EQ(a.output_weights, b.output_weights);
    EXPECT_EQ(a.output_bias, b.output_bias);
}

TEST(NetworkTraining, ReadsLinesForTheSideToMove) {
    struct LineCase {
        const char* line;
        bool read;
        int count, side, score;
        float result;
    };
    const LineCase cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1 | 1 | 900", true, 3, WHITE, 900, 1.0f},
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1 | 1 | 900", true, 3, BLACK, -900, 0.0f},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 | 0.5 | 12", true, 32, WHITE, 12,
         0.5f},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1 | 2 | 900", false, 0, 0, 0, 0},  // no such result
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, 0, 0, 0, 0},            // no labels
        {"4k3/8/8/8/8/8/8/3XK3 w - - 0 1 | 1 | 900", false, 0, 0, 0, 0},  // no such piece
        {"4k3/8/8/8/8/8/8/3QK3 x - - 0 1 | 1 | 900", false, 0, 0, 0, 0},  // no such side
    };
    for (const LineCase& c : cases) {
        TrainingPosition p{};
        ASSERT_EQ(parse_training_line(c.line, p), c.read) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(p.count, c.count) << c.line;
        EXPECT_EQ(p.side, c.side) << c.line;
        EXPECT_EQ(p.score, c.score) << c.line;
        EXPECT_EQ(p.result, c.result) << c.line;
    }
}

// Random positions whose score is their material for the side to move, and a result that
// follows it: a target a network with this shape can learn.
std::vector<TrainingPosition> synthetic(uint64_t seed, int count) {
    const int values[6] = {100, 300, 320, 500, 900, 0};
    uint64_t r = seed;
    auto next = [&] {
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        return r;
    };
    std::vector<TrainingPosition> out;
    for (int n = 0; n < count; n++) {
        TrainingPosition p{};
        uint64_t used = 0;
        p.side = next() % 2;
        const int pieces = 2 + (int)(next() % 14);
        int material = 0;
        for (int i = 0; i < pieces; i++) {
            int square;
            do square = (int)(next() % 64);
            while (used >> square & 1);
            used |= 1ull << square;
            const int colour = i < 2 ? i : (int)(next() % 2);
            const int kind = i < 2 ? 5 : (int)(next() % 5);
            p.piece[p.count] = (uint8_t)(colour * 6 + kind);
            p.square[p.count++] = (uint8_t)square;
            material += colour == p.side ? values[kind] : -values[kind];
        }
        p.score = (int16_t)material;
        p.result = material > 150 ? 1.0f : material < -150 ? 0.0f : 0.5f;
        out.push_back(p);
    }
    return out;
}

TEST(NetworkTraining, FitsASyntheticTargetAndQuantisesWithinTheBound) {
    std::vector<TrainingPosition> train = synthetic(7, 4000);
    const std::vector<TrainingPosition> valid = synthetic(8, 500);
    TrainingSettings s = small_run(12, 256);
    s.learning_rate = 0.003;
    s.drop_every = 8;
    TrainingState state = start_training(random_network(3));
    const double before = network_loss(state.net, valid, s);
    const std::vector<EpochLosses> losses = train_network(state, train, valid, s);
    ASSERT_EQ(losses.size(), 12u);
    // The best epoch's network is kept, and it is the one whose loss is the lowest.
    double lowest = losses[0].validation;
    int lowest_epoch = 1;
    for (const EpochLosses& e : losses)
        if (e.validation < lowest) lowest = e.validation, lowest_epoch = e.epoch;
    EXPECT_EQ(state.best_epoch, lowest_epoch);
    EXPECT_EQ(state.best_loss, network_loss(state.best, valid, s));
    EXPECT_LT(state.best_loss, before * 0.25) << "before " << before << ", after " << lowest;
    const FloatNetwork& net = state.best;

    quantise_network(net, network_weights);
    double total = 0, largest = 0;
    for (const TrainingPosition& p : valid) {
        const double d = std::fabs(float_output(net, p) - engine_output(p));
        total += d;
        if (d > largest) largest = d;
    }
    EXPECT_LT(total / valid.size(), MEAN_QUANTISATION_BOUND);
    EXPECT_LT(largest, LARGEST_QUANTISATION_BOUND);
    use_builtin_network();
}

// A run whose later epochs do worse (the rate raised a hundredfold after two epochs, so
// Adam overshoots) keeps the network of its best epoch, not its last.
TEST(NetworkTraining, KeepsTheBestEpochNotTheLast) {
    const std::vector<TrainingPosition> train = synthetic(7, 2000), valid = synthetic(8, 300);
    TrainingSettings s = small_run(4, 128);
    s.learning_rate = 0.003;
    s.drop_every = 2;
    s.drop_factor = 100;
    TrainingState state = start_training(random_network(3));
    const std::vector<EpochLosses> losses = train_network(state, train, valid, s);
    ASSERT_EQ(losses.size(), 4u);
    ASSERT_GT(losses[3].validation, losses[1].validation);
    EXPECT_LE(state.best_epoch, 2);
    EXPECT_EQ(state.best_loss, losses[state.best_epoch - 1].validation);
    EXPECT_EQ(network_loss(state.best, valid, s), state.best_loss);
    EXPECT_NE(state.best.feature_weights, state.net.feature_weights);
}

TEST(NetworkTraining, TheSameSeedGivesTheSameNetworkOnAnyNumberOfThreads) {
    FloatNetwork nets[2];
    const std::vector<TrainingPosition> train = synthetic(11, 600);
    for (int t = 0; t < 2; t++) {
        TrainingSettings s = small_run(2, 100);
        s.threads = t == 0 ? 1 : 3;
        TrainingState state = start_training(random_network(5));
        train_network(state, train, {}, s);
        nets[t] = state.net;
    }
    ExpectSameWeights(nets[0], nets[1]);
}

// The AVX2 passes over the rows do the same float operations in the same order as the
// plain ones: the same network either way.
TEST(NetworkTraining, TheVectorPathTrainsTheSameNetwork) {
    if (!network_avx2_available()) GTEST_SKIP() << "no AVX2 here";
    const std::vector<TrainingPosition> train = synthetic(17, 600), valid = synthetic(18, 100);
    FloatNetwork nets[2];
    double losses[2];
    for (int plain = 0; plain < 2; plain++) {
        network_avx2_in_use = plain == 0;
        TrainingSettings s = small_run(2, 100);
        TrainingState state = start_training(random_network(5));
        train_network(state, train, valid, s);
        nets[plain] = state.net;
        losses[plain] = network_loss(state.net, valid, s);
    }
    network_avx2_in_use = network_avx2_available();
    ExpectSameWeights(nets[0], nets[1]);
    EXPECT_EQ(losses[0], losses[1]);
}

// A run stopped after an epoch and resumed from its checkpoint ends with the same
// weights, optimiser and best epoch as the run that went straight through.
TEST(NetworkTraining, AResumedRunEndsAsTheUnbrokenOne) {
    const std::vector<TrainingPosition> train = synthetic(13, 600), valid = synthetic(14, 200);
    const std::string path = std::string(::testing::TempDir()) + "quorvane-checkpoint.bin";
    TrainingSettings s = small_run(3, 100);
    s.drop_every = 2;
    TrainingState straight = start_training(random_network(5));
    train_network(straight, train, valid, s);

    TrainingSettings first = s;
    first.epochs = 1;
    first.checkpoint = path.c_str();
    TrainingState broken = start_training(random_network(5));
    train_network(broken, train, valid, first);
    TrainingState resumed = start_training(random_network(1));
    ASSERT_TRUE(read_checkpoint(path.c_str(), resumed));
    EXPECT_EQ(resumed.epoch, 1);
    const std::vector<EpochLosses> losses = train_network(resumed, train, valid, s);
    ASSERT_EQ(losses.size(), 2u);
    EXPECT_EQ(losses[0].epoch, 2);
    EXPECT_EQ(resumed.epoch, 3);
    EXPECT_EQ(resumed.step, straight.step);
    EXPECT_EQ(resumed.best_epoch, straight.best_epoch);
    ExpectSameWeights(resumed.net, straight.net);
    ExpectSameWeights(resumed.best, straight.best);
    EXPECT_EQ(resumed.m, straight.m);
    EXPECT_EQ(resumed.v, straight.v);

    // A damaged checkpoint is refused and the state is left as it was.
    {
        FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_TRUE(f);
        std::fputc(0, f);
        std::fclose(f);
    }
    EXPECT_FALSE(read_checkpoint(path.c_str(), resumed));
    EXPECT_EQ(resumed.epoch, 3);
    std::remove(path.c_str());
}

// A time budget that the first epoch already uses up ends the run after it.
TEST(NetworkTraining, ATimeBudgetEndsTheRunBetweenEpochs) {
    const std::vector<TrainingPosition> train = synthetic(19, 200);
    TrainingSettings s = small_run(5, 100);
    s.seconds = 1e-9;
    TrainingState state = start_training(random_network(5));
    EXPECT_EQ(train_network(state, train, {}, s).size(), 1u);
    EXPECT_EQ(state.epoch, 1);
    EXPECT_EQ(state.best_epoch, 1);
}

// A checkpoint of the first format (magic, epoch, the weights in file order) still reads:
// its weights, its epoch, a fresh optimiser.
TEST(NetworkTraining, AFirstFormatCheckpointReads) {
    const FloatNetwork net = random_network(9);
    const std::string path = std::string(::testing::TempDir()) + "quorvane-checkpoint-1.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    const int32_t epoch = 4;
    std::fwrite("QVNFLOAT", 1, 8, f);
    std::fwrite(&epoch, 4, 1, f);
    for (const std::vector<float>* part :
         {&net.feature_weights, &net.feature_bias, &net.output_weights})
        std::fwrite(part->data(), 4, part->size(), f);
    std::fwrite(&net.output_bias, 4, 1, f);
    std::fclose(f);
    TrainingState read;
    ASSERT_TRUE(read_checkpoint(path.c_str(), read));
    EXPECT_EQ(read.epoch, 4);
    EXPECT_EQ(read.best_epoch, 0);
    EXPECT_EQ(read.step, 0u);
    EXPECT_TRUE(read.m.empty());
    ExpectSameWeights(read.net, net);
    std::remove(path.c_str());
}

}  // namespace
