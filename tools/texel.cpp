// Texel tuning over traced positions; see tools/texel.h.
#include "tools/texel.h"

#include <cmath>
#include <cstdlib>
#include <thread>

#include "board/types.h"

namespace {

// The golden-section search for the sigmoid scale stays within this range and stops
// when it is this narrow.
constexpr double SCALE_LOW = 0.05;
constexpr double SCALE_HIGH = 5.0;
// The width starts at 4.95 and shrinks to about 0.618 of itself each round, so the search ends
// after 23 rounds, each costing one pass over the data.
constexpr double SCALE_PRECISION = 1e-4;
// Adam's step size in centipawns and its moment decay rates; the step shrinks over the
// run so the last iterations settle instead of jittering.
constexpr double STEP = 1.0;
constexpr double FINAL_STEP_PART = 0.1;
constexpr double BETA1 = 0.9;
constexpr double BETA2 = 0.999;
constexpr double EPSILON = 1e-8;

// The derivative of the evaluation by the middle-game and end-game weight of a count of
// one: each phase's share, scaled.
inline void phase_shares(const TexelPosition& p, double& mg, double& eg) {
    // The end-game scale multiplies both shares, so a position at half of PHASE_MAX with half of
    // SCALE_FULL gives 0.25 to each phase.
    const double scale = p.scale / (double)SCALE_FULL;
    mg = p.phase / (double)PHASE_MAX * scale;
    eg = (PHASE_MAX - p.phase) / (double)PHASE_MAX * scale;
}

// Adds the gradient of the summed squared error over positions [begin, end) to g.
void gradient_part(const TexelData& data, const TexelWeights& w, double k, size_t begin, size_t end,
                   std::vector<double>& g) {
    // The constant factor of the sigmoid's slope: the derivative of s by the evaluation is s * (1
    // - s) * c.
    const double c = k * std::log(10.0) / 400.0;
    for (size_t i = begin; i < end; i++) {
        const TexelPosition& p = data.positions[i];
        const double s = texel_sigmoid(texel_evaluate(data, i, w), k);
        // Chain rule for one squared error. With s = 0.5 and a target of 1 this is -0.25 * c, and
        // the negative sign makes the descent raise weights with positive counts.
        const double d = 2.0 * (s - p.target) * s * (1.0 - s) * c;
        double mg, eg;
        phase_shares(p, mg, eg);
        for (uint32_t j = p.first; j < p.first + p.count; j++) {
            const TexelCount& t = data.counts[j];
            g[2 * t.term] += d * mg * t.count;
            g[2 * t.term + 1] += d * eg * t.count;
        }
    }
}

}  // namespace

TexelWeights texel_current_weights() {
    TexelWeights w(2 * TUNED_TERM_COUNT);
    for (int i = 0; i < TUNED_TERM_COUNT; i++) {
        w[2 * i] = tuned_weights[i].mg;
        w[2 * i + 1] = tuned_weights[i].eg;
    }
    return w;
}

void texel_store_weights(const TexelWeights& w) {
    for (int i = 0; i < TUNED_TERM_COUNT; i++)
        tuned_weights[i] = {(int32_t)std::lround(w[2 * i]), (int32_t)std::lround(w[2 * i + 1])};
}

// Traces the global board, so the caller must have set up the position first.
void texel_add_board(TexelData& data, double target) {
    TunedTrace trace;
    evaluate_tuned_traced(trace);
    TexelPosition p;
    p.target = (float)target;
    p.phase = (uint8_t)trace.phase;
    p.scale = (uint8_t)trace.scale;
    // Must be taken before the counts are appended: the number stored below is the growth since
    // this point.
    p.first = (uint32_t)data.counts.size();
    for (int i = 0; i < TUNED_TERM_COUNT; i++)
        if (trace.count[i]) data.counts.push_back({(int16_t)i, trace.count[i]});
    p.count = (uint16_t)(data.counts.size() - p.first);
    data.positions.push_back(p);
}

double texel_evaluate(const TexelData& data, size_t i, const TexelWeights& w) {
    const TexelPosition& p = data.positions[i];
    double mg = 0, eg = 0;
    for (uint32_t j = p.first; j < p.first + p.count; j++) {
        const TexelCount& t = data.counts[j];
        mg += w[2 * t.term] * t.count;
        eg += w[2 * t.term + 1] * t.count;
    }
    double mg_share, eg_share;
    phase_shares(p, mg_share, eg_share);
    return mg * mg_share + eg * eg_share;
}

// Walks the blank-separated fields: the second gives the side, the sixth the move number. Black to
// move at move 3 gives 2 * 2 + 1 = 5. A missing sixth field leaves the number below 1 and yields
// -1.
long texel_game_ply(const char* fen) {
    const char* field = fen;
    long side_black = -1, full_move = -1;
    for (int i = 0; i < 6 && *field; i++) {
        while (*field == ' ') field++;
        if (i == 1) side_black = *field == 'b';
        if (i == 5) full_move = std::strtol(field, nullptr, 10);
        while (*field && *field != ' ') field++;
    }
    return side_black < 0 || full_move < 1 ? -1 : 2 * (full_move - 1) + side_black;
}

long texel_game_of(GameSplit& split, const char* fen) {
    const long ply = texel_game_ply(fen);
    if (ply < 0) return -1;
    // The test for zero games counts the very first line, whose ply is above the initial -1. Plies
    // 20, 23, 19 belong to games 1, 1, 2.
    if (ply <= split.last_ply || split.games == 0) split.games++;
    split.last_ply = ply;
    return split.games;
}

double texel_sigmoid(double eval, double k) {
    // An evaluation of 0 gives 0.5; 400 at k = 1 gives 1 / 1.1, about 0.91.
    return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0));
}

double texel_error(const TexelData& data, const TexelWeights& w, double k) {
    double sum = 0;
    for (size_t i = 0; i < data.positions.size(); i++) {
        const double d = data.positions[i].target - texel_sigmoid(texel_evaluate(data, i, w), k);
        sum += d * d;
    }
    return data.positions.empty() ? 0 : sum / (double)data.positions.size();
}

double texel_fit_scale(const TexelData& data, const TexelWeights& w) {
    // With this ratio one inner point of the old interval is also an inner point of the smaller
    // one, so each round needs just one new error.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = SCALE_LOW, b = SCALE_HIGH;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = texel_error(data, w, c), fd = texel_error(data, w, d);
    while (b - a > SCALE_PRECISION) {
        if (fc < fd) {
            // The order matters: d takes over the old c and its error before c is computed anew.
            b = d, d = c, fd = fc;
            c = b - ratio * (b - a);
            fc = texel_error(data, w, c);
        } else {
            a = c, c = d, fc = fd;
            d = a + ratio * (b - a);
            fd = texel_error(data, w, d);
        }
    }
    return (a + b) / 2;
}

void texel_fit(const TexelData& data, TexelWeights& w, double k, int iterations,
               const std::vector<bool>& tunable, const std::vector<double>& ridge, int threads) {
    const size_t n = w.size();
    const size_t total = data.positions.size();
    // The gradient is divided by this total below.
    if (total == 0) return;
    if (threads < 1) threads = 1;
    std::vector<double> m(n, 0.0), v(n, 0.0);
    std::vector<std::vector<double>> parts(threads, std::vector<double>(n));
    for (int it = 1; it <= iterations; it++) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; t++) {
            std::fill(parts[t].begin(), parts[t].end(), 0.0);
            // Adjoining ranges that cover every position once: 10 positions on 4 threads split at
            // 0, 2, 5, 7, 10.
            const size_t begin = total * t / threads, end = total * (t + 1) / threads;
            workers.emplace_back(gradient_part, std::cref(data), std::cref(w), k, begin, end,
                                 std::ref(parts[t]));
        }
        // The workers read w by reference, so all must finish before the weights move.
        for (auto& worker : workers) worker.join();
        const double step = STEP * (1.0 - (1.0 - FINAL_STEP_PART) * (it - 1) / iterations);
        for (size_t j = 0; j < n; j++) {
            if (!tunable[j / 2]) continue;
            double g = 0;
            for (int t = 0; t < threads; t++) g += parts[t][j];
            // The data part is a mean, while the ridge's derivative is added whole, so its pull
            // does not depend on the number of positions.
            g = g / (double)total + 2 * ridge[j / 2] * w[j];
            m[j] = BETA1 * m[j] + (1 - BETA1) * g;
            v[j] = BETA2 * v[j] + (1 - BETA2) * g * g;
            // Undoes the bias of moments that start at zero: in the first iteration m is 0.1 * g,
            // and dividing by 0.1 restores g.
            const double m_hat = m[j] / (1 - std::pow(BETA1, it));
            const double v_hat = v[j] / (1 - std::pow(BETA2, it));
            // EPSILON keeps this finite for a weight whose gradient has been zero throughout,
            // which then stays where it is.
            w[j] -= step * m_hat / (std::sqrt(v_hat) + EPSILON);
        }
    }
}
