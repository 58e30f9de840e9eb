// The network trainer: it reads self-play lines for the side to move, fits a small
// synthetic target, gives the same network whatever its thread count, and its quantised
// network (run by the engine's own code) agrees with the float one within a stated bound.
#include "tools/network_training.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "eval/network/file_format.h"

namespace {

// The quantised network may differ from the float one by this much (centipawns) on
// average and at most: the rounding of 16-bit first-layer and 8-bit-range output weights.
constexpr double MEAN_QUANTISATION_BOUND = 6;
constexpr double LARGEST_QUANTISATION_BOUND = 40;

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
    TrainingSettings s;
    s.epochs = 12;
    s.batch = 256;
    s.learning_rate = 0.003;
    s.drop_every = 8;
    s.threads = 2;
    s.quiet = true;
    FloatNetwork net = random_network(3);
    const double before = network_loss(net, valid, s);
    const double after = train_network(net, train, valid, s);
    EXPECT_LT(after, before * 0.25) << "before " << before << ", after " << after;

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

TEST(NetworkTraining, TheSameSeedGivesTheSameNetworkOnAnyNumberOfThreads) {
    FloatNetwork nets[2];
    for (int t = 0; t < 2; t++) {
        std::vector<TrainingPosition> train = synthetic(11, 600);
        TrainingSettings s;
        s.epochs = 2;
        s.batch = 100;
        s.threads = t == 0 ? 1 : 3;
        s.quiet = true;
        nets[t] = random_network(5);
        train_network(nets[t], train, {}, s);
    }
    EXPECT_EQ(nets[0].feature_weights, nets[1].feature_weights);
    EXPECT_EQ(nets[0].output_weights, nets[1].output_weights);
    EXPECT_EQ(nets[0].output_bias, nets[1].output_bias);
}

TEST(NetworkTraining, ACheckpointReadsBackTheNetwork) {
    const FloatNetwork net = random_network(9);
    const std::string path = std::string(::testing::TempDir()) + "quorvane-checkpoint.bin";
    ASSERT_TRUE(write_checkpoint(path.c_str(), net, 4));
    FloatNetwork read = random_network(1);
    int epoch = 0;
    ASSERT_TRUE(read_checkpoint(path.c_str(), read, epoch));
    EXPECT_EQ(epoch, 4);
    EXPECT_EQ(read.feature_weights, net.feature_weights);
    EXPECT_EQ(read.output_bias, net.output_bias);
    std::remove(path.c_str());
}

}  // namespace
