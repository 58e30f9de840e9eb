// The float network, its training, and its quantisation.
#include "tools/network_training.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "eval/network/accumulator.h"
#include "eval/network/file_format.h"
#include "eval/network/vector.h"

namespace {

constexpr int H = NETWORK_HIDDEN;
constexpr size_t FEATURE_WEIGHT_COUNT = (size_t)NETWORK_INPUTS * H;
// Every weight in one array: first layer, its bias, output weights, output bias.
constexpr size_t OFFSET_BIAS = FEATURE_WEIGHT_COUNT;
constexpr size_t OFFSET_OUTPUT = OFFSET_BIAS + H;
constexpr size_t OFFSET_OUTPUT_BIAS = OFFSET_OUTPUT + 2 * H;
constexpr size_t PARAMETER_COUNT = OFFSET_OUTPUT_BIAS + 1;
// A batch is cut into this many fixed parts, each with its own gradient, summed in order:
// the sum is the same however many threads share the parts.
constexpr int BATCH_PARTS = 32;
// Adam's usual constants.
constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;
// The first layer's random weights: small enough that 32 pieces' sum starts inside the
// activation's range.
constexpr double INITIAL_FEATURE_RANGE = 0.1;
constexpr double INITIAL_OUTPUT_RANGE = 0.05;
// Seconds between progress lines within an epoch.
constexpr double PROGRESS_SECONDS = 20;

constexpr int8_t kind_of_letter(char c) {
    switch (c | 32) {
        case 'p': return 0;
        case 'n': return 1;
        case 'b': return 2;
        case 'r': return 3;
        case 'q': return 4;
        case 'k': return 5;
    }
    return -1;
}

// The input index of piece i of p for a perspective.
inline int input_of(const TrainingPosition& p, int i, int perspective) {
    const int colour = p.piece[i] / 6, kind = p.piece[i] % 6;
    return ((colour == perspective ? 0 : 6) + kind) * 64 +
           (perspective == WHITE ? p.square[i] : p.square[i] ^ 56);
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double uniform(double range) {
        return ((double)(next() >> 11) / (double)(1ull << 53) * 2 - 1) * range;
    }
};

// The first-layer sums of one perspective, and the activations.
void hidden_sums(const FloatNetwork& net, const TrainingPosition& p, int perspective, float* sums) {
    std::memcpy(sums, net.feature_bias.data(), H * sizeof(float));
    for (int i = 0; i < p.count; i++) {
        const float* row = &net.feature_weights[(size_t)input_of(p, i, perspective) * H];
        for (int j = 0; j < H; j++) sums[j] += row[j];
    }
}
inline float activation(float x) {
    const float c = x < 0 ? 0 : x > 1 ? 1 : x;
    return c * c;
}

// The raw output (centipawns / SCALE) from both perspectives' sums.
double raw_output(const FloatNetwork& net, const float* us, const float* them) {
    double total = net.output_bias;
    for (int j = 0; j < H; j++)
        total += activation(us[j]) * net.output_weights[j] +
                 activation(them[j]) * net.output_weights[H + j];
    return total;
}

// One part's forward and backward pass over positions [begin, end), adding its gradient
// into `grad` and returning its summed loss.
double part_gradient(const FloatNetwork& net, const TrainingPosition* data, size_t begin,
                     size_t end, const TrainingSettings& s, float* grad) {
    double loss = 0;
    alignas(32) float sums[2][H], back[H];
    for (size_t n = begin; n < end; n++) {
        const TrainingPosition& p = data[n];
        const int persp[2] = {p.side, p.side ^ 1};
        for (int v = 0; v < 2; v++) hidden_sums(net, p, persp[v], sums[v]);
        const double raw = raw_output(net, sums[0], sums[1]);
        const double predicted = sigmoid(raw * NETWORK_SCALE / s.k);
        const double error = predicted - training_target(p, s);
        loss += error * error;
        const float d_raw = (float)(2 * error * predicted * (1 - predicted) * NETWORK_SCALE / s.k);
        grad[OFFSET_OUTPUT_BIAS] += d_raw;
        for (int v = 0; v < 2; v++) {
            float* out_grad = grad + OFFSET_OUTPUT + v * H;
            const float* out_w = &net.output_weights[v * H];
            for (int j = 0; j < H; j++) {
                const float x = sums[v][j];
                const float c = x < 0 ? 0 : x > 1 ? 1 : x;
                out_grad[j] += d_raw * c * c;
                back[j] = x > 0 && x < 1 ? d_raw * out_w[j] * 2 * c : 0;
            }
            float* bias_grad = grad + OFFSET_BIAS;
            for (int j = 0; j < H; j++) bias_grad[j] += back[j];
            for (int i = 0; i < p.count; i++) {
                float* row = grad + (size_t)input_of(p, i, persp[v]) * H;
                for (int j = 0; j < H; j++) row[j] += back[j];
            }
        }
    }
    return loss;
}

float* parameter(FloatNetwork& net, size_t i) {
    if (i < OFFSET_BIAS) return &net.feature_weights[i];
    if (i < OFFSET_OUTPUT) return &net.feature_bias[i - OFFSET_BIAS];
    if (i < OFFSET_OUTPUT_BIAS) return &net.output_weights[i - OFFSET_OUTPUT];
    return &net.output_bias;
}

// Runs work(t) on `threads` threads, t = 0 .. threads - 1.
template <typename Work>
void on_threads(int threads, const Work& work) {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
}

struct Optimiser {
    std::vector<float> m, v;
    uint64_t step = 0;
};

}  // namespace

bool parse_training_line(const char* line, TrainingPosition& out) {
    TrainingPosition p{};
    int rank = 7, file = 0;
    const char* c = line;
    for (; *c && *c != ' '; c++) {
        if (*c == '/') {
            rank--, file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            const int kind = kind_of_letter(*c);
            if (kind < 0 || file > 7 || rank < 0 || p.count >= 32) return false;
            p.piece[p.count] = (uint8_t)((*c >= 'a' ? BLACK : WHITE) * 6 + kind);
            p.square[p.count++] = (uint8_t)(rank * 8 + file);
            file++;
        }
    }
    if (*c != ' ' || (c[1] != 'w' && c[1] != 'b')) return false;
    p.side = c[1] == 'w' ? WHITE : BLACK;
    const char* bar = std::strchr(c, '|');
    if (!bar) return false;
    double result;
    int score;
    if (std::sscanf(bar, "| %lf | %d", &result, &score) != 2) return false;
    if (result != 0 && result != 0.5 && result != 1) return false;
    if (score < -30000 || score > 30000) return false;
    p.result = (float)(p.side == WHITE ? result : 1 - result);
    p.score = (int16_t)(p.side == WHITE ? score : -score);
    out = p;
    return true;
}

bool read_training_file(const char* path, std::vector<TrainingPosition>& out, size_t& skipped) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    TrainingPosition p;
    while (std::fgets(line, sizeof line, f)) {
        if (parse_training_line(line, p))
            out.push_back(p);
        else
            skipped++;
    }
    std::fclose(f);
    return true;
}

FloatNetwork random_network(uint64_t seed) {
    Random r{seed * 0x9e3779b97f4a7c15ull + 1};
    FloatNetwork net;
    net.feature_weights.resize(FEATURE_WEIGHT_COUNT);
    for (float& w : net.feature_weights) w = (float)r.uniform(INITIAL_FEATURE_RANGE);
    net.feature_bias.assign(H, 0.0f);
    net.output_weights.resize(2 * H);
    for (float& w : net.output_weights) w = (float)r.uniform(INITIAL_OUTPUT_RANGE);
    net.output_bias = 0;
    return net;
}

double float_output(const FloatNetwork& net, const TrainingPosition& p) {
    float sums[2][H];
    hidden_sums(net, p, p.side, sums[0]);
    hidden_sums(net, p, p.side ^ 1, sums[1]);
    return raw_output(net, sums[0], sums[1]) * NETWORK_SCALE;
}

void quantise_network(const FloatNetwork& net, NetworkWeights& out) {
    auto q = [](float w, double scale, int limit) {
        const long v = std::lround(w * scale);
        return (int16_t)(v > limit ? limit : v < -limit ? -limit : v);
    };
    for (size_t i = 0; i < FEATURE_WEIGHT_COUNT; i++)
        out.feature_weights[i / H][i % H] =
            q(net.feature_weights[i], NETWORK_QA, MAX_FEATURE_WEIGHT);
    for (int j = 0; j < H; j++)
        out.feature_bias[j] = q(net.feature_bias[j], NETWORK_QA, MAX_FEATURE_WEIGHT);
    for (int j = 0; j < 2 * H; j++)
        out.output_weights[j / H][j % H] = q(net.output_weights[j], NETWORK_QB, MAX_OUTPUT_WEIGHT);
    const long bias = std::lround(net.output_bias * (double)NETWORK_QA * NETWORK_QB);
    out.output_bias = (int32_t)(bias > MAX_OUTPUT_BIAS    ? MAX_OUTPUT_BIAS
                                : bias < -MAX_OUTPUT_BIAS ? -MAX_OUTPUT_BIAS
                                                          : bias);
}

int engine_output(const TrainingPosition& p) {
    alignas(64) int16_t sums[2][H];
    for (int v = 0; v < 2; v++) {
        const int perspective = v == 0 ? p.side : p.side ^ 1;
        int features[32];
        for (int i = 0; i < p.count; i++) features[i] = input_of(p, i, perspective);
        refresh_sums(sums[v], features, p.count);
    }
    return network_score_of(sums[0], sums[1]);
}

double training_target(const TrainingPosition& p, const TrainingSettings& s) {
    return s.result_weight * p.result + (1 - s.result_weight) * sigmoid(p.score / s.k);
}

double network_loss(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                    const TrainingSettings& s) {
    if (data.empty()) return 0;
    std::vector<double> parts(s.threads, 0.0);
    on_threads(s.threads, [&](int t) {
        const size_t begin = data.size() * t / s.threads, end = data.size() * (t + 1) / s.threads;
        for (size_t n = begin; n < end; n++) {
            const double e =
                sigmoid(float_output(net, data[n]) / s.k) - training_target(data[n], s);
            parts[t] += e * e;
        }
    });
    double total = 0;
    for (double x : parts) total += x;
    return total / data.size();
}

double train_network(FloatNetwork& net, std::vector<TrainingPosition>& train,
                     const std::vector<TrainingPosition>& valid, const TrainingSettings& s) {
    Optimiser opt;
    opt.m.assign(PARAMETER_COUNT, 0.0f);
    opt.v.assign(PARAMETER_COUNT, 0.0f);
    std::vector<float> grads((size_t)BATCH_PARTS * PARAMETER_COUNT);
    Random shuffler{s.seed * 0xbf58476d1ce4e5b9ull + 7};
    double last = 0;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double next_progress = PROGRESS_SECONDS;
    for (int epoch = 1; epoch <= s.epochs; epoch++) {
        const double rate = s.learning_rate * std::pow(s.drop_factor, (epoch - 1) / s.drop_every);
        for (size_t i = train.size(); i > 1; i--)
            std::swap(train[i - 1], train[shuffler.next() % i]);
        double epoch_loss = 0;
        for (size_t b0 = 0; b0 < train.size(); b0 += s.batch) {
            const size_t b1 = b0 + s.batch < train.size() ? b0 + s.batch : train.size();
            std::atomic<int> next_part{0};
            std::vector<double> part_loss(BATCH_PARTS, 0.0);
            on_threads(s.threads, [&](int) {
                for (int part; (part = next_part++) < BATCH_PARTS;) {
                    float* g = &grads[(size_t)part * PARAMETER_COUNT];
                    std::memset(g, 0, PARAMETER_COUNT * sizeof(float));
                    const size_t n = b1 - b0;
                    part_loss[part] = part_gradient(net, train.data(), b0 + n * part / BATCH_PARTS,
                                                    b0 + n * (part + 1) / BATCH_PARTS, s, g);
                }
            });
            for (double x : part_loss) epoch_loss += x;
            opt.step++;
            const double scale = 1.0 / (double)(b1 - b0);
            const double c1 = 1 - std::pow(ADAM_BETA1, (double)opt.step);
            const double c2 = 1 - std::pow(ADAM_BETA2, (double)opt.step);
            on_threads(s.threads, [&](int t) {
                const size_t begin = PARAMETER_COUNT * t / s.threads;
                const size_t end = PARAMETER_COUNT * (t + 1) / s.threads;
                for (size_t i = begin; i < end; i++) {
                    double g = 0;
                    for (int part = 0; part < BATCH_PARTS; part++)
                        g += grads[(size_t)part * PARAMETER_COUNT + i];
                    g *= scale;
                    opt.m[i] = (float)(ADAM_BETA1 * opt.m[i] + (1 - ADAM_BETA1) * g);
                    opt.v[i] = (float)(ADAM_BETA2 * opt.v[i] + (1 - ADAM_BETA2) * g * g);
                    float* w = parameter(net, i);
                    float x = *w - (float)(rate * (opt.m[i] / c1) /
                                           (std::sqrt(opt.v[i] / c2) + ADAM_EPSILON));
                    // The ranges the integer network can hold.
                    const float limit =
                        (float)(i < OFFSET_OUTPUT ? FEATURE_WEIGHT_LIMIT : OUTPUT_WEIGHT_LIMIT);
                    if (i < OFFSET_OUTPUT_BIAS) x = x > limit ? limit : x < -limit ? -limit : x;
                    *w = x;
                }
            });
            if (!s.quiet && seconds() >= next_progress) {
                next_progress = seconds() + PROGRESS_SECONDS;
                std::fprintf(stderr, "  epoch %d: %zu of %zu positions, %.0f s\n", epoch, b1,
                             train.size(), seconds());
            }
        }
        const double valid_loss =
            valid.empty() ? epoch_loss / train.size() : network_loss(net, valid, s);
        last = valid_loss;
        if (!s.quiet)
            std::fprintf(stderr,
                         "epoch %d: rate %.6f, training loss %.6f, validation loss %.6f, %.0f s\n",
                         epoch, rate, epoch_loss / train.size(), valid_loss, seconds());
        if (s.checkpoint && !write_checkpoint(s.checkpoint, net, epoch))
            std::fprintf(stderr, "cannot write the checkpoint %s\n", s.checkpoint);
    }
    return last;
}

namespace {
constexpr char CHECKPOINT_MAGIC[8] = {'Q', 'V', 'N', 'F', 'L', 'O', 'A', 'T'};
}

bool write_checkpoint(const char* path, const FloatNetwork& net, int epoch) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const int32_t e = epoch;
    bool ok = std::fwrite(CHECKPOINT_MAGIC, 1, 8, f) == 8 && std::fwrite(&e, 4, 1, f) == 1;
    FloatNetwork copy = net;
    for (size_t i = 0; ok && i < PARAMETER_COUNT; i++)
        ok = std::fwrite(parameter(copy, i), 4, 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

bool read_checkpoint(const char* path, FloatNetwork& net, int& epoch) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[8];
    int32_t e = 0;
    FloatNetwork read = random_network(0);
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, CHECKPOINT_MAGIC, 8) == 0 &&
              std::fread(&e, 4, 1, f) == 1;
    for (size_t i = 0; ok && i < PARAMETER_COUNT; i++)
        ok = std::fread(parameter(read, i), 4, 1, f) == 1;
    std::fclose(f);
    if (!ok) return false;
    net = read;
    epoch = e;
    return true;
}
