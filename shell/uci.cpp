// The UCI session: the handshake and options, positions given as a start position and the
// moves since, and "go" turned into the driver's time allotment and iterative deepening,
// with one "info" line per finished iteration and exactly one "bestmove" per "go".
//
// The search stays single-threaded. A line arriving while it runs stops it at its next
// input poll; the line is read and handled here, and for "isready" (and "ponderhit") the
// search goes on at the depth it was in, with the tables it has filled, so little of its
// work is repeated.
#include "shell/uci.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "search/transposition.h"
#include "shell/commands.h"
#include "shell/driver.h"
#include "shell/game.h"

namespace {

// A score within this many plies of the mate score is a mate the search has seen.
constexpr int MATE_RANGE = 128;
// The transposition tables have one fixed size; the Hash option shows it.
constexpr int HASH_MIB = (int)((sizeof score_table + sizeof move_table) >> 20);

// A position command carries the whole game: the longest game at six characters a move,
// with the FEN and the words around it, fits.
constexpr int UCI_LINE_BUFFER = 16384;
constexpr int MAX_WORDS = UCI_LINE_BUFFER / 2;

// What a line read during a search does to it.
enum SearchAction { KEEP_SEARCHING, STOP_SEARCH, PONDER_HIT, QUIT_SESSION };

char line[UCI_LINE_BUFFER];
// Set when `line` holds a command that arrived during a search and ended it: the session
// loop handles it next instead of reading.
int line_pending;

// The words of the line: copies in word_text, so the line keeps its spacing (an option
// value may hold blanks); a word's offset in word_text is its offset in the line.
char word_text[UCI_LINE_BUFFER];
char* words[MAX_WORDS];
int word_count;

// The last position command that was applied, replayed when a later one fails or the
// book is read anew.
char position_line[UCI_LINE_BUFFER] = "position startpos";

int own_book = 1;
int ponder_option = 0;

// The current "go": its start (for the info lines) and the last principal variation
// printed (for the ponder move).
uint64_t go_start_ms;
Move reported_pv[64];
int reported_pv_length;

// One output line, written at once.
char out[UCI_LINE_BUFFER];

// Longest line taken, in bytes without its line end.
constexpr size_t LONGEST_UCI_LINE = UCI_LINE_BUFFER - 2;

// Reads the next line into `line` without its line end; 0 at the end of input. A line too
// long for the buffer, or one holding a NUL byte, is read to its end and dropped whole with
// a message. The bytes are counted as they come, so a NUL byte (which would end the text
// early) can neither hide a line's length nor let its tail run as a command.
int read_uci_line() {
    for (;;) {
        size_t n = 0;
        bool nul = false;
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
            if (c == 0) nul = true;
            if (n < LONGEST_UCI_LINE) line[n] = (char)c;
            n++;
        }
        if (c == EOF && n == 0) return 0;
        if (nul) {
            printf("info string line holding a NUL byte ignored\n");
        } else if (n > LONGEST_UCI_LINE) {
            printf("info string line longer than %d characters ignored\n", (int)LONGEST_UCI_LINE);
        } else {
            line[n] = 0;
            while (n > 0 && line[n - 1] == '\r') line[--n] = 0;
            return 1;
        }
        if (c == EOF) return 0;
    }
}

// Splits text into words at blanks and tabs.
void split_words(const char* text) {
    snprintf(word_text, sizeof word_text, "%s", text);
    word_count = 0;
    char* p = word_text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
        if (!*p || word_count == MAX_WORDS) break;
        words[word_count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
    }
}

// Where word i begins in the line.
const char* raw_from(int i) { return line + (words[i] - word_text); }

bool same_text(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

// The legal move of the side to move written as text in coordinate notation (castling as
// the king's two-square move), or NO_MOVE. Leaves the legal moves in the list of ply 0.
Move find_legal_move(const char* text) {
    char wanted[8];
    size_t n = strlen(text);
    if (n < 4 || n > 5) return NO_MOVE;
    for (size_t i = 0; i <= n; i++) wanted[i] = (char)tolower((unsigned char)text[i]);
    Side s = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[s], s), s);
    char written[8];
    for (int i = 0; i < ply_move_count[0]; i++) {
        move_to_text(ply_moves[0][i], written);
        if (strcmp(written, wanted) == 0) return ply_moves[0][i];
    }
    return NO_MOVE;
}

void print_identity() {
    printf("id name Quorvane 5.2.2 Wv\n");
    printf("id author the Quorvane developers\n");
    printf("option name Hash type spin default %d min %d max %d\n", HASH_MIB, HASH_MIB, HASH_MIB);
    printf("option name Ponder type check default false\n");
    printf("option name OwnBook type check default true\n");
    printf("option name BookFile type string default %s\n", BOOK_FILE);
    printf("uciok\n");
}

// One line on the book just read: its games, and what was wrong with the file, if
// anything (refused, read only in part, games cut short at a move that does not replay).
void print_book_state() {
    const char* name = book_file_name[0] ? book_file_name : "(no file)";
    int n = 0;
    if (book_game_count[WHITE] + book_game_count[BLACK] == 0)
        n += snprintf(out + n, sizeof out - n, "info string no book games read from %s", name);
    else
        n +=
            snprintf(out + n, sizeof out - n, "info string book %s: %d games as white, %d as black",
                     name, book_game_count[WHITE], book_game_count[BLACK]);
    const char* trouble = book_end_text();
    if (trouble && strcmp(book_end_path, book_file_name) == 0)
        n += snprintf(out + n, sizeof out - n, "; %s", trouble);
    else if (trouble)
        n += snprintf(out + n, sizeof out - n, "; %s: %s", book_end_path, trouble);
    if (book_games_cut > 0)
        n += snprintf(out + n, sizeof out - n,
                      "; %d game%s cut short at a move that does not replay", book_games_cut,
                      book_games_cut == 1 ? "" : "s");
    snprintf(out + n, sizeof out - n, "\n");
    fputs(out, stdout);
}

// --- positions ---------------------------------------------------------------------------

// Applies the position command in words (words[0] is "position"). On failure prints the
// reason and returns 0; the board may then be anywhere and the caller puts the previous
// position back.
int apply_position_words() {
    char fen[256];
    int i = 1;
    if (i < word_count && strcmp(words[i], "startpos") == 0) {
        snprintf(fen, sizeof fen, "%s", INITIAL_FEN);
        i++;
    } else if (i < word_count && strcmp(words[i], "fen") == 0) {
        size_t n = 0;
        fen[0] = 0;
        for (i++; i < word_count && strcmp(words[i], "moves") != 0; i++) {
            int w = snprintf(fen + n, sizeof fen - n, n ? " %s" : "%s", words[i]);
            if (w < 0 || (size_t)w >= sizeof fen - n) {
                printf("info string FEN too long; position unchanged\n");
                return 0;
            }
            n += (size_t)w;
        }
    } else {
        printf("info string position needs startpos or fen; position unchanged\n");
        return 0;
    }
    if (setup_position(fen) < 0) {
        printf("info string illegal FEN \"%s\"; position unchanged\n", fen);
        return 0;
    }
    book_off();
    // The book holds games from the initial position: a game given from there follows it.
    if (strcmp(words[1], "startpos") == 0) rewind_book();
    if (i < word_count && strcmp(words[i], "moves") == 0) {
        for (i++; i < word_count; i++) {
            Move m = find_legal_move(words[i]);
            if (m == NO_MOVE) {
                printf("info string illegal move %s at ply %d; position unchanged\n", words[i],
                       game_ply(board.game_counter));
                return 0;
            }
            if (commit_move(m) < 0) {
                printf(
                    "info string move %s is past the longest game the engine keeps; "
                    "position unchanged\n",
                    words[i]);
                return 0;
            }
        }
    } else if (i < word_count) {
        printf("info string unexpected \"%s\" in position; position unchanged\n", words[i]);
        return 0;
    }
    return 1;
}

// Replays the last position that was applied.
void restore_position() {
    split_words(position_line);
    apply_position_words();
}

void on_position(int first) {
    // From the command word on: leading words the protocol tells us to skip are dropped.
    char command[UCI_LINE_BUFFER];
    snprintf(command, sizeof command, "%s", raw_from(first));
    split_words(command);
    if (apply_position_words()) {
        memcpy(position_line, command, sizeof position_line);
    } else {
        restore_position();
    }
}

// --- options -----------------------------------------------------------------------------

// Reads a check value; -1 when it is none.
int check_value(const char* v) {
    if (same_text(v, "true") || strcmp(v, "1") == 0) return 1;
    if (same_text(v, "false") || strcmp(v, "0") == 0) return 0;
    return -1;
}

void on_setoption(int first) {
    int name_at = -1, value_at = -1;
    for (int i = first + 1; i < word_count; i++) {
        if (name_at < 0 && strcmp(words[i], "name") == 0)
            name_at = i;
        else if (name_at >= 0 && strcmp(words[i], "value") == 0) {
            value_at = i;
            break;
        }
    }
    if (name_at < 0 || name_at + 1 >= word_count || name_at + 1 == value_at) {
        printf("info string setoption needs a name\n");
        return;
    }
    // Names and values may hold blanks: both are taken from the line as written.
    char name[256];
    int name_end = value_at < 0 ? word_count - 1 : value_at - 1;
    size_t name_length =
        (size_t)(raw_from(name_end) + strlen(words[name_end]) - raw_from(name_at + 1));
    snprintf(name, sizeof name, "%.*s", (int)name_length, raw_from(name_at + 1));
    char value[UCI_LINE_BUFFER];
    value[0] = 0;
    if (value_at >= 0 && value_at + 1 < word_count) {
        snprintf(value, sizeof value, "%s", raw_from(value_at + 1));
        size_t n = strlen(value);
        while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')) value[--n] = 0;
    }

    if (same_text(name, "Hash")) {
        if (atoi(value) != HASH_MIB)
            printf("info string Hash stays %d MiB: the tables have a fixed size\n", HASH_MIB);
    } else if (same_text(name, "Ponder") || same_text(name, "OwnBook")) {
        int v = check_value(value);
        if (v < 0) {
            printf("info string %s takes true or false, not \"%s\"\n", name, value);
            return;
        }
        if (same_text(name, "Ponder"))
            ponder_option = v;
        else
            own_book = v;
    } else if (same_text(name, "BookFile")) {
        if (strcmp(value, "<empty>") == 0) value[0] = 0;
        if (strlen(value) >= sizeof book_file_name) {
            printf("info string BookFile name longer than %d characters; book unchanged\n",
                   BOOK_PATH_SIZE - 1);
            return;
        }
        memcpy(book_file_name, value, strlen(value) + 1);
        load_book();
        print_book_state();
        restore_position();
    } else {
        printf("info string no option named %s\n", name);
    }
}

void on_ucinewgame() {
    clear_search_state();
    load_book();
    print_book_state();
    snprintf(position_line, sizeof position_line, "position startpos");
    restore_position();
}

// --- the search --------------------------------------------------------------------------

// The per-iteration line of the search, in UCI form; also keeps the line for the ponder
// move.
void print_info(int depth, uint32_t) {
    uint64_t ms = clock_ms() - go_start_ms;
    unsigned long long nodes = (unsigned long long)(search.node_count + search.qnode_count);
    unsigned long long nps = ms > 0 ? nodes * 1000 / ms : 0;
    int score = search.iteration_score[depth];
    int n = 0;
    n += snprintf(out + n, sizeof out - n, "info depth %d score ", depth);
    if (score > MATE_SCORE - MATE_RANGE)
        n += snprintf(out + n, sizeof out - n, "mate %d", (MATE_SCORE - score + 1) / 2);
    else if (score < MATE_RANGE - MATE_SCORE)
        n += snprintf(out + n, sizeof out - n, "mate -%d", (MATE_SCORE + score) / 2);
    else
        n += snprintf(out + n, sizeof out - n, "cp %d", score);
    // An iteration stopped part way holds the best of the root moves it finished.
    if (search.abort_search) n += snprintf(out + n, sizeof out - n, " lowerbound");
    n += snprintf(out + n, sizeof out - n, " time %llu nodes %llu nps %llu pv",
                  (unsigned long long)ms, nodes, nps);
    reported_pv_length = search.pv_length[0];
    for (int i = 0; i < search.pv_length[0]; i++) {
        reported_pv[i] = search.pv_moves[0][i];
        char text[8];
        move_to_text(search.pv_moves[0][i], text);
        n += snprintf(out + n, sizeof out - n, " %s", text);
    }
    snprintf(out + n, sizeof out - n, "\n");
    fputs(out, stdout);
}

// Reads the line that stopped the search and says what it does to the search. Commands
// that belong to the next search (a position, a new game, an option) end this one and
// are handled after its bestmove.
SearchAction read_line_in_search() {
    if (!read_uci_line()) return QUIT_SESSION;
    split_words(line);
    for (int i = 0; i < word_count; i++) {
        const char* w = words[i];
        if (strcmp(w, "isready") == 0) {
            printf("readyok\n");
            return KEEP_SEARCHING;
        }
        if (strcmp(w, "stop") == 0) return STOP_SEARCH;
        if (strcmp(w, "ponderhit") == 0) return PONDER_HIT;
        if (strcmp(w, "quit") == 0) return QUIT_SESSION;
        if (strcmp(w, "debug") == 0 || strcmp(w, "register") == 0) return KEEP_SEARCHING;
        if (strcmp(w, "position") == 0 || strcmp(w, "go") == 0 || strcmp(w, "ucinewgame") == 0 ||
            strcmp(w, "setoption") == 0 || strcmp(w, "uci") == 0) {
            line_pending = 1;
            return STOP_SEARCH;
        }
    }
    if (word_count > 0) printf("info string unknown command: %s\n", line);
    return KEEP_SEARCHING;
}

// The limits of one "go".
struct GoLimits {
    bool has_clock = false;
    long long clock = 0;  // ms left for the side to move (an overstepped clock is below 0)
    long long increment = 0;
    long long moves_to_go = 0;
    long long movetime = 0;
    long long depth = 0;
    long long nodes = 0;
    long long mate = 0;
    bool infinite = false;
    bool ponder = false;
};

// The driver's allotment from the clock as xboard would give it. The driver counts the
// moves to go in a control from the move number, so "movestogo N" is handed over as a
// control of N moves beyond those already played: the driver then reckons with N moves
// left in it, as under xboard with N moves to the time control.
void start_timed_search(const GoLimits& g, int ponder) {
    if (g.has_clock && !g.infinite) {
        long long cs = g.clock / 10;
        time_left = (int)(cs < 0 ? 0 : cs > NO_CLOCK ? NO_CLOCK : cs);
        level_increment_ms = (int)(g.increment > 0 && g.increment < NO_CLOCK ? g.increment : 0);
        int moves_played = (board.game_counter >> 1) & 1023;
        level_moves =
            g.moves_to_go > 0 && g.moves_to_go < 10000 ? (int)g.moves_to_go + moves_played : 0;
    } else {
        time_left = NO_CLOCK;
        level_increment_ms = 0;
        level_moves = 0;
    }
    start_computation(ponder);
    // A fixed time per move: iterations may start until it is spent, and none runs past it.
    if (g.movetime > 0 && !ponder && !g.infinite) {
        if (!g.has_clock || g.movetime < search.time_allotment) {
            search.time_allotment = 2 * g.movetime;
            search.time_hard_limit = g.movetime;
        }
    }
}

long long number_after(int i) {
    if (i + 1 >= word_count) return 0;
    return strtoll(words[i + 1], nullptr, 10);
}

// Searches the position and prints its bestmove. Returns 0, or -1 when the session is to
// end.
int on_go(int first) {
    GoLimits g;
    Side side = board.side_to_move;
    search.root_move_filter_count = 0;
    for (int i = first + 1; i < word_count; i++) {
        const char* w = words[i];
        bool own_clock = strcmp(w, side == WHITE ? "wtime" : "btime") == 0;
        bool own_increment = strcmp(w, side == WHITE ? "winc" : "binc") == 0;
        if (own_clock) {
            g.has_clock = true;
            g.clock = number_after(i++);
        } else if (own_increment)
            g.increment = number_after(i++);
        else if (strcmp(w, "movestogo") == 0)
            g.moves_to_go = number_after(i++);
        else if (strcmp(w, "movetime") == 0)
            g.movetime = number_after(i++);
        else if (strcmp(w, "depth") == 0)
            g.depth = number_after(i++);
        else if (strcmp(w, "nodes") == 0)
            g.nodes = number_after(i++);
        else if (strcmp(w, "mate") == 0)
            g.mate = number_after(i++);
        else if (strcmp(w, "infinite") == 0)
            g.infinite = true;
        else if (strcmp(w, "ponder") == 0)
            g.ponder = true;
        else if (strcmp(w, "searchmoves") == 0) {
            // The moves follow until a word that is no legal move.
            while (i + 1 < word_count && search.root_move_filter_count < MOVES_PER_PLY) {
                Move m = find_legal_move(words[i + 1]);
                if (m == NO_MOVE) break;
                search.root_move_filter[search.root_move_filter_count++] = m;
                i++;
            }
        } else if (strcmp(w, "wtime") == 0 || strcmp(w, "btime") == 0 || strcmp(w, "winc") == 0 ||
                   strcmp(w, "binc") == 0) {
            i++;  // the other side's clock plays no part in this move
        }
    }

    int depth_limit = DEPTH_CEILING;
    if (g.depth > 0)
        depth_limit = g.depth < DEPTH_CEILING ? (int)g.depth : DEPTH_CEILING;
    else if (g.mate > 0)
        depth_limit = g.mate < DEPTH_CEILING / 2 ? (int)(2 * g.mate - 1) : DEPTH_CEILING;

    Bitboard checkers = king_checkers(board.king_square[side], side);
    gen_legal_moves(0, checkers, side);
    int legal_moves = ply_move_count[0];

    start_timed_search(g, g.ponder);
    go_start_ms = search.search_start_ms;
    search.node_limit = g.nodes > 0 ? (uint64_t)g.nodes : 0;
    reported_pv_length = 0;

    // The book serves games; an analysis of this position gets a search.
    bool analysis =
        g.infinite || g.depth > 0 || g.nodes > 0 || g.mate > 0 || search.root_move_filter_count > 0;
    Move book_move = NO_MOVE;
    if (legal_moves > 0 && own_book && book_active && !analysis) book_move = choose_book_move();

    // Pondering and infinite searches end only by "stop" (or "ponderhit" when pondering).
    bool pondering = g.ponder;
    bool wait_for_stop = g.infinite || g.ponder;
    SearchAction action = KEEP_SEARCHING;

    if (legal_moves == 0) {
        printf(checkers ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
    } else if (book_move != NO_MOVE) {
        char text[8];
        move_to_text(book_move, text);
        printf("info string book move %s\n", text);
    } else {
        run_iterations(depth_limit, checkers);
        // Ended by itself, by its time or by its node budget, or stopped by a line.
        while (search.abort_search && line_ready()) {
            // The interrupted depth: dropped when it had no root move yet, else to redo.
            int resume_depth =
                search.pv_length[0] > 0 ? search.iteration_depth : search.iteration_depth + 1;
            if (resume_depth < 1) resume_depth = 1;
            action = read_line_in_search();
            if (action == STOP_SEARCH || action == QUIT_SESSION) break;
            if (action == PONDER_HIT && pondering) {
                // The move pondered on was played: from now on the engine's own clock runs.
                pondering = false;
                wait_for_stop = g.infinite;
                uint64_t nodes = search.node_count, qnodes = search.qnode_count;
                int32_t evals = eval_count;
                start_timed_search(g, 0);
                search.node_count = nodes;
                search.qnode_count = qnodes;
                eval_count = evals;
            }
            if (resume_depth > depth_limit) break;
            search.abort_search = 0;
            continue_iterations(resume_depth, depth_limit, checkers);
        }
    }

    // A search that ended by itself while pondering or analysing holds its bestmove back.
    while (wait_for_stop && action != STOP_SEARCH && action != QUIT_SESSION) {
        action = read_line_in_search();
        if (action == PONDER_HIT && pondering) break;
    }

    search.node_limit = 0;
    char text[8] = "0000";
    if (legal_moves > 0) {
        Move best = search.pv_moves[0][0];
        if (search.root_move_filter_count > 0) {
            bool allowed = false;
            for (int i = 0; i < search.root_move_filter_count; i++)
                allowed |= search.root_move_filter[i] == best;
            if (!allowed) best = search.root_move_filter[0];
        }
        move_to_text(best, text);
        if (reported_pv_length >= 2 && reported_pv[0] == best) {
            char reply[8];
            move_to_text(reported_pv[1], reply);
            printf("bestmove %s ponder %s\n", text, reply);
        } else {
            printf("bestmove %s\n", text);
        }
    } else {
        printf("bestmove %s\n", text);
    }
    search.root_move_filter_count = 0;
    return action == QUIT_SESSION ? -1 : 0;
}

// Handles the line in `line`; -1 when the session ends.
int run_uci_line() {
    split_words(line);
    for (int i = 0; i < word_count; i++) {
        const char* w = words[i];
        if (strcmp(w, "uci") == 0) {
            print_identity();
        } else if (strcmp(w, "isready") == 0) {
            printf("readyok\n");
        } else if (strcmp(w, "quit") == 0) {
            return -1;
        } else if (strcmp(w, "ucinewgame") == 0) {
            on_ucinewgame();
        } else if (strcmp(w, "position") == 0) {
            on_position(i);
        } else if (strcmp(w, "go") == 0) {
            return on_go(i);
        } else if (strcmp(w, "setoption") == 0) {
            on_setoption(i);
        } else if (strcmp(w, "stop") == 0 || strcmp(w, "ponderhit") == 0 ||
                   strcmp(w, "debug") == 0 || strcmp(w, "register") == 0) {
            // Nothing is searching, and there is no debug output or registration.
        } else {
            // An unknown word is skipped and the rest of the line read on.
            continue;
        }
        return 0;
    }
    if (word_count > 0) printf("info string unknown command: %s\n", line);
    return 0;
}

}  // namespace

bool is_uci_command(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    if (strncmp(text, "uci", 3) != 0) return false;
    for (text += 3; *text; text++)
        if (!isspace((unsigned char)*text)) return false;
    return true;
}

// The search's poll: any waiting line stops it, and the session reads it.
static unsigned uci_input_waiting() { return line_ready() ? 1 : 0; }

int uci_session(int greeted) {
    // The interface referees the game and reads only UCI lines; every finished iteration
    // is reported in UCI form.
    announce_game_end = 0;
    input_poll = uci_input_waiting;
    post_enabled = 1;
    report_iteration = print_info;
    if (greeted) print_identity();
    for (;;) {
        if (!line_pending && !read_uci_line()) return 0;
        line_pending = 0;
        if (run_uci_line() < 0) return 0;
    }
}
