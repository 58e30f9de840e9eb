// The search benchmark: a fixed set of positions searched with the engine's own
// iterative deepening to a fixed depth, from empty tables, with no clock and no input.
// With "--search selective" the selective style is searched instead. Its total node
// count is the style's signature: the same on every run and machine,
// and changed by any change of search or evaluation behaviour.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "search/root.h"
#include "search/selective.h"
#include "shell/settings.h"
#include "shell/driver.h"
#include "tools/fixed_depth.h"
#include "tools/bench_positions.h"

namespace {

// Deep enough to exercise every part of the search, shallow enough for a few seconds.
constexpr int DEFAULT_DEPTH = 7;
// The selective style prunes so much that it needs more plies for the same.
constexpr int SELECTIVE_DEFAULT_DEPTH = 13;

}  // namespace

int main(int argc, char** argv) {
    if (!take_style_argument(argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s [DEPTH 1..%d] [--search classic|selective] [--eval "
                     "described|tuned|network]\n",
                     argv[0], DEPTH_CEILING);
        return 2;
    }
    int depth = settings.style == STYLE_SELECTIVE ? SELECTIVE_DEFAULT_DEPTH : DEFAULT_DEPTH;
    if (argc > 1) {
        depth = std::atoi(argv[1]);
        if (depth < 1 || depth > DEPTH_CEILING) {
            std::fprintf(stderr,
                         "usage: %s [DEPTH 1..%d] [--search classic|selective] [--eval "
                         "described|tuned|network]\n",
                         argv[0], DEPTH_CEILING);
            return 2;
        }
    }

    start_fixed_depth_runs();

    uint64_t total_nodes = 0;
    double total_ms = 0;
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        const char* fen = bench_positions[i];
        if (setup_position(fen) < 0) {
            std::printf("%2d  refused  %s\n", i + 1, fen);
            return 1;
        }
        // Every position starts from the same state, so each one's count stands on its own.
        clear_style_state();
        const Side side = board.side_to_move;
        const Bitboard checkers = king_checkers(board.king_square[side], side);

        const auto start = std::chrono::steady_clock::now();
        start_computation(no_limits());
        run_iterations(depth, checkers);
        const auto stop = std::chrono::steady_clock::now();
        total_ms += std::chrono::duration<double, std::milli>(stop - start).count();

        const uint64_t nodes = search.node_count + search.qnode_count;
        total_nodes += nodes;
        char move_text[8] = "none";
        if (search.pv_moves[0][0] != NO_MOVE) move_to_text(search.pv_moves[0][0], move_text);
        std::printf("%2d %10llu  %-6s %s\n", i + 1, (unsigned long long)nodes, move_text, fen);
    }

    const long long ms = (long long)total_ms;
    std::printf("Nodes: %llu\n", (unsigned long long)total_nodes);
    std::printf("Time: %lld ms\n", ms);
    std::printf("NPS: %llu\n",
                (unsigned long long)(total_nodes * 1000.0 / (total_ms > 0 ? total_ms : 1)));
    return 0;
}
