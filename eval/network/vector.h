// The network's arithmetic on whole rows of first-layer sums: adding and taking away
// input rows, and the output layer. Each has a portable form and an AVX2 form that gives
// the same integers; the AVX2 one is used where the processor has it, as found at
// start-up, so the default build still runs on any x86-64.
#pragma once
#include <cstdint>

#include "eval/network/architecture.h"

// The most inputs one move adds or takes away (castling: king and rook each leave one
// square and reach another).
constexpr int MAX_FEATURE_CHANGES = 4;

// Whether this processor runs the AVX2 forms (read once at start-up).
bool network_avx2_available();
// Whether the evaluation uses them: network_avx2_available() unless a test turned them off.
extern bool network_avx2_in_use;

// dst = src plus the rows of the `add_count` inputs in adds, minus the rows of the
// `sub_count` inputs in subs (each count at most MAX_FEATURE_CHANGES), for HIDDEN sums.
// dst and src may be the same row.
void update_sums(int16_t* dst, const int16_t* src, const int* adds, int add_count, const int* subs,
                 int sub_count);

// dst = the first layer's bias plus the rows of the `count` inputs in features.
void refresh_sums(int16_t* dst, const int* features, int count);

// The output layer before its bias and scaling: the sum over both sides' neurons of
// clamp(sum, 0, QA) squared times the output weight, the side to move's sums first.
int32_t output_sum(const int16_t* us, const int16_t* them);

// The two forms of output_sum, for the test that they agree; the AVX2 one only where
// network_avx2_available().
int32_t output_sum_portable(const int16_t* us, const int16_t* them);
int32_t output_sum_avx2(const int16_t* us, const int16_t* them);
