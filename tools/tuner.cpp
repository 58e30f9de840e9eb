// quorvane-tuner: fits the tuned evaluation's weights to game results by Texel tuning
// and writes them as eval/tuned_weights.cpp. The data is the self-play tool's, one quiet
// position a line: "FEN | RESULT | SCORE" (RESULT 1, 0.5 or 0 for white; SCORE the
// search's centipawns for white). The target of a position is its result, or with
// --lambda L below 1 a blend of L times the result and 1 - L times the expected score of
// the search's own score.
//
// usage: quorvane-tuner --data FILE [--out FILE] [--iterations N] [--lambda L]
//                       [--threads N] [--limit N] [--ridge R] [--from-material 1]
//                       [--data-note TEXT]
// TEXT, how the data was made, goes into the written file's comment.
// The fit starts from the weights the tuner was built with, or with --from-material 1
// from nothing but the engine's piece values, so that a fit can be made again from
// scratch whatever weights are compiled in.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/tuned.h"
#include "tools/texel.h"

namespace {

constexpr int DEFAULT_ITERATIONS = 2000;
constexpr int DEFAULT_THREADS = 4;
// The ridge on every weight but material's (see texel_fit): it holds the square-table
// entries of squares a piece seldom reaches near zero, and is small against the
// curvature of the error in a term that many positions count. On the self-play data
// it costs a little held-out error; a short match against the fit without it leaned
// its way (not a significant result).
constexpr double DEFAULT_RIDGE = 1e-8;
// The search's scores become expected results at the scale of 400 centipawns per
// factor ten in odds, the usual shape of engine scores against results.
constexpr double SEARCH_SCORE_SCALE = 1.0;

// Every HELD_OUT_PART-th game is kept out of the fit: its error before and after shows
// whether the fit learned the game or the noise of its own positions. Whole games, since
// the positions of one game are alike and share its result: split line by line, the
// held-out error would be measured on positions the fit has nearly seen.
constexpr long HELD_OUT_PART = 10;

// Reads the data file into traced positions, game by game (see texel_game_ply); false
// when it cannot be read.
bool read_data(const char* path, double lambda, long limit, TexelData& data, TexelData& held_out) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    long refused = 0;
    GameSplit split = {0, -1};
    while (std::fgets(line, sizeof line, f) &&
           (limit <= 0 || (long)data.positions.size() < limit)) {
        char* bar = std::strchr(line, '|');
        if (!bar) continue;
        *bar = 0;
        char* rest = bar + 1;
        const double result = std::strtod(rest, &rest);
        char* second = std::strchr(rest, '|');
        const double score = second ? std::strtod(second + 1, nullptr) : 0;
        const long game = texel_game_of(split, line);
        if (game < 0 || setup_position(line) < 0 || result < 0 || result > 1) {
            refused++;
            continue;
        }
        const Side side = board.side_to_move;
        if (king_checkers(board.king_square[side], side)) continue;
        const double target =
            lambda * result + (1 - lambda) * texel_sigmoid(score, SEARCH_SCORE_SCALE);
        texel_add_board(game % HELD_OUT_PART == 0 ? held_out : data, target);
    }
    std::fclose(f);
    if (refused) std::fprintf(stderr, "%ld lines refused\n", refused);
    return true;
}

// The weights as the source file the engine compiles, one group after another.
bool write_weights(const char* path, const TexelWeights& w, const std::string& provenance) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    // The file is laid out as written, long comment lines and all: clang-format leaves it.
    std::fprintf(f,
                 "// clang-format off\n"
                 "// The tuned evaluation's weights, {middle game, end game} for each term in "
                 "the\n// order of eval/tuned.h. Written by quorvane-tuner (tools/tuner.cpp); "
                 "tune\n// them again rather than edit them.\n%s#include \"eval/tuned.h\"\n\n"
                 "TaperedScore tuned_weights[] = {\n",
                 provenance.c_str());
    for (const TermGroup& g : TERM_GROUPS) {
        std::fprintf(f, "    // %s\n", g.name);
        for (int i = 0; i < g.count; i++) {
            const int t = g.first + i;
            std::fprintf(f, "%s{%ld, %ld},", i % 8 == 0 ? "    " : " ", std::lround(w[2 * t]),
                         std::lround(w[2 * t + 1]));
            if (i % 8 == 7 || i == g.count - 1) std::fprintf(f, "\n");
        }
    }
    std::fprintf(f,
                 "};\nstatic_assert(sizeof tuned_weights / sizeof tuned_weights[0] == "
                 "TUNED_TERM_COUNT, \"one weight per term\");\n// clang-format on\n");
    std::fclose(f);
    return true;
}

// Every weight zero but material's, which starts at the engine's piece values.
TexelWeights material_only() {
    TexelWeights w(2 * TUNED_TERM_COUNT, 0.0);
    for (int i = 0; i < 5; i++)
        w[2 * (T_MATERIAL + i)] = w[2 * (T_MATERIAL + i) + 1] = piece_value[PIECE_ORDER[i]];
    return w;
}

// The initial weights with one group's weights taken from the fitted ones.
TexelWeights with_group(const TexelWeights& initial, const TexelWeights& fitted,
                        const TermGroup& g) {
    TexelWeights w = initial;
    for (int t = g.first; t < g.first + g.count; t++) {
        w[2 * t] = fitted[2 * t];
        w[2 * t + 1] = fitted[2 * t + 1];
    }
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const char* data_path = nullptr;
    const char* out_path = "eval/tuned_weights.cpp";
    int iterations = DEFAULT_ITERATIONS, threads = DEFAULT_THREADS;
    double lambda = 1.0, ridge = DEFAULT_RIDGE;
    bool from_material = false;
    long limit = 0;
    std::string command = "quorvane-tuner", data_note;
    for (int i = 1; i < argc; i++)
        command += std::strchr(argv[i], ' ') ? std::string(" '") + argv[i] + "'"
                                             : std::string(" ") + argv[i];
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (!std::strcmp(name, "--data"))
            data_path = value;
        else if (!std::strcmp(name, "--out"))
            out_path = value;
        else if (!std::strcmp(name, "--iterations"))
            iterations = std::atoi(value);
        else if (!std::strcmp(name, "--lambda"))
            lambda = std::atof(value);
        else if (!std::strcmp(name, "--threads"))
            threads = std::atoi(value);
        else if (!std::strcmp(name, "--data-note"))
            data_note = value;
        else if (!std::strcmp(name, "--from-material"))
            from_material = std::atoi(value) != 0;
        else if (!std::strcmp(name, "--ridge"))
            ridge = std::atof(value);
        else if (!std::strcmp(name, "--limit"))
            limit = std::atol(value);
        else
            data_path = nullptr, i = argc;
    }
    if (!data_path || iterations < 0 || lambda < 0 || lambda > 1 || ridge < 0) {
        std::fprintf(
            stderr,
            "usage: %s --data FILE [--out FILE] [--iterations N] [--lambda L] "
            "[--threads N] [--limit N] [--ridge R] [--from-material 1] [--data-note TEXT]\n",
            argv[0]);
        return 2;
    }
    // Both texts go into comments of a compiled file: a line break there would end the
    // comment, so control characters become blanks.
    for (std::string* text : {&command, &data_note})
        for (char& c : *text)
            if ((unsigned char)c < 0x20) c = ' ';
    init_tables();
    TexelData data, held_out;
    if (!read_data(data_path, lambda, limit, data, held_out) || data.positions.empty()) {
        std::fprintf(stderr, "no positions read from %s\n", data_path);
        return 1;
    }
    std::printf("positions: %zu fitted, %zu held out\n", data.positions.size(),
                held_out.positions.size());

    const TexelWeights initial = from_material ? material_only() : texel_current_weights();
    const double k = texel_fit_scale(data, initial);
    std::printf("K: %.4f\n", k);
    const double before = texel_error(data, initial, k);
    std::printf("error before: %.6f (held out %.6f)\n", before, texel_error(held_out, initial, k));
    std::fflush(stdout);

    TexelWeights w = initial;
    std::vector<double> ridges(TUNED_TERM_COUNT, ridge);
    for (int t = T_MATERIAL; t < T_MATERIAL + 5; t++) ridges[t] = 0;
    texel_fit(data, w, k, iterations, std::vector<bool>(TUNED_TERM_COUNT, true), ridges, threads);
    // Rounded as the engine will hold them.
    for (double& x : w) x = (double)std::lround(x);
    std::printf("error after: %.6f (held out %.6f)\n", texel_error(data, w, k),
                texel_error(held_out, w, k));
    std::printf("K refitted: %.4f\n", texel_fit_scale(data, w));
    for (const TermGroup& g : TERM_GROUPS)
        std::printf("group %-9s error %.6f -> %.6f (this group's weights alone)\n", g.name, before,
                    texel_error(data, with_group(initial, w, g), k));

    const char* base = std::strrchr(data_path, '/');
    char provenance[2048];
    std::snprintf(provenance, sizeof provenance,
                  "// Data: %zu quiet positions fitted and %zu held out, of %s:\n"
                  "// self-play games of the engine made by tools/make_tuning_data.sh%s%s.\n"
                  "// Command: %s\n",
                  data.positions.size(), held_out.positions.size(), base ? base + 1 : data_path,
                  data_note.empty() ? "" : "\n// (",
                  data_note.empty() ? "" : (data_note + ")").c_str(), command.c_str());
    if (!write_weights(out_path, w, provenance)) {
        std::fprintf(stderr, "cannot write %s\n", out_path);
        return 1;
    }
    std::printf("written: %s\n", out_path);
    return 0;
}
