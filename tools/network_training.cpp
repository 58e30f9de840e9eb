// The float network, its training, and its quantisation.
#include "tools/network_training.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <immintrin.h>

#include "eval/network/accumulator.h"
#include "eval/network/file_format.h"
#include "eval/network/vector.h"

namespace {

// Trains a small two-perspective network in floating point and turns it into the integer weights
// the engine evaluates with. Text lines become TrainingPosition records seen from the side to
// move; each epoch shuffles them, cuts each batch into fixed parts with a gradient apiece, and
// applies one Adam step to their sum. Weights, moments and gradients share one flat numbering, set
// by the offsets below, which parameter() maps onto the separate arrays of FloatNetwork. The
// threads share no locks: each writes only its own parts or its own range of weights, and is
// joined before the next stage. A checkpoint carries the whole TrainingState, so that a stopped
// run can go on.
constexpr int H = NETWORK_HIDDEN;
constexpr size_t FEATURE_WEIGHT_COUNT = (size_t)NETWORK_INPUTS * H;
// Every weight in one array: first layer, its bias, output weights, output bias.
constexpr size_t OFFSET_BIAS = FEATURE_WEIGHT_COUNT;
constexpr size_t OFFSET_OUTPUT = OFFSET_BIAS + H;
// Each hidden neuron has two output weights: the first H belong to the side to move's sums, the
// next H to the opponent's.
constexpr size_t OFFSET_OUTPUT_BIAS = OFFSET_OUTPUT + 2 * H;
// Also the distance between two parts' gradients in `grads`, and the number of floats in each
// block of a checkpoint, so a change of network size makes older checkpoints unreadable.
constexpr size_t PARAMETER_COUNT = OFFSET_OUTPUT_BIAS + 1;
// A batch is cut into this many fixed parts, each with its own gradient, summed in order:
// the sum is the same however many threads share the parts. Thirty parts share out evenly
// among 1, 2, 3, 5, 6, 10 or 15 threads, so that none waits for another's last part.
constexpr int BATCH_PARTS = 30;
// Adam's usual constants.
constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;
// The first layer's random weights: small enough that 32 pieces' sum starts inside the
// activation's range.
constexpr double INITIAL_FEATURE_RANGE = 0.1;
constexpr double INITIAL_OUTPUT_RANGE = 0.05;
// Seconds between progress lines within an epoch.
constexpr double PROGRESS_SECONDS = 20;

// The | 32 folds ASCII capitals onto small letters ('N' is 78, 78 | 32 = 110 = 'n'), so the colour
// must be taken from the letter itself. The order of the kinds is part of the input numbering in
// input_of.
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
    // Own pieces take the first six blocks of 64 and the opponent's the next six; ^ 56 flips the
    // rank, so both sides see the board from their own end. A white knight (kind 1) on g1 (square
    // 6) is input 1 * 64 + 6 = 70 for White and 7 * 64 + 62 = 510 for Black.
    const int colour = p.piece[i] / 6, kind = p.piece[i] % 6;
    return ((colour == perspective ? 0 : 6) + kind) * 64 +
           (perspective == WHITE ? p.square[i] : p.square[i] ^ 56);
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// A xorshift generator: the same starting state gives the same sequence on every machine, which
// the repeatable runs rest on. The state must not be zero, because shifts and xors of zero stay
// zero.
struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double uniform(double range) {
        // The top 53 bits, as many as a double holds exactly, give a number in [0, 1), which is
        // stretched to [-range, range).
        return ((double)(next() >> 11) / (double)(1ull << 53) * 2 - 1) * range;
    }
};

// The passes over whole rows are written once, inlined into a plain and an AVX2 copy of
// each caller (the AVX2 one chosen as the engine chooses its own): the same additions and
// multiplications in the same order, without fused multiply-adds, give the same floats.
#define ROW_CODE inline __attribute__((always_inline))

// to += from, over a row of H: a call of its own, which the compiler vectorises (inlined
// into the loop over pieces, it interleaves the rows instead, one float at a time).
__attribute__((noinline)) void add_row_plain(float* __restrict to, const float* __restrict from) {
    for (int j = 0; j < H; j++) to[j] += from[j];
}
__attribute__((noinline, target("avx2"))) void add_row_avx2(float* __restrict to,
                                                            const float* __restrict from) {
    for (int j = 0; j < H; j++) to[j] += from[j];
}
// AVX2 is a compile-time constant, so each caller's copy keeps just one of the two calls. The true
// copy may run only on a processor that has AVX2.
template <bool AVX2>
ROW_CODE void add_row(float* to, const float* from) {
    if (AVX2)
        add_row_avx2(to, from);
    else
        add_row_plain(to, from);
}

// The output weights' gradient from one perspective's sums (out_grad +=), and what flows
// back to the first layer's (back =), for the output's derivative d_raw.
__attribute__((noinline)) void back_rows_plain(float* __restrict out_grad, float* __restrict back,
                                               const float* __restrict sums,
                                               const float* __restrict out_w, float d_raw) {
    // The activation is the square of the sum clamped to 0 .. 1, so its slope is 2c strictly
    // inside that range and 0 outside. With d_raw 0.1 and output weight 0.04, a sum of 0.5 adds
    // 0.025 to out_grad and sets back to 0.004; a sum of 1.3 adds 0.1 and sets back to 0.
    for (int j = 0; j < H; j++) {
        const float x = sums[j];
        const float c = x < 0 ? 0 : x > 1 ? 1 : x;
        out_grad[j] += d_raw * c * c;
        back[j] = x > 0 && x < 1 ? d_raw * out_w[j] * 2 * c : 0;
    }
}
// The same operations on eight neurons at a time (the compiler leaves the loop above
// scalar for its branches): each min, max and comparison picks as the line above does,
// -0 and all, so the floats are the same.
__attribute__((noinline, target("avx2"))) void back_rows_avx2(float* __restrict out_grad,
                                                              float* __restrict back,
                                                              const float* __restrict sums,
                                                              const float* __restrict out_w,
                                                              float d_raw) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), two = _mm256_set1_ps(2);
    const __m256 d = _mm256_set1_ps(d_raw);
    // Whole groups of eight are loaded and stored, so H must be a multiple of eight or the last
    // group would run past the rows.
    for (int j = 0; j < H; j += 8) {
        const __m256 x = _mm256_loadu_ps(sums + j);
        // min(1, x) is 1 < x ? 1 : x and max(0, y) is 0 > y ? 0 : y.
        const __m256 c = _mm256_max_ps(zero, _mm256_min_ps(one, x));
        // Multiplied in the same order as d_raw * c * c in the plain loop: float products are
        // rounded at each step, so another grouping could change the last bit.
        const __m256 grad = _mm256_mul_ps(_mm256_mul_ps(d, c), c);
        _mm256_storeu_ps(out_grad + j, _mm256_add_ps(_mm256_loadu_ps(out_grad + j), grad));
        const __m256 through =
            _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(d, _mm256_loadu_ps(out_w + j)), two), c);
        // Both comparisons are strict, so a sum of exactly 0 or 1 passes nothing back. The mask is
        // all ones or all zeros per neuron, and the and below turns the masked ones into +0, as
        // the plain loop writes.
        const __m256 inside =
            _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, one, _CMP_LT_OQ));
        _mm256_storeu_ps(back + j, _mm256_and_ps(inside, through));
    }
}
template <bool AVX2>
ROW_CODE void back_rows(float* out_grad, float* back, const float* sums, const float* out_w,
                        float d_raw) {
    if (AVX2)
        back_rows_avx2(out_grad, back, sums, out_w, d_raw);
    else
        back_rows_plain(out_grad, back, sums, out_w, d_raw);
}

// The first-layer sums of one perspective.
template <bool AVX2>
ROW_CODE void hidden_sums(const FloatNetwork& net, const TrainingPosition& p, int perspective,
                          float* sums) {
    // Room for 32 pieces is enough because parse_training_line refuses a position with more.
    int inputs[32];
    for (int i = 0; i < p.count; i++) inputs[i] = input_of(p, i, perspective);
    // The inputs are 0 or 1 and at most 32 of them are set, so the matrix product comes down to
    // the bias plus one row of weights per piece. The copy also wipes what `sums` held from the
    // position before.
    std::memcpy(sums, net.feature_bias.data(), H * sizeof(float));
    for (int i = 0; i < p.count; i++)
        add_row<AVX2>(sums, &net.feature_weights[(size_t)inputs[i] * H]);
}
// For example -0.2 gives 0, 0.5 gives 0.25 and 1.7 gives 1.
ROW_CODE float activation(float x) {
    const float c = x < 0 ? 0 : x > 1 ? 1 : x;
    return c * c;
}

// The raw output (centipawns / SCALE) from both perspectives' sums.
ROW_CODE double raw_output(const FloatNetwork& net, const float* us, const float* them) {
    // `us` must be the side to move's sums: swapping the arguments would pair each row with the
    // other side's output weights.
    double total = net.output_bias;
    for (int j = 0; j < H; j++)
        total += activation(us[j]) * net.output_weights[j] +
                 activation(them[j]) * net.output_weights[H + j];
    return total;
}

// One part's forward and backward pass over positions order[begin .. end), adding its gradient
// into `grad` and returning its summed loss.
template <bool AVX2>
ROW_CODE double part_gradient_rows(const FloatNetwork& net, const TrainingPosition* data,
                                   const uint32_t* order, size_t begin, size_t end,
                                   const TrainingSettings& s, float* grad) {
    // Loss and gradient are plain sums here; the division by the batch size is left to the Adam
    // step and the one by the number of positions to train_network, so that parts of unequal size
    // count rightly.
    double loss = 0;
    alignas(32) float sums[2][H], back[H];
    for (size_t n = begin; n < end; n++) {
        const TrainingPosition& p = data[order[n]];
        // The side to move comes first, in the order raw_output and the output weights expect. The
        // ^ 1 relies on the two colours differing only in their lowest bit.
        const int persp[2] = {p.side, p.side ^ 1};
        for (int v = 0; v < 2; v++) hidden_sums<AVX2>(net, p, persp[v], sums[v]);
        const double raw = raw_output(net, sums[0], sums[1]);
        // raw * NETWORK_SCALE is the score in centipawns, and s.k is the number of centipawns that
        // makes one unit of the sigmoid's argument, the same as in training_target.
        const double predicted = sigmoid(raw * NETWORK_SCALE / s.k);
        const double error = predicted - training_target(p, s);
        loss += error * error;
        // The chain rule from the squared error back to the raw output: 2 * error for the square,
        // p(1 - p) for the sigmoid and SCALE / k for its argument. A prediction of 0.6 against a
        // target of 0.5 gives 2 * 0.1 * 0.24 = 0.048 times SCALE / k.
        const float d_raw = (float)(2 * error * predicted * (1 - predicted) * NETWORK_SCALE / s.k);
        grad[OFFSET_OUTPUT_BIAS] += d_raw;
        for (int v = 0; v < 2; v++) {
            // `back` is overwritten for each perspective, so it has to be added to the bias and
            // the piece rows below before the next turn of the loop.
            back_rows<AVX2>(grad + OFFSET_OUTPUT + v * H, back, sums[v], &net.output_weights[v * H],
                            d_raw);
            add_row<AVX2>(grad + OFFSET_BIAS, back);
            int inputs[32];
            for (int i = 0; i < p.count; i++) inputs[i] = input_of(p, i, persp[v]);
            // A set input is 1, so the row of each piece on the board gets `back` unchanged, just
            // as the bias does; rows of absent pieces get no gradient from this position.
            for (int i = 0; i < p.count; i++) add_row<AVX2>(grad + (size_t)inputs[i] * H, back);
        }
    }
    return loss;
}

double part_gradient_plain(const FloatNetwork& net, const TrainingPosition* data,
                           const uint32_t* order, size_t begin, size_t end,
                           const TrainingSettings& s, float* grad) {
    return part_gradient_rows<false>(net, data, order, begin, end, s, grad);
}
__attribute__((target("avx2"))) double part_gradient_avx2(const FloatNetwork& net,
                                                          const TrainingPosition* data,
                                                          const uint32_t* order, size_t begin,
                                                          size_t end, const TrainingSettings& s,
                                                          float* grad) {
    return part_gradient_rows<true>(net, data, order, begin, end, s, grad);
}
// Chosen at run time, so the AVX2 code is entered only when the engine has it in use.
double part_gradient(const FloatNetwork& net, const TrainingPosition* data, const uint32_t* order,
                     size_t begin, size_t end, const TrainingSettings& s, float* grad) {
    return network_avx2_in_use ? part_gradient_avx2(net, data, order, begin, end, s, grad)
                               : part_gradient_plain(net, data, order, begin, end, s, grad);
}

template <bool AVX2>
ROW_CODE double float_output_rows(const FloatNetwork& net, const TrainingPosition& p) {
    // The score is in centipawns from the side to move's point of view, as the training positions'
    // own scores are.
    float sums[2][H];
    hidden_sums<AVX2>(net, p, p.side, sums[0]);
    hidden_sums<AVX2>(net, p, p.side ^ 1, sums[1]);
    return raw_output(net, sums[0], sums[1]) * NETWORK_SCALE;
}
double float_output_plain(const FloatNetwork& net, const TrainingPosition& p) {
    return float_output_rows<false>(net, p);
}
__attribute__((target("avx2"))) double float_output_avx2(const FloatNetwork& net,
                                                         const TrainingPosition& p) {
    return float_output_rows<true>(net, p);
}

// Pointers from here may be advanced only within one of the arrays, since the arrays are not
// adjacent in memory; adam_update therefore stops at each boundary. This order is also the order
// of the weights in a checkpoint.
float* parameter(FloatNetwork& net, size_t i) {
    if (i < OFFSET_BIAS) return &net.feature_weights[i];
    if (i < OFFSET_OUTPUT) return &net.feature_bias[i - OFFSET_BIAS];
    if (i < OFFSET_OUTPUT_BIAS) return &net.output_weights[i - OFFSET_OUTPUT];
    return &net.output_bias;
}

// Runs work(t) on `threads` threads, t = 0 .. threads - 1.
template <typename Work>
void on_threads(int threads, const Work& work) {
    // The calling thread does share 0 itself, so one thread starts no other. Everything is joined
    // before the return, which lets callers pass lambdas that hold references to their locals.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Reads the board, the side to move and the two fields after the first bar; the FEN fields in
// between are passed over. `out` is written only when the whole line is accepted.
bool parse_training_line(const char* line, TrainingPosition& out) {
    TrainingPosition p{};
    // A FEN lists the board from a8, so the rank starts at 7 and counts down, and squares come out
    // as a1 = 0 .. h8 = 63.
    int rank = 7, file = 0;
    const char* c = line;
    for (; *c && *c != ' '; c++) {
        if (*c == '/') {
            rank--, file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            const int kind = kind_of_letter(*c);
            // Checked before the piece is stored, so neither the 32 entries nor the square's range
            // can be overrun by a malformed board.
            if (kind < 0 || file > 7 || rank < 0 || p.count >= 32) return false;
            p.piece[p.count] = (uint8_t)((*c >= 'a' ? BLACK : WHITE) * 6 + kind);
            p.square[p.count++] = (uint8_t)(rank * 8 + file);
            file++;
        }
    }
    // The loop also ends at the end of the string; testing for the space first keeps c[1] from
    // being read past it.
    if (*c != ' ' || (c[1] != 'w' && c[1] != 'b')) return false;
    p.side = c[1] == 'w' ? WHITE : BLACK;
    const char* bar = std::strchr(c, '|');
    if (!bar) return false;
    double result;
    int score;
    if (std::sscanf(bar, "| %lf | %d", &result, &score) != 2) return false;
    if (result != 0 && result != 0.5 && result != 1) return false;
    // The bound keeps the score, and its negative for Black, within the int16_t it is stored in.
    if (score < -30000 || score > 30000) return false;
    // The file gives both values from White's side; they are turned to the side to move's. With
    // Black to move, a result of 1 and a score of 35 become 0 and -35.
    p.result = (float)(p.side == WHITE ? result : 1 - result);
    p.score = (int16_t)(p.side == WHITE ? score : -score);
    out = p;
    return true;
}

// Appends to `out` and adds to `skipped` without clearing either, so several files can be gathered
// by repeated calls. A bad line is counted, not an error; false means that the file could not be
// opened.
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
    // The + 1 makes seed 0 start from state 1 instead of zero, which the generator could never
    // leave.
    Random r{seed * 0x9e3779b97f4a7c15ull + 1};
    FloatNetwork net;
    net.feature_weights.resize(FEATURE_WEIGHT_COUNT);
    // The weights must differ from one neuron to the next: equal neurons would receive equal
    // gradients and stay copies of each other. The biases can start at zero for that reason. The
    // order of the draws is part of what a seed means.
    for (float& w : net.feature_weights) w = (float)r.uniform(INITIAL_FEATURE_RANGE);
    net.feature_bias.assign(H, 0.0f);
    net.output_weights.resize(2 * H);
    for (float& w : net.output_weights) w = (float)r.uniform(INITIAL_OUTPUT_RANGE);
    net.output_bias = 0;
    return net;
}

double float_output(const FloatNetwork& net, const TrainingPosition& p) {
    return network_avx2_in_use ? float_output_avx2(net, p) : float_output_plain(net, p);
}

void quantise_network(const FloatNetwork& net, NetworkWeights& out) {
    // Rounds to the nearest integer and clamps while the value is still a long, so a weight out of
    // range ends at the limit instead of wrapping round in the int16_t.
    auto q = [](float w, double scale, int limit) {
        const long v = std::lround(w * scale);
        return (int16_t)(v > limit ? limit : v < -limit ? -limit : v);
    };
    // The flat array holds H weights per input, so weight i belongs to input i / H and neuron i %
    // H.
    for (size_t i = 0; i < FEATURE_WEIGHT_COUNT; i++)
        out.feature_weights[i / H][i % H] =
            q(net.feature_weights[i], NETWORK_QA, MAX_FEATURE_WEIGHT);
    for (int j = 0; j < H; j++)
        out.feature_bias[j] = q(net.feature_bias[j], NETWORK_QA, MAX_FEATURE_WEIGHT);
    for (int j = 0; j < 2 * H; j++)
        out.output_weights[j / H][j % H] = q(net.output_weights[j], NETWORK_QB, MAX_OUTPUT_WEIGHT);
    // The bias carries both scales at once, QA and QB, and is multiplied out in double because a
    // float has too few digits for a large product.
    const long bias = std::lround(net.output_bias * (double)NETWORK_QA * NETWORK_QB);
    out.output_bias = (int32_t)(bias > MAX_OUTPUT_BIAS    ? MAX_OUTPUT_BIAS
                                : bias < -MAX_OUTPUT_BIAS ? -MAX_OUTPUT_BIAS
                                                          : bias);
}

// Takes no network: the score comes from the weights the engine has in use, so a network must be
// quantised into those before its output is compared. The inputs are numbered by input_of as in
// training, and the sums are built afresh for each position.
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

// A blend of the game's result and the searched score, both as winning chances of the side to
// move. With result weight 0.25, a won game scored 0 gives 0.25 * 1 + 0.75 * 0.5 = 0.625.
double training_target(const TrainingPosition& p, const TrainingSettings& s) {
    return s.result_weight * p.result + (1 - s.result_weight) * sigmoid(p.score / s.k);
}

double network_loss(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                    const TrainingSettings& s) {
    if (data.empty()) return 0;
    // One slot per thread, so no lock is needed. The grouping of the sum follows the number of
    // threads, and the loss may differ in its last digits when that changes.
    std::vector<double> parts(s.threads, 0.0);
    on_threads(s.threads, [&](int t) {
        // Neighbouring shares meet exactly, with no position lost or counted twice: 10 positions
        // on 4 threads are cut at 0, 2, 5, 7 and 10.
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

// The moments stay empty here and are sized by train_network. `best` is a copy of the starting
// network, so there is one to write even if no epoch is run.
TrainingState start_training(const FloatNetwork& net) {
    TrainingState state;
    state.net = state.best = net;
    return state;
}

namespace {

// The positions of one epoch in the order it visits them, shuffled by a generator started
// from `seed` and `epoch` and nothing else: a resumed run visits them as the unbroken run
// would.
void epoch_order(std::vector<uint32_t>& order, uint64_t seed, int epoch) {
    // Starts again from the plain order each time; shuffling the previous epoch's order further
    // would make the result depend on where the run began.
    for (size_t i = 0; i < order.size(); i++) order[i] = (uint32_t)i;
    Random shuffler{(seed * 0xbf58476d1ce4e5b9ull + 7) ^ ((uint64_t)epoch * 0x94d049bb133111ebull)};
    // A Fisher-Yates shuffle from the end: place i - 1 gets one of the first i entries and is then
    // left alone. Fewer than two positions need no draw.
    for (size_t i = order.size(); i > 1; i--) std::swap(order[i - 1], order[shuffler.next() % i]);
}

// One Adam step over the weights [begin, end) from the parts' summed gradients.
// Adam's step over `count` weights w (with their moments m and v, and their gradients in
// each part at grads + part * PARAMETER_COUNT), each held within +-limit.
void adam_run(float* __restrict w, float* __restrict m, float* __restrict v,
              const float* __restrict grads, size_t count, double scale, double rate, double c1,
              double c2, float limit) {
    // Working in chunks lets the parts be summed in a small buffer on the stack instead of a
    // second array as large as the network.
    constexpr size_t CHUNK = 256;
    double g[CHUNK];
    for (size_t i0 = 0; i0 < count; i0 += CHUNK) {
        const size_t n = count - i0 < CHUNK ? count - i0 : CHUNK;
        for (size_t i = 0; i < n; i++) g[i] = 0;
        // The parts are added in double and by their number, not in the order the threads finished
        // them, so the step is the same for any number of threads.
        for (int part = 0; part < BATCH_PARTS; part++) {
            const float* from = grads + (size_t)part * PARAMETER_COUNT + i0;
            for (size_t i = 0; i < n; i++) g[i] += from[i];
        }
        for (size_t i = 0; i < n; i++) {
            // `scale` is one over the batch's size, which makes this the mean gradient.
            const double gi = g[i] * scale;
            const float mi = (float)(ADAM_BETA1 * m[i0 + i] + (1 - ADAM_BETA1) * gi);
            const float vi = (float)(ADAM_BETA2 * v[i0 + i] + (1 - ADAM_BETA2) * gi * gi);
            m[i0 + i] = mi;
            v[i0 + i] = vi;
            // c1 and c2 make up for moments that started at zero. At step 1, c1 is 0.1 and m is
            // 0.1 times the gradient, so m / c1 is the gradient itself, v / c2 its square, and the
            // weight moves by about `rate` whatever the gradient's size.
            const float x =
                w[i0 + i] - (float)(rate * (mi / c1) / (std::sqrt(vi / c2) + ADAM_EPSILON));
            // Held in range at every step, so training adapts to the limit instead of having
            // weights cut off only when they are quantised.
            const float high = x > limit ? limit : x;
            w[i0 + i] = high < -limit ? -limit : high;
        }
    }
}

// One Adam step over the weights [begin, end) from the parts' summed gradients, a run of
// weights of one array at a time.
void adam_update(TrainingState& state, const float* grads, size_t begin, size_t end, double scale,
                 double rate) {
    // state.step must already be 1 or more: at step 0 both corrections would be zero and the step
    // would divide by them.
    const double c1 = 1 - std::pow(ADAM_BETA1, (double)state.step);
    const double c2 = 1 - std::pow(ADAM_BETA2, (double)state.step);
    // Where each array starts, and the range the integer network can hold (the output
    // bias is not held: it is 32 bits).
    const size_t starts[5] = {0, OFFSET_BIAS, OFFSET_OUTPUT, OFFSET_OUTPUT_BIAS, PARAMETER_COUNT};
    const float limits[4] = {(float)FEATURE_WEIGHT_LIMIT, (float)FEATURE_WEIGHT_LIMIT,
                             (float)OUTPUT_WEIGHT_LIMIT, INFINITY};
    // A thread's share may begin in one array and end in another, so it is cut where they meet,
    // and each piece gets its own array's limit.
    for (int a = 0; a < 4; a++) {
        const size_t from = begin > starts[a] ? begin : starts[a];
        const size_t to = end < starts[a + 1] ? end : starts[a + 1];
        if (from >= to) continue;
        adam_run(parameter(state.net, from), &state.m[from], &state.v[from], grads + from,
                 to - from, scale, rate, c1, c2, limits[a]);
    }
}

// One epoch over the positions in `order`; returns the summed loss.
double train_epoch(TrainingState& state, const std::vector<TrainingPosition>& train,
                   const std::vector<uint32_t>& order, double rate, const TrainingSettings& s,
                   std::vector<float>& grads, double started) {
    auto seconds = [&] { return now_seconds() - started; };
    double next_progress = seconds() + PROGRESS_SECONDS;
    double epoch_loss = 0;
    // The last batch may be smaller than the others. With no positions the loop does not run and
    // the loss is 0.
    for (size_t b0 = 0; b0 < order.size(); b0 += s.batch) {
        const size_t b1 = b0 + s.batch < order.size() ? b0 + s.batch : order.size();
        std::atomic<int> next_part{0};
        double part_loss[BATCH_PARTS] = {};
        on_threads(s.threads, [&](int) {
            // Each thread takes the next unclaimed part until all are gone, so a slow thread holds
            // up one part at most. Which thread takes a part does not matter, since its gradient
            // and loss have places of their own.
            for (int part; (part = next_part++) < BATCH_PARTS;) {
                float* g = &grads[(size_t)part * PARAMETER_COUNT];
                // The buffer still holds the last batch's gradient, and part_gradient only adds to
                // it.
                std::memset(g, 0, PARAMETER_COUNT * sizeof(float));
                const size_t n = b1 - b0;
                // A batch of 100 is cut at 0, 3, 6, 10 and so on up to 100. With fewer than
                // BATCH_PARTS positions some parts are empty and add a zero gradient.
                part_loss[part] = part_gradient(state.net, train.data(), order.data(),
                                                b0 + n * part / BATCH_PARTS,
                                                b0 + n * (part + 1) / BATCH_PARTS, s, g);
            }
        });
        for (double x : part_loss) epoch_loss += x;
        // Raised once per batch, after the gradients are done and before the threads below read it
        // for their corrections.
        state.step++;
        // The weights change only here, when no thread is reading them for a gradient any more;
        // the shares are disjoint ranges of the flat numbering.
        on_threads(s.threads, [&](int t) {
            adam_update(state, grads.data(), PARAMETER_COUNT * t / s.threads,
                        PARAMETER_COUNT * (t + 1) / s.threads, 1.0 / (double)(b1 - b0), rate);
        });
        if (!s.quiet && seconds() >= next_progress) {
            next_progress = seconds() + PROGRESS_SECONDS;
            std::fprintf(stderr, "  epoch %d: %zu of %zu positions, %.0f s\n", state.epoch + 1, b1,
                         order.size(), seconds());
        }
    }
    return epoch_loss;
}

}  // namespace

std::vector<EpochLosses> train_network(TrainingState& state,
                                       const std::vector<TrainingPosition>& train,
                                       const std::vector<TrainingPosition>& valid,
                                       const TrainingSettings& s) {
    // True for a new run and after a checkpoint of the first format, neither of which has moments;
    // a full checkpoint's are kept.
    if (state.m.size() != PARAMETER_COUNT) {
        state.m.assign(PARAMETER_COUNT, 0.0f);
        state.v.assign(PARAMETER_COUNT, 0.0f);
    }
    // Each part has a whole network's worth of floats, 4 * 30 = 120 bytes for every weight,
    // allocated once for all epochs.
    std::vector<float> grads((size_t)BATCH_PARTS * PARAMETER_COUNT);
    std::vector<uint32_t> order(train.size());
    std::vector<EpochLosses> losses;
    const double started = now_seconds();
    double last_epoch_seconds = 0;
    while (state.epoch < s.epochs) {
        const double begun = now_seconds() - started;
        // Takes the coming epoch to last as long as the one before. This call's first epoch is
        // always run, as there is nothing yet to judge by.
        if (s.seconds > 0 && !losses.empty() && begun + last_epoch_seconds > s.seconds) break;
        const int epoch = state.epoch + 1;
        // The division is between integers, so the rate falls in steps: with drop_every 10, epochs
        // 1 to 10 use the full rate and 11 to 20 the rate times drop_factor. It depends on the
        // epoch's number alone, so a resumed run gets the same rates.
        const double rate = s.learning_rate * std::pow(s.drop_factor, (epoch - 1) / s.drop_every);
        epoch_order(order, s.seed, epoch);
        // This loss is gathered while the weights are changing, each batch being measured before
        // its own step, so it is not the loss of the network the epoch ends with.
        const double training = train_epoch(state, train, order, rate, s, grads, started) /
                                (double)(train.empty() ? 1 : train.size());
        const double validation = valid.empty() ? training : network_loss(state.net, valid, s);
        state.epoch = epoch;
        // best_epoch 0 means that no epoch has been kept, so the first one is taken whatever its
        // loss. On a tie the earlier epoch stays.
        if (state.best_epoch == 0 || validation < state.best_loss) {
            state.best = state.net;
            state.best_epoch = epoch;
            state.best_loss = validation;
        }
        const double seconds = now_seconds() - started;
        last_epoch_seconds = seconds - begun;
        losses.push_back({epoch, rate, training, validation, seconds});
        if (!s.quiet)
            std::fprintf(
                stderr, "epoch %d: rate %.6f, training loss %.6f, validation loss %.6f%s, %.0f s\n",
                epoch, rate, training, validation, state.best_epoch == epoch ? " (best)" : "",
                seconds);
        // Written after the epoch and the best network are updated, so the file resumes at the
        // next epoch. A failure is reported and training goes on.
        if (s.checkpoint && !write_checkpoint(s.checkpoint, state))
            std::fprintf(stderr, "cannot write the checkpoint %s\n", s.checkpoint);
    }
    return losses;
}

namespace {
// The first checkpoint format held the current weights and the epoch; the second holds
// the run's whole state.
constexpr char CHECKPOINT_MAGIC_1[8] = {'Q', 'V', 'N', 'F', 'L', 'O', 'A', 'T'};
constexpr char CHECKPOINT_MAGIC_2[8] = {'Q', 'V', 'N', 'F', 'L', 'O', 'T', '2'};

bool write_weights(FILE* f, const FloatNetwork& net) {
    // parameter() needs a network it may change, hence the copy. The floats are written as raw
    // bytes, in the machine's own byte order.
    FloatNetwork copy = net;
    for (size_t i = 0; i < PARAMETER_COUNT; i++)
        if (std::fwrite(parameter(copy, i), 4, 1, f) != 1) return false;
    return true;
}
bool read_weights(FILE* f, FloatNetwork& net) {
    for (size_t i = 0; i < PARAMETER_COUNT; i++)
        if (std::fread(parameter(net, i), 4, 1, f) != 1) return false;
    return true;
}
bool write_floats(FILE* f, const std::vector<float>& x) {
    return std::fwrite(x.data(), 4, x.size(), f) == x.size();
}
bool read_floats(FILE* f, std::vector<float>& x) {
    x.resize(PARAMETER_COUNT);
    return std::fread(x.data(), 4, x.size(), f) == x.size();
}
}  // namespace

bool write_checkpoint(const char* path, const TrainingState& state) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::vector<float> m = state.m, v = state.v;
    // A state that has not been trained has empty moments; filling them with zeros keeps the
    // file's size fixed, which read_checkpoint relies on.
    m.resize(PARAMETER_COUNT, 0.0f);
    v.resize(PARAMETER_COUNT, 0.0f);
    const int32_t epochs[2] = {state.epoch, state.best_epoch};
    const bool ok = std::fwrite(CHECKPOINT_MAGIC_2, 1, 8, f) == 8 &&
                    std::fwrite(epochs, 4, 2, f) == 2 && std::fwrite(&state.step, 8, 1, f) == 1 &&
                    std::fwrite(&state.best_loss, 8, 1, f) == 1 && write_weights(f, state.net) &&
                    write_floats(f, m) && write_floats(f, v) && write_weights(f, state.best);
    // The file is closed first, so it is closed even after a failed write, and an error that shows
    // only when the buffer is flushed counts as a failure too.
    return std::fclose(f) == 0 && ok;
}

bool read_checkpoint(const char* path, TrainingState& state) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[8];
    int32_t epochs[2] = {0, 0};
    // Everything is read into a state of its own, so a failed read leaves the caller's untouched.
    // The random network only supplies arrays of the right size for read_weights to fill.
    TrainingState read = start_training(random_network(0));
    bool ok = std::fread(magic, 1, 8, f) == 8;
    const bool second = ok && std::memcmp(magic, CHECKPOINT_MAGIC_2, 8) == 0;
    ok = ok && (second || std::memcmp(magic, CHECKPOINT_MAGIC_1, 8) == 0);
    if (second)
        ok = ok && std::fread(epochs, 4, 2, f) == 2 && std::fread(&read.step, 8, 1, f) == 1 &&
             std::fread(&read.best_loss, 8, 1, f) == 1 && read_weights(f, read.net) &&
             read_floats(f, read.m) && read_floats(f, read.v) && read_weights(f, read.best);
    else
        ok = ok && std::fread(epochs, 4, 1, f) == 1 && read_weights(f, read.net);
    // The file must end exactly here, which turns away one written for a larger network; a shorter
    // one has already failed in the reads. The kept epoch cannot be later than the last one done.
    ok = ok && std::fgetc(f) == EOF && epochs[0] >= 0 && epochs[1] >= 0 && epochs[1] <= epochs[0];
    std::fclose(f);
    if (!ok) return false;
    // The first format has no best network or moments: the current weights stand in as the best,
    // and the empty moments make train_network start them at zero. epochs[1] is still 0, so the
    // next epoch trained is kept whatever its loss.
    if (!second) {
        read.best = read.net;
        read.m.clear();
        read.v.clear();
    }
    read.epoch = epochs[0];
    read.best_epoch = epochs[1];
    state = read;
    return true;
}
