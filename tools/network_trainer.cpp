// quorvane-network-trainer: trains the evaluation network on self-play positions and
// writes the network of its best epoch (the lowest validation loss) as a network file,
// with a record beside it (OUT.txt) of the data, the command, every epoch's losses and
// the epoch kept.
//
// usage: quorvane-network-trainer --train FILE --out NETWORK [--valid FILE]
//            [--epochs N] [--batch N] [--rate X] [--drop-every N] [--drop-factor X]
//            [--result-weight X] [--k X] [--threads N] [--seed N] [--seconds N]
//            [--checkpoint FILE] [--resume FILE]
// --train may be given more than once. Data lines are "FEN | RESULT | SCORE" as
// quorvane-selfplay writes them. --epochs is the run's last epoch: a run resumed from a
// checkpoint goes on from the epoch it had reached, with the same learning rates and
// order of positions, to that one. --seconds stops it early, before an epoch that would
// end past that many seconds of training. With --epochs 0 (or no epoch left) the
// checkpoint's best network, or the random one, is written as it is.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "eval/network/file_format.h"
#include "tools/network_training.h"

namespace {

constexpr int MAX_TRAIN_FILES = 64;
// Positions over which the quantised network is compared with the float one.
constexpr size_t COMPARED_POSITIONS = 100000;

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --train FILE --out NETWORK [--valid FILE] [--epochs N] [--batch N] "
                 "[--rate X] [--drop-every N] [--drop-factor X] [--result-weight X] [--k X] "
                 "[--threads N] [--seed N] [--seconds N] [--checkpoint FILE] [--resume FILE]\n",
                 program);
}

// The largest and mean difference in centipawns between the float network and the
// quantised one in use, over the first positions of `data`.
void compare_quantised(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                       double& largest, double& mean) {
    largest = mean = 0;
    const size_t n = data.size() < COMPARED_POSITIONS ? data.size() : COMPARED_POSITIONS;
    for (size_t i = 0; i < n; i++) {
        const double d = std::fabs(float_output(net, data[i]) - engine_output(data[i]));
        if (d > largest) largest = d;
        mean += d;
    }
    if (n) mean /= n;
}

}  // namespace

int main(int argc, char** argv) {
    const char* train_paths[MAX_TRAIN_FILES];
    int train_count = 0;
    const char *valid_path = nullptr, *out_path = nullptr, *resume = nullptr;
    TrainingSettings s;
    s.threads = (int)std::thread::hardware_concurrency();
    if (s.threads < 1) s.threads = 1;
    for (int i = 1; i < argc; i += 2) {
        const char* name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return usage(argv[0]), 2;
        if (!std::strcmp(name, "--train") && train_count < MAX_TRAIN_FILES)
            train_paths[train_count++] = value;
        else if (!std::strcmp(name, "--valid"))
            valid_path = value;
        else if (!std::strcmp(name, "--out"))
            out_path = value;
        else if (!std::strcmp(name, "--epochs"))
            s.epochs = std::atoi(value);
        else if (!std::strcmp(name, "--batch"))
            s.batch = std::atoi(value);
        else if (!std::strcmp(name, "--rate"))
            s.learning_rate = std::atof(value);
        else if (!std::strcmp(name, "--drop-every"))
            s.drop_every = std::atoi(value);
        else if (!std::strcmp(name, "--drop-factor"))
            s.drop_factor = std::atof(value);
        else if (!std::strcmp(name, "--result-weight"))
            s.result_weight = std::atof(value);
        else if (!std::strcmp(name, "--k"))
            s.k = std::atof(value);
        else if (!std::strcmp(name, "--threads"))
            s.threads = std::atoi(value);
        else if (!std::strcmp(name, "--seed"))
            s.seed = std::strtoull(value, nullptr, 10);
        else if (!std::strcmp(name, "--seconds"))
            s.seconds = std::atof(value);
        else if (!std::strcmp(name, "--checkpoint"))
            s.checkpoint = value;
        else if (!std::strcmp(name, "--resume"))
            resume = value;
        else
            return usage(argv[0]), 2;
    }
    if ((train_count == 0 && s.epochs > 0) || !out_path || s.epochs < 0 || s.batch < 1 ||
        s.threads < 1 || s.drop_every < 1 || s.k <= 0 || s.result_weight < 0 ||
        s.result_weight > 1 || s.seconds < 0)
        return usage(argv[0]), 2;

    const auto start = std::chrono::steady_clock::now();
    std::vector<TrainingPosition> train, valid;
    size_t skipped = 0;
    for (int i = 0; i < train_count; i++) {
        if (!read_training_file(train_paths[i], train, skipped)) {
            std::fprintf(stderr, "cannot read %s\n", train_paths[i]);
            return 1;
        }
    }
    if (valid_path && !read_training_file(valid_path, valid, skipped)) {
        std::fprintf(stderr, "cannot read %s\n", valid_path);
        return 1;
    }
    std::fprintf(stderr, "%zu training and %zu validation positions, %zu lines skipped\n",
                 train.size(), valid.size(), skipped);

    TrainingState state = start_training(random_network(s.seed));
    if (resume && !read_checkpoint(resume, state)) {
        std::fprintf(stderr, "cannot read the checkpoint %s\n", resume);
        return 1;
    }
    const int first_epoch = state.epoch;
    const std::vector<EpochLosses> losses = train_network(state, train, valid, s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const FloatNetwork& net = state.best;
    const double loss =
        state.best_epoch ? state.best_loss : network_loss(net, valid.empty() ? train : valid, s);

    quantise_network(net, network_weights);
    if (!write_network_file(out_path, network_weights)) {
        std::fprintf(stderr, "cannot write %s\n", out_path);
        return 1;
    }
    double largest, mean;
    compare_quantised(net, valid.empty() ? train : valid, largest, mean);
    std::fprintf(
        stderr,
        "wrote %s (epoch %d): loss %.6f, quantised against float: largest %.1f cp, mean %.2f cp, "
        "%.0f s\n",
        out_path, state.best_epoch, loss, largest, mean, seconds);

    const std::string record_path = std::string(out_path) + ".txt";
    FILE* record = std::fopen(record_path.c_str(), "w");
    if (!record) {
        std::fprintf(stderr, "cannot write %s\n", record_path.c_str());
        return 1;
    }
    std::fprintf(record, "command:");
    for (int i = 0; i < argc; i++) std::fprintf(record, " %s", argv[i]);
    std::fprintf(record, "\n");
    for (int i = 0; i < train_count; i++)
        std::fprintf(record, "training data: %s\n", train_paths[i]);
    if (valid_path) std::fprintf(record, "validation data: %s\n", valid_path);
    if (resume) std::fprintf(record, "resumed from: %s (epoch %d)\n", resume, first_epoch);
    std::fprintf(record,
                 "positions: %zu training, %zu validation\n"
                 "epochs %d, batch %d, rate %g dropping by %g every %d epochs, result weight %g, "
                 "k %g, seed %llu, threads %d, seconds %g\n",
                 train.size(), valid.size(), s.epochs, s.batch, s.learning_rate, s.drop_factor,
                 s.drop_every, s.result_weight, s.k, (unsigned long long)s.seed, s.threads,
                 s.seconds);
    for (const EpochLosses& e : losses)
        std::fprintf(record,
                     "epoch %d: rate %.6f, training loss %.6f, validation loss %.6f, %.0f s\n",
                     e.epoch, e.rate, e.training, e.validation, e.seconds);
    std::fprintf(record,
                 "epochs done: %d; kept: epoch %d, %s loss %.6f\n"
                 "quantised against float: largest %.1f cp, mean %.2f cp\n"
                 "seconds: %.0f\n",
                 state.epoch, state.best_epoch, valid.empty() ? "training" : "validation", loss,
                 largest, mean, seconds);
    std::fclose(record);
    return 0;
}
