// The engine process: start-up, the optional analysis command line, and the choice of
// the protocol by the first line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "board/fen.h"
#include "board/tables.h"
#include "book/book.h"
#include "search/control.h"
#include "shell/bench.h"
#include "shell/commands.h"
#include "shell/driver.h"
#include "shell/game.h"
#include "shell/identity.h"
#include "shell/settings.h"
#include "shell/strength.h"
#include "shell/tune_arguments.h"
#include "shell/uci.h"
#include "shell/xboard.h"

static void print_usage() {
    printf(
        "Usage: quorvane [-sd DEPTH [FEN]] [--search classic|selective] [--eval EVAL]\n"
        "       quorvane --uci [--search classic|selective] [--eval EVAL]\n"
        "       quorvane bench [DEPTH] [--search classic|selective] [--eval EVAL]\n"
        "       quorvane --tune-list [--tune NAME=VALUE[,NAME=VALUE...]]\n"
        "       quorvane --help | --version\n"
        "\n"
        "A chess engine for xboard and other interfaces: it reads xboard protocol\n"
        "commands on standard input (UCI commands with --uci).\n"
        "\n"
        "  -sd DEPTH [FEN]  analysis: no clock limit, search to DEPTH plies, from FEN\n"
        "                   (one quoted argument) in force mode until \"go\"\n"
        "  --uci            speak the UCI protocol instead of xboard's\n"
        "  --search STYLE   classic (the default): a full-width search, pruned only by\n"
        "                   the null move; selective: a search that reduces and prunes\n"
        "                   the moves unlikely to matter, and so sees deeper\n"
        "  --eval EVAL      the selective style's evaluation: network (the default), a\n"
        "                   neural network trained on the engine's own games (the option\n"
        "                   EvalFile loads another); tuned, fitted to games; or\n"
        "                   described, the classic style's own\n"
        "  bench [DEPTH]    the search benchmark: each position's nodes, then\n"
        "                   \"N nodes M nps\" (the total is the style's signature)\n"
        "  --tune NAME=VALUE[,NAME=VALUE...]\n"
        "                   set the selective search's tunable weights for this run\n"
        "                   (for tuning runs; an unknown name or a value outside the\n"
        "                   weight's range is refused with exit status 2); with any\n"
        "                   of the forms above\n"
        "  --tune-list      print each tunable weight as \"NAME VALUE MIN MAX STEP\"\n"
        "                   (VALUE as set by --tune, else the default) and exit\n"
        "  --help           this text\n"
        "  --version        the engine's name and version\n"
        "Other arguments are ignored.\n"
        "\n"
        "Strength: the options UCI_LimitStrength and UCI_Elo (%d to %d, on the scale of\n"
        "Stockfish's own UCI_Elo; measured from 1500 up, extrapolated below) play game\n"
        "moves at that level, in the selective style, on a node budget per move and with\n"
        "a chance of one of the other good moves.\n"
        "\n"
        "Opening book: the first of these that opens:\n"
        "  %s in the working directory\n",
        STRENGTH_MIN_ELO, STRENGTH_MAX_ELO, BOOK_FILE);
    const char* places[3] = {build_tree_book_file(), executable_book_file(), installed_book_file};
    const char* kinds[3] = {"the repository's, for this program in its build folder",
                            "installed beside this program", "the configured install"};
    bool any = false;
    for (int i = 0; i < 3; i++) {
        // The configured install may be the place beside the program: listed once.
        if (!places[i] || (i == 2 && places[1] && strcmp(places[1], places[2]) == 0)) continue;
        any = true;
        printf("  %s (%s): %s\n", places[i], kinds[i],
               access(places[i], R_OK) == 0 ? "there" : "not there");
    }
    if (any)
        printf(
            "Every place after the working directory is skipped when %s is set.\n"
            "No book found is no error.\n",
            NO_INSTALLED_BOOK_VARIABLE);
    else
        printf("  (no installed book in this build). No book found is no error.\n");
}

static int bench_command(int argc, char** argv) {
    int depth = bench_default_depth(settings.style);
    if (argc > 2) {
        depth = atoi(argv[2]);
        if (depth < 1 || depth > DEPTH_CEILING) {
            fprintf(stderr, "quorvane: bench takes a depth from 1 to %d\n", DEPTH_CEILING);
            return 2;
        }
    }
    const BenchResult result = run_bench(depth);
    if (!result.ok) return 1;
    printf("%llu nodes %llu nps\n", (unsigned long long)result.nodes,
           (unsigned long long)bench_nps(result));
    return 0;
}

int main(int argc, char** argv) {
    if (!take_style_argument(argc, argv)) {
        fprintf(
            stderr,
            "quorvane: --search takes classic or selective, --eval described, tuned or network\n");
        return 2;
    }
    const TuneArguments tune = take_tune_arguments(argc, argv, "quorvane");
    if (tune == TUNE_REFUSED) return 2;
    if (tune == TUNE_LISTED) return 0;
    if (argc > 1 && strcmp(argv[1], "--help") == 0) {
        print_usage();
        return 0;
    }
    // "bench [DEPTH]": the search benchmark, ending in the line testing frameworks read.
    if (argc > 1 && strcmp(argv[1], "bench") == 0) return bench_command(argc, argv);
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("Quorvane %s\n", ENGINE_VERSION);
        return 0;
    }
    // The interface must see every line the moment it is printed, and as one write: a
    // reader that takes the pipe in chunks never sees half a line. The line read must take
    // its characters straight from the pipe, so that the wait for input or the search's end
    // sees what is pending.
    static char output_buffer[BUFSIZ];
    setvbuf(stdout, output_buffer, _IOLBF, sizeof output_buffer);
    setvbuf(stdin, nullptr, _IONBF, 0);
    // Interfaces send SIGINT to interrupt thinking; the engine stops on input instead.
    signal(SIGINT, SIG_IGN);

    init_tables();
    start_new_game();
    engine_side = BLACK;  // an interface of version 1 plays white first

    // "-sd DEPTH FEN": analysis to a fixed depth on an effectively endless clock, from
    // the given position in force mode.
    if (argc > 1 && strncmp(argv[1], "-sd", 3) == 0) {
        time_left = NO_CLOCK;
        // The user reads the thinking lines here.
        settings.post = true;
        if (argc > 2) sscanf(argv[2], "%d", &max_depth);
        if (argc > 3) {
            if (set_up_game(argv[3]) < 0) printf("tellusererror Illegal position\n");
            engine_side = -1;
        }
    }

    init_square_bonus_tables();

    // The first line chooses the protocol: "uci" (or --uci) hands the whole session to
    // the UCI front end; any other line is the first xboard command.
    if (argc > 1 && strcmp(argv[1], "--uci") == 0) return uci_session(0);
    static char first_line[LINE_BUFFER];
    const int state = read_next_line(first_line);
    if (state == 1 && is_uci_command(first_line)) return uci_session(1);
    xboard_session(first_line, state, nullptr);
    return 0;
}
