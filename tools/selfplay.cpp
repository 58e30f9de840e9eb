// quorvane-selfplay: plays games of the engine against itself at a fixed node count per
// move and writes the quiet positions of each game with its result, one line each:
//   FEN | RESULT | SCORE
// RESULT is 1, 0.5 or 0 for white; SCORE is the search's score of the position in
// centipawns from white's view. Every game starts from a line of the openings file
// (taken in turn) followed by a few random legal plies, so that no two games are alike.
// The games end by the engine's own rules (mate, stalemate, repetition, fifty moves,
// insufficient material), or by adjudication on the search score: a side that stays far
// ahead for several plies wins, a long game that stays level is drawn.
// A position is written only when it says something a static evaluation can learn: not
// in check, the search's best move neither a capture nor a promotion (the score would be
// the exchange's, not the position's), no mate score, past the first plies, and quiet by
// the capture search.
//
// usage: quorvane-selfplay --openings FILE (--games N | --seconds S) [--nodes N]
//                          [--seed N] [--random-plies N] [--out FILE]
//                          [--validation FILE] [--search classic|selective]
//                          [--eval described|tuned|network]
// The search plays in the style chosen (classic when none is named). With --seconds no
// new game starts once that many seconds have passed. With --validation every
// VALIDATION_EVERY-th game goes to that file instead, so the two sets share no game.
// Progress (games, positions, positions/s, time left) goes to standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "game/record.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/quiescence.h"
#include "search/root.h"
#include "search/selective.h"
#include "shell/driver.h"
#include "shell/limits.h"
#include "shell/settings.h"
#include "shell/bench.h"

namespace {

// A few thousand nodes per move plays sound enough chess for labels and lets one
// processor finish a game in about a second.
constexpr uint64_t DEFAULT_NODES = 20000;
// Random plies after the opening line: the openings file holds few lines, and these
// make each game its own.
constexpr int DEFAULT_RANDOM_PLIES = 4;
// The first plies after the random ones still carry the randomness: a random move is
// often a blunder the next moves settle, so they are not written.
constexpr int SKIPPED_PLIES = 8;
// Resignation: a score this far ahead, held by the search for this many plies in a row
// (both sides' searches agreeing), decides the game.
constexpr int RESIGN_SCORE = 1000;
constexpr int RESIGN_PLIES = 6;
// A draw by agreement: from this ply of the game on, scores within this margin for this
// many plies in a row.
constexpr int DRAW_FROM_PLY = 120;
constexpr int DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 16;
// The longest game written: past it the game is a draw.
constexpr int MAX_GAME_PLIES = 400;

// One game in this many goes to the validation file when one is named.
constexpr long VALIDATION_EVERY = 16;
// Seconds between two progress lines.
constexpr double PROGRESS_SECONDS = 30;

constexpr int MAX_OPENINGS = 4096;
constexpr int FEN_SIZE = 128;

char openings[MAX_OPENINGS][FEN_SIZE];
int opening_count;

// The positions of the game being played, written once its result is known.
struct Sample {
    char fen[FEN_SIZE];
    int score;
};
Sample samples[MAX_GAME_PLIES];
int sample_count;

uint64_t rng_state = 0x9e3779b97f4a7c15ull;
uint64_t next_random() {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return rng_state;
}

bool read_openings(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    while (opening_count < MAX_OPENINGS && std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = 0;
        if (line[0] == 0 || line[0] == '#' || std::strlen(line) >= FEN_SIZE) continue;
        std::snprintf(openings[opening_count++], FEN_SIZE, "%s", line);
    }
    std::fclose(f);
    return opening_count > 0;
}

Bitboard checkers_of_side_to_move() {
    const Side side = board.side_to_move;
    return king_checkers(board.king_square[side], side);
}

// Plays up to `plies` random legal moves; false when the game ended on the way.
bool play_random_plies(int plies) {
    for (int i = 0; i < plies; i++) {
        const Side side = board.side_to_move;
        gen_legal_moves(0, checkers_of_side_to_move(), side);
        if (ply_move_count[0] == 0) return false;
        const Move m = ply_moves[0][next_random() % (uint64_t)ply_move_count[0]];
        if (play_move(m) != GAME_ON) return false;
    }
    return true;
}

// A position is quiet when the capture search from it returns the static score: no
// capture or promotion changes what the evaluation says.
bool quiet_position() {
    const Side side = board.side_to_move;
    const int material = side == WHITE ? board.material_balance : -board.material_balance;
    const int static_score = material + evaluate(side);
    return quiescence(side, 1, 0, -MATE_SCORE, MATE_SCORE) == static_score;
}

// Whether the search's best move changes material: a capture (en passant included) or a
// promotion, after which the score belongs to the exchange rather than to the position.
bool material_move(Move m) { return move_captured(m) != 0 || move_promotion(m) != 0; }

// Whether a score is a mate found by the search rather than an evaluation.
bool mate_score(int score) {
    return score >= MATE_SCORE - 2 * MAX_PLY || score <= 2 * MAX_PLY - MATE_SCORE;
}

// The move the search chooses within the node budget, and its score for the side to
// move.
Move search_move(uint64_t nodes, int& score) {
    SearchLimits limits = no_limits();
    limits.nodes = nodes;
    start_computation(limits);
    run_iterations(DEPTH_CEILING, checkers_of_side_to_move());
    // A search stopped by the budget left its last iteration unfinished, and that
    // iteration's score may be a bound only: the one before it is taken.
    int depth = search.iteration_depth;
    if (search.abort_search && depth > 1) depth--;
    score = depth > 0 ? search.iteration_score[depth] : 0;
    return search.pv_moves[0][0];
}

// The result for white of a game code that ends it, for the side that just moved.
double result_of_code(int code) {
    if (code == WHITE_MATED) return 0.0;
    if (code == BLACK_MATED) return 1.0;
    return 0.5;
}

// Plays one game from the opening and returns white's result, or -1 when the game ended
// before any position could be written.
double play_game(const char* opening, int random_plies, uint64_t nodes) {
    if (setup_position(opening) < 0) return -1;
    start_game_record(opening);
    clear_style_state();
    sample_count = 0;
    if (!play_random_plies(random_plies)) return -1;
    const int first_ply = game_ply(board.game_counter);
    int resign_run = 0, resign_sign = 0, draw_run = 0;
    for (;;) {
        const int ply = game_ply(board.game_counter) - first_ply;
        if (ply >= MAX_GAME_PLIES) return 0.5;
        int score = 0;
        const Move m = search_move(nodes, score);
        if (m == NO_MOVE) return -1;
        const int white_score = board.side_to_move == WHITE ? score : -score;
        if (ply >= SKIPPED_PLIES && !checkers_of_side_to_move() && !material_move(m) &&
            !mate_score(score) && quiet_position()) {
            Sample& s = samples[sample_count++];
            position_to_fen(s.fen, sizeof s.fen);
            s.score = white_score;
        }
        const int sign = white_score >= RESIGN_SCORE ? 1 : white_score <= -RESIGN_SCORE ? -1 : 0;
        resign_run = sign != 0 && sign == resign_sign ? resign_run + 1 : (sign != 0);
        resign_sign = sign;
        if (resign_run >= RESIGN_PLIES) return sign > 0 ? 1.0 : 0.0;
        const bool level = white_score >= -DRAW_SCORE && white_score <= DRAW_SCORE;
        draw_run = level && game_ply(board.game_counter) >= DRAW_FROM_PLY ? draw_run + 1 : 0;
        if (draw_run >= DRAW_PLIES) return 0.5;
        const int code = play_move(m);
        age_search_tables();
        age_selective_state();
        if (code < 0) return 0.5;
        if (code != GAME_ON) return result_of_code(code);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool style_known = take_style_argument(argc, argv);
    const char* openings_path = nullptr;
    const char* out_path = nullptr;
    const char* validation_path = nullptr;
    double seconds = 0;
    long games = 0;
    uint64_t nodes = DEFAULT_NODES;
    uint64_t seed = 1;
    int random_plies = DEFAULT_RANDOM_PLIES;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (!std::strcmp(name, "--openings"))
            openings_path = value;
        else if (!std::strcmp(name, "--out"))
            out_path = value;
        else if (!std::strcmp(name, "--validation"))
            validation_path = value;
        else if (!std::strcmp(name, "--seconds"))
            seconds = std::atof(value);
        else if (!std::strcmp(name, "--games"))
            games = std::atol(value);
        else if (!std::strcmp(name, "--nodes"))
            nodes = std::strtoull(value, nullptr, 10);
        else if (!std::strcmp(name, "--seed"))
            seed = std::strtoull(value, nullptr, 10);
        else if (!std::strcmp(name, "--random-plies"))
            random_plies = std::atoi(value);
        else
            openings_path = nullptr, games = 0, i = argc;
    }
    if (!style_known || !openings_path || (games <= 0 && seconds <= 0) || nodes == 0 ||
        random_plies < 0) {
        std::fprintf(stderr,
                     "usage: %s --openings FILE (--games N | --seconds S) [--nodes N] "
                     "[--seed N] [--random-plies N] [--out FILE] [--validation FILE] "
                     "[--search classic|selective] [--eval described|tuned|network]\n",
                     argv[0]);
        return 2;
    }
    if (!read_openings(openings_path)) {
        std::fprintf(stderr, "no openings read from %s\n", openings_path);
        return 1;
    }
    FILE* out = out_path ? std::fopen(out_path, "w") : stdout;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", out_path);
        return 1;
    }
    FILE* validation = validation_path ? std::fopen(validation_path, "w") : nullptr;
    if (validation_path && !validation) {
        std::fprintf(stderr, "cannot write %s\n", validation_path);
        return 1;
    }
    start_fixed_depth_runs();
    rng_state ^= seed * 0xbf58476d1ce4e5b9ull;
    if (rng_state == 0) rng_state = 1;

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long written = 0, played = 0;
    double white_points = 0, next_report = PROGRESS_SECONDS;
    for (long g = 0; games <= 0 || g < games; g++) {
        if (seconds > 0 && elapsed() >= seconds) break;
        const char* opening = openings[(seed * 7919 + (uint64_t)g) % (uint64_t)opening_count];
        const double result = play_game(opening, random_plies, nodes);
        played++;
        if (result < 0) continue;
        white_points += result;
        FILE* to = validation && g % VALIDATION_EVERY == VALIDATION_EVERY - 1 ? validation : out;
        for (int i = 0; i < sample_count; i++)
            std::fprintf(to, "%s | %g | %d\n", samples[i].fen, result, samples[i].score);
        written += sample_count;
        std::fflush(to);
        const double now = elapsed();
        if (now >= next_report) {
            next_report = now + PROGRESS_SECONDS;
            const double left = seconds > 0 ? seconds - now : now * (games - played) / played;
            std::fprintf(stderr, "games %ld, positions %ld, %.0f positions/s, %.0f s left\n",
                         played, written, written / now, left > 0 ? left : 0);
        }
    }
    std::fprintf(stderr, "games %ld, positions %ld, white's points %.1f, %.0f s\n", played, written,
                 white_points, elapsed());
    if (out != stdout) std::fclose(out);
    if (validation) std::fclose(validation);
    return 0;
}
