// The fixed-depth benchmark: every position of a FEN file searched by the engine's own
// iterative deepening to one depth, from empty tables, each under a time limit so that a
// runaway search shows as a timeout instead of hanging the run. It prints the share of
// positions that finish within a target time, the slowest ones and the worst case: the
// figures that show whether a fixed-depth analysis ("sd", "-sd") answers in reasonable
// time on ordinary positions.
//
//     quorvane-depthbench FILE [--depth N] [--within-ms T] [--timeout-ms T] [--all]
//                         [--search classic|selective]
//     quorvane-depthbench FILE --reach-ms T [--search classic|selective]
//
// The second form turns the question round: each position is searched for T
// milliseconds, without the soft limit that would end a game move's search earlier, and
// the depth each one reached is printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "search/control.h"
#include "search/root.h"
#include "search/selective.h"
#include "shell/settings.h"
#include "shell/driver.h"
#include "shell/bench.h"

namespace {

constexpr int DEFAULT_DEPTH = 5;
constexpr int64_t DEFAULT_WITHIN_MS = 1000;
constexpr int64_t DEFAULT_TIMEOUT_MS = 10000;
constexpr int MAX_POSITIONS = 20000;
// A line of the positions file: a FEN record and a little more.
constexpr int FEN_TEXT = 256;
constexpr int SLOWEST_SHOWN = 10;

struct Result {
    char fen[FEN_TEXT];
    double wall_ms;
    double cpu_ms;
    uint64_t nodes;
    bool timed_out;
};

Result results[MAX_POSITIONS];

double cpu_now_ms() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void print_result(const char* label, const Result& r) {
    std::printf("%s %9.1f ms wall %9.1f ms cpu %11llu nodes%s  %s\n", label, r.wall_ms, r.cpu_ms,
                (unsigned long long)r.nodes, r.timed_out ? " TIMEOUT" : "", r.fen);
}

int usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s FILE [--depth 1..%d] [--within-ms T] [--timeout-ms T] [--all]"
                 " [--search classic|selective]\n"
                 "       %s FILE --reach-ms T [--search classic|selective]\n",
                 name, DEPTH_CEILING, name);
    return 2;
}

// The depth of the deepest iteration that found a root move within reach_ms, for the
// position on the board (its tables emptied first): the last depth the thinking output
// would show.
void print_depth_reached(const char* fen, int64_t reach_ms) {
    clear_style_state();
    const Side side = board.side_to_move;
    const Bitboard checkers = king_checkers(board.king_square[side], side);
    const auto start = std::chrono::steady_clock::now();
    start_computation(no_limits());
    // No soft limit: both styles search on until the time is gone.
    search.time_soft_us = int64_t(1) << 50;
    search.time_hard_us = reach_ms * 1000;
    run_iterations(DEPTH_CEILING, checkers);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("depth %2d in %7.0f ms %11llu nodes  %s\n", search.iteration_depth, ms,
                (unsigned long long)(search.node_count + search.qnode_count), fen);
}

}  // namespace

int main(int argc, char** argv) {
    if (!take_style_argument(argc, argv) || argc < 2) return usage(argv[0]);
    const char* path = argv[1];
    int depth = DEFAULT_DEPTH;
    int64_t within_ms = DEFAULT_WITHIN_MS;
    int64_t timeout_ms = DEFAULT_TIMEOUT_MS;
    bool show_all = false;
    int64_t reach_ms = 0;
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "--all")) {
            show_all = true;
        } else if (i + 1 < argc && !std::strcmp(argv[i], "--depth")) {
            depth = std::atoi(argv[++i]);
        } else if (i + 1 < argc && !std::strcmp(argv[i], "--within-ms")) {
            within_ms = std::atoll(argv[++i]);
        } else if (i + 1 < argc && !std::strcmp(argv[i], "--reach-ms")) {
            reach_ms = std::atoll(argv[++i]);
            if (reach_ms < 1) return usage(argv[0]);
        } else if (i + 1 < argc && !std::strcmp(argv[i], "--timeout-ms")) {
            timeout_ms = std::atoll(argv[++i]);
        } else {
            return usage(argv[0]);
        }
    }
    if (depth < 1 || depth > DEPTH_CEILING || within_ms < 1 || timeout_ms < 1)
        return usage(argv[0]);

    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }

    start_fixed_depth_runs();

    int count = 0;
    char line[FEN_TEXT];
    while (count < MAX_POSITIONS && std::fgets(line, sizeof line, file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#') continue;
        if (setup_position(line) < 0) {
            std::printf("refused: %s\n", line);
            continue;
        }
        if (reach_ms > 0) {
            print_depth_reached(line, reach_ms);
            count++;
            continue;
        }
        Result& r = results[count++];
        std::snprintf(r.fen, sizeof r.fen, "%s", line);
        clear_style_state();
        const Side side = board.side_to_move;
        const Bitboard checkers = king_checkers(board.king_square[side], side);

        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_now_ms();
        start_computation(no_limits());
        // Only the hard limit stops a search: the depth is what is measured.
        search.time_soft_us = int64_t(1) << 50;
        search.time_hard_us = timeout_ms * 1000;
        run_iterations(depth, checkers);
        r.cpu_ms = cpu_now_ms() - cpu_start;
        r.wall_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        r.nodes = search.node_count + search.qnode_count;
        r.timed_out = search.abort_search != 0;
        if (show_all) print_result("     ", r);
    }
    std::fclose(file);
    if (count == 0) {
        std::fprintf(stderr, "no positions in %s\n", path);
        return 1;
    }
    if (reach_ms > 0) return 0;

    int within_wall = 0, within_cpu = 0, timeouts = 0;
    double total_wall = 0;
    uint64_t total_nodes = 0;
    for (int i = 0; i < count; i++) {
        const Result& r = results[i];
        if (!r.timed_out && r.wall_ms <= within_ms) within_wall++;
        if (!r.timed_out && r.cpu_ms <= within_ms) within_cpu++;
        if (r.timed_out) timeouts++;
        total_wall += r.wall_ms;
        total_nodes += r.nodes;
    }

    // The slowest positions by processor time, which a loaded machine disturbs least.
    int order[SLOWEST_SHOWN];
    int shown = 0;
    for (int k = 0; k < SLOWEST_SHOWN && k < count; k++) {
        int pick = -1;
        for (int i = 0; i < count; i++) {
            bool taken = false;
            for (int j = 0; j < shown; j++) taken = taken || order[j] == i;
            if (!taken && (pick < 0 || results[i].cpu_ms > results[pick].cpu_ms)) pick = i;
        }
        order[shown++] = pick;
    }
    std::printf("Slowest:\n");
    for (int k = 0; k < shown; k++) print_result("     ", results[order[k]]);

    std::printf("Positions: %d at depth %d, timeout %lld ms\n", count, depth,
                (long long)timeout_ms);
    std::printf("Within %lld ms: %d (%.1f %%) by cpu time, %d (%.1f %%) by wall time\n",
                (long long)within_ms, within_cpu, 100.0 * within_cpu / count, within_wall,
                100.0 * within_wall / count);
    std::printf("Timed out: %d\n", timeouts);
    print_result("Worst:", results[order[0]]);
    std::printf("Total: %.0f ms wall, %llu nodes\n", total_wall, (unsigned long long)total_nodes);
    return 0;
}
