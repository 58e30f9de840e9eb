// The search benchmark over the fixed positions, shared by `quorvane bench` and the
// quorvane-bench tool.
#include "shell/bench.h"

#include <chrono>
#include <cstdio>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "movegen/notation.h"
#include "search/bench_positions.h"
#include "search/control.h"
#include "shell/driver.h"
#include "shell/settings.h"

namespace {

constexpr int DEFAULT_DEPTH = 7;
// The selective style prunes so much that it needs more plies for the same work.
constexpr int SELECTIVE_DEFAULT_DEPTH = 13;

}  // namespace

int bench_default_depth(SearchStyle style) {
    return style == STYLE_SELECTIVE ? SELECTIVE_DEFAULT_DEPTH : DEFAULT_DEPTH;
}

void start_fixed_depth_runs() {
    init_tables();
    init_square_bonus_tables();
    settings.post = false;
}

BenchResult run_bench(int depth) {
    start_fixed_depth_runs();
    BenchResult result = {true, 0, 0.0};
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        const char* fen = bench_positions[i];
        if (setup_position(fen) < 0) {
            std::printf("%2d  refused  %s\n", i + 1, fen);
            result.ok = false;
            return result;
        }
        // Every position starts from the same state, so each one's count stands on its own.
        clear_style_state();
        const Side side = board.side_to_move;
        const Bitboard checkers = king_checkers(board.king_square[side], side);

        const auto start = std::chrono::steady_clock::now();
        start_computation(no_limits());
        run_iterations(depth, checkers);
        const auto stop = std::chrono::steady_clock::now();
        result.ms += std::chrono::duration<double, std::milli>(stop - start).count();

        const uint64_t nodes = search.node_count + search.qnode_count;
        result.nodes += nodes;
        char move_text[8] = "none";
        if (search.pv_moves[0][0] != NO_MOVE) move_to_text(search.pv_moves[0][0], move_text);
        std::printf("%2d %10llu  %-6s %s\n", i + 1, (unsigned long long)nodes, move_text, fen);
    }
    return result;
}

uint64_t bench_nps(const BenchResult& result) {
    return (uint64_t)(result.nodes * 1000.0 / (result.ms > 0 ? result.ms : 1));
}
