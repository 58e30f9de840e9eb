// The search benchmark as a tool of its own: the fixed positions searched to a fixed
// depth (shell/bench.h), each position's count, then the total as "Nodes:", "Time:" and
// "NPS:". With "--search selective" the selective style is searched instead, with
// "--tune" (shell/tune_arguments.h) under trial weights. The total
// is the style's signature; `quorvane bench` prints the same in the form testing
// frameworks read.
#include <cstdio>
#include <cstdlib>

#include "search/control.h"
#include "shell/bench.h"
#include "shell/settings.h"
#include "shell/tune_arguments.h"

namespace {

int usage(const char* name) {
    std::fprintf(
        stderr,
        "usage: %s [DEPTH 1..%d] [--search classic|selective] [--eval described|tuned|network]\n"
        "       [--tune NAME=VALUE[,NAME=VALUE...]] [--tune-list]\n",
        name, DEPTH_CEILING);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (!take_style_argument(argc, argv)) return usage(argv[0]);
    const TuneArguments tune = take_tune_arguments(argc, argv, argv[0]);
    if (tune == TUNE_REFUSED) return 2;
    if (tune == TUNE_LISTED) return 0;
    int depth = bench_default_depth(settings.style);
    if (argc > 1) {
        depth = std::atoi(argv[1]);
        if (depth < 1 || depth > DEPTH_CEILING) return usage(argv[0]);
    }
    const BenchResult result = run_bench(depth);
    if (!result.ok) return 1;
    std::printf("Nodes: %llu\n", (unsigned long long)result.nodes);
    std::printf("Time: %lld ms\n", (long long)result.ms);
    std::printf("NPS: %llu\n", (unsigned long long)bench_nps(result));
    return 0;
}
