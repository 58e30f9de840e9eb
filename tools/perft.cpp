// Counts the leaf positions of the legal move tree, the standard proof of a move
// generator: the counts of well-known positions are public, and any missing, extra or
// illegal move at any depth changes them.
//
//   quorvane-perft DEPTH [FEN]               counts per root move, then the total
//   quorvane-perft --suite FILE [--max-nodes N]
//                                            checks "FEN ;D1 n1 ;D2 n2 ..." lines
//   quorvane-perft --divide                  reads "DEPTH FEN" lines from standard input
//                                            and answers each with its counts per root
//                                            move, for scripts that compare generators
//   --chess960, anywhere among the arguments, reads every FEN as a Chess960 position
//                                            (castling written as the king taking its rook)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "movegen/perft.h"

namespace {

// The work a suite line may cost. A count is never needed past the one the line expects,
// and the positions visited on the way are capped by the node limit, so a line that
// asks for a depth no machine can count ends at once instead of running without end.
struct Budget {
    uint64_t leaves_left;     // counted leaves still allowed: the expected count
    uint64_t positions_left;  // positions still allowed to generate moves for
    bool spent;
};

uint64_t bounded_perft(int ply, int depth, Side side, Bitboard checkers, Budget& budget) {
    if (budget.positions_left == 0) {
        budget.spent = true;
        return 0;
    }
    budget.positions_left--;
    gen_legal_moves(ply, checkers, side);
    const int n = ply_move_count[ply];
    if (depth <= 1) {
        if ((uint64_t)n > budget.leaves_left)
            budget.spent = true;
        else
            budget.leaves_left -= (uint64_t)n;
        return (uint64_t)n;
    }
    uint64_t nodes = 0;
    const Move* list = ply_moves[ply];
    for (int i = 0; i < n && !budget.spent; i++) {
        const Move m = list[i];
        const MoveUndo undo = undo_record();
        make_move(side, m);
        nodes += bounded_perft(ply + 1, depth - 1, side ^ 1, move_checkers(side, m), budget);
        take_back_move(side, m, undo);
    }
    return nodes;
}

uint64_t now_ms() {
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A whole decimal number in [lo, hi], or -1.
long long parse_number(const char* text, long long lo, long long hi) {
    if (!text || !*text) return -1;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (*end || v < lo || v > hi) return -1;
    return v;
}

void print_speed(uint64_t nodes, uint64_t ms) {
    const double mnps = ms ? (double)nodes / (double)ms / 1000.0 : 0.0;
    printf("Time: %llu ms, %.1f Mnps\n", (unsigned long long)ms, mnps);
}

int run_divide(int depth, const char* fen) {
    if (setup_position(fen) < 0) {
        fprintf(stderr, "Bad FEN: %s\n", fen);
        return 2;
    }
    const uint64_t start = now_ms();
    const uint64_t total = print_divide(depth);
    print_speed(total, now_ms() - start);
    return 0;
}

// Deepest request the batch mode answers: a script compares small trees, many of them.
constexpr int BATCH_DEPTH_LIMIT = 6;

// One "DEPTH FEN" request per input line; each answer is the divide and its
// "Nodes searched:" line, or one line starting "Bad", and is flushed at once so that a
// script can talk to the tool over pipes.
int run_divide_batch() {
    char line[1024];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        char* fen = nullptr;
        const long depth = strtol(line, &fen, 10);
        if (fen == line || depth < 1 || depth > BATCH_DEPTH_LIMIT) {
            printf("Bad depth: %s (1 to %d)\n", line, BATCH_DEPTH_LIMIT);
        } else if (setup_position(fen) < 0) {
            printf("Bad FEN:%s\n", fen);
        } else {
            print_divide((int)depth);
        }
        fflush(stdout);
    }
    return 0;
}

// One suite line: "FEN ;D1 n ;D2 n ...". Every depth whose expected count is within the
// limit is checked; a line the engine cannot set up fails as a whole.
void check_line(char* line, long long max_nodes, int& passed, int& failed, uint64_t& nodes,
                uint64_t& ms) {
    char* fields = strchr(line, ';');
    if (!fields) return;
    *fields++ = 0;
    char* fen_end = fields - 1;
    while (fen_end > line && (fen_end[-1] == ' ' || fen_end[-1] == '\t')) *--fen_end = 0;
    if (!*line) return;
    if (setup_position(line) < 0) {
        printf("FAIL %s: the position is refused\n", line);
        failed++;
        return;
    }
    const Side side = board.side_to_move;
    for (char* field = strtok(fields, ";"); field; field = strtok(nullptr, ";")) {
        int depth = 0;
        unsigned long long expected = 0;
        if (sscanf(field, " D%d %llu", &depth, &expected) != 2) continue;
        if ((long long)expected > max_nodes || depth < 1 || depth > MAX_PLY) continue;
        Budget budget = {expected, (uint64_t)max_nodes, false};
        const uint64_t start = now_ms();
        const uint64_t got =
            bounded_perft(0, depth, side, king_checkers(board.king_square[side], side), budget);
        ms += now_ms() - start;
        nodes += got;
        if (budget.spent) {
            if (budget.positions_left == 0)
                printf("FAIL %s depth %d: expected %llu, stopped after %lld positions\n", line,
                       depth, expected, max_nodes);
            else
                printf("FAIL %s depth %d: expected %llu, counted more\n", line, depth, expected);
            failed++;
        } else if (got == expected) {
            passed++;
        } else {
            printf("FAIL %s depth %d: expected %llu, got %llu\n", line, depth, expected,
                   (unsigned long long)got);
            failed++;
        }
    }
}

int run_suite(const char* path, long long max_nodes) {
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "Cannot read the suite file: %s\n", path);
        return 2;
    }
    int passed = 0, failed = 0;
    uint64_t nodes = 0, ms = 0;
    char line[1024];
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        check_line(line, max_nodes, passed, failed, nodes, ms);
    }
    // A directory opens like a file and fails on the first read.
    const bool unreadable = ferror(file);
    fclose(file);
    if (unreadable) {
        fprintf(stderr, "Cannot read the suite file: %s\n", path);
        return 2;
    }
    printf("Nodes searched: %llu\n", (unsigned long long)nodes);
    print_speed(nodes, ms);
    printf("%d passed, %d failed\n", passed, failed);
    // A suite that checked nothing proves nothing: an empty file, or only counts above
    // the node limit.
    if (passed + failed == 0) {
        printf("FAIL no count was checked\n");
        return 1;
    }
    return failed ? 1 : 0;
}

int usage() {
    fprintf(stderr,
            "usage: quorvane-perft [--chess960] DEPTH [FEN] | --suite FILE [--max-nodes N] | "
            "--divide\n");
    return 2;
}

// Takes "--chess960" out of the arguments; true when it was there.
bool take_chess960_argument(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--chess960") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    init_tables();
    // Every later set-up keeps the board's castling rules' kind, so one set-up here
    // makes all the records Chess960 ones.
    if (take_chess960_argument(argc, argv)) setup_position(INITIAL_FEN, true);
    if (argc < 2) return usage();

    if (strcmp(argv[1], "--divide") == 0) {
        if (argc != 2) return usage();
        return run_divide_batch();
    }

    if (strcmp(argv[1], "--suite") == 0) {
        if (argc != 3 && argc != 5) return usage();
        long long max_nodes = 10000000;
        if (argc == 5) {
            if (strcmp(argv[3], "--max-nodes") != 0) return usage();
            max_nodes = parse_number(argv[4], 0, 1000000000000000000LL);
            if (max_nodes < 0) {
                fprintf(stderr, "Bad node limit: %s\n", argv[4]);
                return 2;
            }
        }
        return run_suite(argv[2], max_nodes);
    }

    const long long depth = parse_number(argv[1], 1, MAX_PLY);
    if (depth < 0) {
        fprintf(stderr, "Bad depth: %s (1 to %d)\n", argv[1], MAX_PLY);
        return 2;
    }
    // The FEN may come as one argument or as its six fields.
    char fen[1024] = "";
    if (argc == 2) {
        strcpy(fen, INITIAL_FEN);
    } else {
        size_t used = 0;
        for (int i = 2; i < argc; i++) {
            const size_t len = strlen(argv[i]);
            if (used + len + 2 > sizeof fen) {
                fprintf(stderr, "Bad FEN: too long\n");
                return 2;
            }
            if (used) fen[used++] = ' ';
            memcpy(fen + used, argv[i], len);
            used += len;
            fen[used] = 0;
        }
    }
    return run_divide((int)depth, fen);
}
