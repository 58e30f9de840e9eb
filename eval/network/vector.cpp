// The row arithmetic in two forms: plain loops that any x86-64 runs (the compiler turns
// them into SSE2), and the same loops and the output layer written for AVX2.
#include "eval/network/vector.h"

#include <immintrin.h>

namespace {

constexpr int H = NETWORK_HIDDEN;

// The sums are worked on in blocks of this many, so that a block stays in registers
// while every changed row is added to it.
constexpr int BLOCK = 16;

void update_portable(int16_t* dst, const int16_t* src, const int* adds, int add_count,
                     const int* subs, int sub_count) {
    const NetworkWeights& w = network_weights;
    for (int i = 0; i < H; i += BLOCK) {
        int16_t v[BLOCK];
        for (int j = 0; j < BLOCK; j++) v[j] = src[i + j];
        for (int a = 0; a < add_count; a++)
            for (int j = 0; j < BLOCK; j++)
                v[j] = (int16_t)(v[j] + w.feature_weights[adds[a]][i + j]);
        for (int r = 0; r < sub_count; r++)
            for (int j = 0; j < BLOCK; j++)
                v[j] = (int16_t)(v[j] - w.feature_weights[subs[r]][i + j]);
        for (int j = 0; j < BLOCK; j++) dst[i + j] = v[j];
    }
}

// The AVX2 update for counts known when compiled: the compiler unrolls the whole row, so
// each block costs a load, one add or subtract per changed input and a store.
template <int ADDS, int SUBS>
__attribute__((target("avx2"), always_inline)) inline void update_fixed_avx2(int16_t* dst,
                                                                             const int16_t* src,
                                                                             const int* adds,
                                                                             const int* subs) {
    const NetworkWeights& w = network_weights;
    const int16_t* add_rows[ADDS];
    const int16_t* sub_rows[SUBS];
    for (int a = 0; a < ADDS; a++) add_rows[a] = w.feature_weights[adds[a]];
    for (int r = 0; r < SUBS; r++) sub_rows[r] = w.feature_weights[subs[r]];
    for (int i = 0; i < H; i += BLOCK) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(src + i));
        for (int a = 0; a < ADDS; a++)
            v = _mm256_add_epi16(v, _mm256_load_si256((const __m256i*)(add_rows[a] + i)));
        for (int r = 0; r < SUBS; r++)
            v = _mm256_sub_epi16(v, _mm256_load_si256((const __m256i*)(sub_rows[r] + i)));
        _mm256_storeu_si256((__m256i*)(dst + i), v);
    }
}

__attribute__((target("avx2"))) void update_avx2(int16_t* dst, const int16_t* src, const int* adds,
                                                 int add_count, const int* subs, int sub_count) {
    // A quiet move or a promotion, a capture, castling.
    if (add_count == 1 && sub_count == 1) return update_fixed_avx2<1, 1>(dst, src, adds, subs);
    if (add_count == 1 && sub_count == 2) return update_fixed_avx2<1, 2>(dst, src, adds, subs);
    if (add_count == 2 && sub_count == 2) return update_fixed_avx2<2, 2>(dst, src, adds, subs);
    const NetworkWeights& w = network_weights;
    for (int i = 0; i < H; i += BLOCK) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(src + i));
        for (int a = 0; a < add_count; a++)
            v = _mm256_add_epi16(v,
                                 _mm256_load_si256((const __m256i*)&w.feature_weights[adds[a]][i]));
        for (int r = 0; r < sub_count; r++)
            v = _mm256_sub_epi16(v,
                                 _mm256_load_si256((const __m256i*)&w.feature_weights[subs[r]][i]));
        _mm256_storeu_si256((__m256i*)(dst + i), v);
    }
}

inline __attribute__((always_inline)) void refresh_rows(int16_t* dst, const int* features,
                                                        int count) {
    const NetworkWeights& w = network_weights;
    for (int i = 0; i < H; i++) dst[i] = w.feature_bias[i];
    for (int f = 0; f < count; f++) {
        const int16_t* row = w.feature_weights[features[f]];
        for (int i = 0; i < H; i++) dst[i] = (int16_t)(dst[i] + row[i]);
    }
}

void refresh_portable(int16_t* dst, const int* features, int count) {
    refresh_rows(dst, features, count);
}
__attribute__((target("avx2"))) void refresh_avx2(int16_t* dst, const int* features, int count) {
    refresh_rows(dst, features, count);
}

// One side's half of the output: the sums clamped and squared, times the weights.
__attribute__((target("avx2"))) __m256i half_output_avx2(__m256i total, const int16_t* sums,
                                                         const int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(NETWORK_QA);
    for (int i = 0; i < H; i += 16) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(sums + i));
        v = _mm256_min_epi16(_mm256_max_epi16(v, zero), top);
        const __m256i w = _mm256_loadu_si256((const __m256i*)(weights + i));
        // v * w fits 16 bits (QA * 127); the pairwise multiply-add by v again gives
        // v * v * w in 32 bits.
        total = _mm256_add_epi32(total, _mm256_madd_epi16(_mm256_mullo_epi16(v, w), v));
    }
    return total;
}

}  // namespace

bool network_avx2_available() {
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
}
bool network_avx2_in_use = network_avx2_available();

void update_sums(int16_t* dst, const int16_t* src, const int* adds, int add_count, const int* subs,
                 int sub_count) {
    if (network_avx2_in_use)
        update_avx2(dst, src, adds, add_count, subs, sub_count);
    else
        update_portable(dst, src, adds, add_count, subs, sub_count);
}

void refresh_sums(int16_t* dst, const int* features, int count) {
    if (network_avx2_in_use)
        refresh_avx2(dst, features, count);
    else
        refresh_portable(dst, features, count);
}

int32_t output_sum_portable(const int16_t* us, const int16_t* them) {
    const NetworkWeights& w = network_weights;
    int32_t total = 0;
    for (int side = 0; side < 2; side++) {
        const int16_t* sums = side == 0 ? us : them;
        for (int i = 0; i < H; i++) {
            const int32_t v = sums[i] < 0 ? 0 : sums[i] > NETWORK_QA ? NETWORK_QA : sums[i];
            total += v * v * w.output_weights[side][i];
        }
    }
    return total;
}

__attribute__((target("avx2"))) int32_t output_sum_avx2(const int16_t* us, const int16_t* them) {
    const NetworkWeights& w = network_weights;
    __m256i total = half_output_avx2(_mm256_setzero_si256(), us, w.output_weights[0]);
    total = half_output_avx2(total, them, w.output_weights[1]);
    const __m128i four =
        _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    const __m128i two = _mm_add_epi32(four, _mm_shuffle_epi32(four, 0x4e));
    const __m128i one = _mm_add_epi32(two, _mm_shuffle_epi32(two, 0xb1));
    return _mm_cvtsi128_si32(one);
}

int32_t output_sum(const int16_t* us, const int16_t* them) {
    return network_avx2_in_use ? output_sum_avx2(us, them) : output_sum_portable(us, them);
}
