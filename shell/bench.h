// The search benchmark: the fixed positions searched with the engine's own iterative
// deepening to a fixed depth, from empty tables, with no clock and no input. Its total
// node count is the playing style's signature: the same on every run and machine, and
// changed by any change of search or evaluation behaviour.
#pragma once
#include <cstdint>

#include "search/root.h"

// The depth the benchmark searches in a style by default: deep enough to exercise every
// part of the search, shallow enough for a few seconds.
int bench_default_depth(SearchStyle style);

// The set-up every fixed-depth run shares: the engine's tables built and nothing printed;
// with no clock and no protocol thread to stop them, its searches end only by their depth
// limit or a mate.
void start_fixed_depth_runs();

struct BenchResult {
    bool ok;         // false when a position was refused (its line says so)
    uint64_t nodes;  // all positions' nodes, quiescence included
    double ms;       // the searches' own time, set-up excluded
};

// Searches every benchmark position to `depth` in the chosen style and prints one line
// for each: its number, nodes, best move and FEN.
BenchResult run_bench(int depth);

// The nodes per second of a result, for the summary lines.
uint64_t bench_nps(const BenchResult& result);
