// The UCI session: the handshake and the option table, positions given as a start
// position and the moves since, and "go" turned into the limits of one computation of the
// driver, with one "info" line per finished iteration and exactly one "bestmove" per "go".
//
// The search runs on a thread of its own while this one reads each line that arrives:
// "isready" is answered and "ponderhit" turns the ponder search into the engine's own on
// the spot, so neither costs the search anything; "stop" and "quit" end it, and a
// command that belongs to the next search (a position, a new game, an option) ends it
// and is handled after its bestmove, the lines after it only then.
#include "shell/uci.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "movegen/perft.h"
#include "search/control.h"
#include "search/root.h"
#include "shell/driver.h"
#include "shell/game.h"
#include "shell/identity.h"
#include "shell/search_thread.h"
#include "shell/settings.h"
#include "shell/wdl.h"

namespace {

// A score within this many plies of the mate score is a mate the search has seen.
constexpr int MATE_RANGE = 128;
// A position command carries the whole game: the longest game at six characters a move,
// with the FEN and the words around it, fits.
constexpr int UCI_LINE_BUFFER = 16384;
constexpr int MAX_WORDS = UCI_LINE_BUFFER / 2;

// What a line read during a search does to it.
enum SearchAction { KEEP_SEARCHING, STOP_SEARCH, QUIT_SESSION };

char line[UCI_LINE_BUFFER];
// Set when `line` holds a command that arrived during a search and ended it: the session
// loop handles it next instead of reading.
int line_pending;

// The words of the line: copies in word_text, so the line keeps its spacing (an option
// value may hold blanks); a word's offset in word_text is its offset in the line.
char word_text[UCI_LINE_BUFFER];
char* words[MAX_WORDS];
int word_count;

// The last position command, replayed when the book is read anew.
char position_line[UCI_LINE_BUFFER] = "position startpos";
// The last position command was refused: the engine has no position the interface
// knows, and a go gets no move that could be taken for one of its.
bool position_missing;

// The current "go": its start (for the info lines), whether it ponders still, how a line
// read during it ended it, and the move the driver chose.
uint64_t go_start_ms;
bool pondering;
SearchAction go_action;
Move chosen_move;
Move chosen_reply;

// One output line, written at once.
char out[UCI_LINE_BUFFER];

// Longest line taken, in bytes without its line end.
constexpr size_t LONGEST_UCI_LINE = UCI_LINE_BUFFER - 2;

// Set by read_uci_line when `line` holds the start of a position command longer than the
// buffer: the command is refused, and the interface's position with it.
bool position_overlong;

// Whether the command of the text (its first word that names one, as the session reads
// it) is "position".
bool is_position_command(const char* text) {
    static const char* const kCommandWords[] = {"uci",       "isready", "quit",    "ucinewgame",
                                                "position",  "go",      "stop",    "ponderhit",
                                                "setoption", "debug",   "register"};
    for (const char* p = text;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') p++;
        if (!*p) return false;
        const size_t n = strcspn(p, " \t\r");
        for (const char* w : kCommandWords)
            if (strlen(w) == n && strncmp(p, w, n) == 0) return strcmp(w, "position") == 0;
        p += n;
    }
}

// Reads the next line into `line` without its line end; 0 at the end of input. A line too
// long for the buffer, or one holding a NUL byte, is read to its end and dropped whole with
// a message. The bytes are counted as they come, so a NUL byte (which would end the text
// early) can neither hide a line's length nor let its tail run as a command. A position
// command too long is not dropped but handed on with position_overlong set: the position
// the interface gave is beyond the engine, and the old one must not stand in for it.
int read_uci_line() {
    position_overlong = false;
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
            line[LONGEST_UCI_LINE] = 0;
            if (is_position_command(line)) {
                position_overlong = true;
                return 1;
            }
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

// One option line in UCI form, from the option table.
void print_option(const EngineOption& o) {
    static const char* const kTypeNames[] = {"check", "spin", "combo", "string", "button"};
    printf("option name %s type %s", o.name, kTypeNames[o.type]);
    if (o.type != OPTION_BUTTON) printf(" default %s", advertised_default(o));
    if (o.type == OPTION_SPIN) printf(" min %d max %d", o.min, o.max);
    if (o.type == OPTION_COMBO)
        for (int i = 0; o.choices[i]; i++) printf(" var %s", o.choices[i]);
    printf("\n");
}

void print_identity() {
    printf("id name %s\n", ENGINE_NAME);
    printf("id author the Quorvane developers\n");
    for (int i = 0; i < engine_option_count; i++) print_option(engine_options[i]);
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

// Applies the position command in words (words[0] is "position"). A bad move in the
// list ends the game there, with a message, and counts as applied. Without a position
// to start from (no startpos or fen, a refused FEN), or with more moves than a game may
// hold, prints the reason and returns 0: the board may then be anywhere, and the engine
// has no position of the interface's.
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
                printf("info string FEN too long; no position until the next one\n");
                return 0;
            }
            n += (size_t)w;
        }
    } else {
        printf("info string position needs startpos or fen; no position until the next one\n");
        return 0;
    }
    if (setup_position(fen, settings.chess960) < 0) {
        printf("info string illegal FEN \"%s\"; no position until the next one\n", fen);
        return 0;
    }
    book_off();
    // The book holds games from the initial position: a game given from there follows it.
    if (strcmp(words[1], "startpos") == 0) rewind_book();
    if (i < word_count && strcmp(words[i], "moves") == 0) {
        for (i++; i < word_count; i++) {
            Move m = find_legal_move(words[i]);
            // The game as far as it is legal: the moves before a bad one are the
            // interface's own, and the position after them the nearest it has.
            if (m == NO_MOVE) {
                printf("info string illegal move %s at ply %d; position taken up to it\n", words[i],
                       game_ply(board.game_counter));
                return 1;
            }
            // The game the interface has goes on past the record's last ply: a position
            // short of it would put the wrong side to move, so there is none.
            if (commit_move(m) < 0) {
                printf(
                    "info string move %s passes ply %d, the longest game the engine keeps; "
                    "no position until the next one\n",
                    words[i], GAME_PLY_LIMIT);
                return 0;
            }
        }
    } else if (i < word_count) {
        printf("info string unexpected \"%s\" in position; no position until the next one\n",
               words[i]);
        return 0;
    }
    return 1;
}

// Replays the last position command (after the book was read anew, which rewinds it). A
// refused one stays refused.
void restore_position() {
    if (position_missing) return;
    split_words(position_line);
    position_missing = !apply_position_words();
}

void on_position(int first) {
    if (position_overlong) {
        printf("info string position longer than %d characters; no position until the next one\n",
               (int)LONGEST_UCI_LINE);
        position_missing = true;
        return;
    }
    // From the command word on: leading words the protocol tells us to skip are dropped.
    char command[UCI_LINE_BUFFER];
    snprintf(command, sizeof command, "%s", raw_from(first));
    split_words(command);
    position_missing = !apply_position_words();
    memcpy(position_line, command, sizeof position_line);
}

// --- options -----------------------------------------------------------------------------

// The name and the value of a setoption line, both taken from the line as written
// (either may hold blanks); false when it names no option.
bool read_option_words(int first, char* name, size_t name_size, char* value, size_t value_size) {
    int name_at = -1, value_at = -1;
    for (int i = first + 1; i < word_count; i++) {
        if (name_at < 0 && strcmp(words[i], "name") == 0)
            name_at = i;
        else if (name_at >= 0 && strcmp(words[i], "value") == 0) {
            value_at = i;
            break;
        }
    }
    if (name_at < 0 || name_at + 1 >= word_count || name_at + 1 == value_at) return false;
    const int name_end = value_at < 0 ? word_count - 1 : value_at - 1;
    const size_t name_length =
        (size_t)(raw_from(name_end) + strlen(words[name_end]) - raw_from(name_at + 1));
    snprintf(name, name_size, "%.*s", (int)name_length, raw_from(name_at + 1));
    value[0] = 0;
    if (value_at >= 0 && value_at + 1 < word_count) {
        snprintf(value, value_size, "%s", raw_from(value_at + 1));
        size_t n = strlen(value);
        while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')) value[--n] = 0;
    }
    return true;
}

void on_setoption(int first) {
    char name[256];
    char value[UCI_LINE_BUFFER];
    if (!read_option_words(first, name, sizeof name, value, sizeof value)) {
        printf("info string setoption needs a name\n");
        return;
    }
    const EngineOption* option = find_option(name);
    if (option == nullptr) {
        printf("info string no option named %s\n", name);
        return;
    }
    char message[UCI_LINE_BUFFER];
    message[0] = 0;
    const OptionResult result = option->set(value, message, sizeof message);
    if (message[0]) printf("info string %s\n", message);
    if (result == OPTION_BOOK_CHANGED) {
        print_book_state();
        restore_position();
    }
}

void on_ucinewgame() {
    char message[256];
    start_tables_for_new_game(message, sizeof message);
    if (message[0]) printf("info string %s\n", message);
    clear_style_state();
    load_book();
    print_book_state();
    snprintf(position_line, sizeof position_line, "position startpos");
    position_missing = false;
    restore_position();
}

// --- the search --------------------------------------------------------------------------

// A score in UCI's words, appended at out + n; returns the new length.
int put_score(int n, int score) {
    if (score > MATE_SCORE - MATE_RANGE)
        return n + snprintf(out + n, sizeof out - n, "mate %d", (MATE_SCORE - score + 1) / 2);
    if (score < MATE_RANGE - MATE_SCORE)
        return n + snprintf(out + n, sizeof out - n, "mate -%d", (MATE_SCORE + score) / 2);
    return n + snprintf(out + n, sizeof out - n, "cp %d", score);
}

// The per-iteration lines of the search, in UCI form: one per root line, numbered when
// the interface asked for more than one.
void print_info(const IterationReport& r) {
    uint64_t ms = clock_ms() - go_start_ms;
    unsigned long long nodes = (unsigned long long)r.nodes;
    unsigned long long nps = ms > 0 ? nodes * 1000 / ms : 0;
    for (int k = 0; k < r.line_count; k++) {
        const RootLine& line = r.lines[k];
        int n = 0;
        n += snprintf(out + n, sizeof out - n, "info depth %d seldepth %d", r.depth,
                      r.selective_depth);
        if (settings.multi_pv > 1) n += snprintf(out + n, sizeof out - n, " multipv %d", k + 1);
        n += snprintf(out + n, sizeof out - n, " score ");
        n = put_score(n, line.score);
        // An iteration stopped part way holds the best of the root moves it finished.
        if (r.stopped) n += snprintf(out + n, sizeof out - n, " lowerbound");
        if (settings.show_wdl) {
            const WinDrawLoss wdl = win_draw_loss(line.score);
            n += snprintf(out + n, sizeof out - n, " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
        }
        n += snprintf(out + n, sizeof out - n, " time %llu nodes %llu nps %llu hashfull %d pv",
                      (unsigned long long)ms, nodes, nps, r.table_fill);
        for (int i = 0; i < line.length; i++) {
            char text[8];
            move_to_text(line.moves[i], text);
            n += snprintf(out + n, sizeof out - n, " %s", text);
        }
        snprintf(out + n, sizeof out - n, "\n");
        fputs(out, stdout);
    }
}

// Once a second into a long search, the root move being searched and its number.
constexpr uint64_t CURRMOVE_INTERVAL_MS = 1000;
uint64_t last_currmove_ms;

void print_current_move() {
    const uint64_t now = clock_ms();
    const SearchProgress p = search_progress();
    if (now - go_start_ms < CURRMOVE_INTERVAL_MS || now - last_currmove_ms < CURRMOVE_INTERVAL_MS ||
        p.root_move_current == NO_MOVE)
        return;
    last_currmove_ms = now;
    char text[8];
    move_to_text(p.root_move_current, text);
    printf("info currmove %s currmovenumber %d\n", text, p.root_moves_started);
}

void on_best_move(const MoveReport& r) {
    chosen_move = r.move;
    chosen_reply = r.ponder;
    if (r.from_book) {
        char text[8];
        move_to_text(r.move, text);
        printf("info string book move %s\n", text);
    }
}

void on_no_move(NoMoveReason) {
    const Side side = board.side_to_move;
    const bool in_check = king_checkers(board.king_square[side], side) != 0;
    printf(in_check ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
}

// Reads the next line during a "go" and says what it does to the search. Commands that
// belong to the next search (a position, a new game, an option) end this one and are
// handled after its bestmove; a ponder hit lets the search run on as the engine's own.
SearchAction take_line_in_search() {
    if (!read_uci_line()) return QUIT_SESSION;
    split_words(line);
    for (int i = 0; i < word_count; i++) {
        const char* w = words[i];
        if (strcmp(w, "isready") == 0) {
            printf("readyok\n");
            return KEEP_SEARCHING;
        }
        if (strcmp(w, "stop") == 0) return STOP_SEARCH;
        if (strcmp(w, "ponderhit") == 0) {
            if (pondering) {
                pondering = false;
                ponder_hit_now();
            }
            return KEEP_SEARCHING;
        }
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

// How often the status line is looked at while the search runs.
constexpr int STATUS_LOOK_MS = 100;

// Reads the lines that come while the search runs, until it has ended and its reports
// were delivered; the first line that ends it stops it, and the input then waits for
// the next go's end.
void listen_in_search() {
    for (;;) {
        const WaitResult w = wait_for_search(go_action == KEEP_SEARCHING, STATUS_LOOK_MS);
        if (w == SEARCH_DONE) return;
        if (w == WAIT_TIMED_OUT) {
            print_current_move();
            continue;
        }
        go_action = take_line_in_search();
        if (go_action != KEEP_SEARCHING) stop_thinking();
    }
}

// The number of a go keyword, when the next word is one (a sign allowed): the keyword
// then takes it. Otherwise says so and the keyword is ignored, so that the word after it
// keeps its own meaning.
bool go_number(int i, long long* value) {
    if (i + 1 < word_count) {
        char* end = nullptr;
        errno = 0;
        const long long v = strtoll(words[i + 1], &end, 10);
        if (end != words[i + 1] && *end == 0 && errno == 0) {
            *value = v;
            return true;
        }
    }
    printf("info string go: %s needs a number; ignored\n", words[i]);
    return false;
}

// The go keywords that take a number.
enum GoField { GO_CLOCK, GO_INCREMENT, GO_MOVES_TO_GO, GO_MOVE_TIME, GO_DEPTH, GO_NODES, GO_MATE };

// Which numeric field keyword w sets for the side to move; false for other keywords
// (the other side's clock fields set nothing, but still take their number).
bool go_field_of(const char* w, Side side, GoField* field, bool* own) {
    static const struct {
        const char* word;
        GoField field;
        int side;  // -1: either side
    } kFields[] = {
        {"wtime", GO_CLOCK, WHITE},
        {"btime", GO_CLOCK, BLACK},
        {"winc", GO_INCREMENT, WHITE},
        {"binc", GO_INCREMENT, BLACK},
        {"movestogo", GO_MOVES_TO_GO, -1},
        {"movetime", GO_MOVE_TIME, -1},
        {"depth", GO_DEPTH, -1},
        {"nodes", GO_NODES, -1},
        {"mate", GO_MATE, -1},
    };
    for (const auto& f : kFields) {
        if (strcmp(w, f.word) != 0) continue;
        *field = f.field;
        *own = f.side < 0 || f.side == side;
        return true;
    }
    return false;
}

// Puts a keyword's number into the limits. A clock may be negative (overstepped); the
// other fields take positive numbers only, and 0 sets nothing for them: no moves to go
// (the clock covers the game), no fixed time, no depth, node or mate limit.
void set_go_field(SearchLimits& limits, GoField field, long long v, int* mate) {
    const long long positive = v > 0 ? v : 0;
    switch (field) {
        case GO_CLOCK:
            limits.has_clock = true;
            limits.clock_ms = v;
            break;
        case GO_INCREMENT: limits.increment_ms = positive; break;
        case GO_MOVES_TO_GO: limits.moves_to_go = positive < 10000 ? (int)positive : 0; break;
        case GO_MOVE_TIME: limits.move_time_ms = positive; break;
        case GO_DEPTH:
            if (positive > 0)
                limits.depth = positive < DEPTH_CEILING ? (int)positive : DEPTH_CEILING;
            break;
        case GO_NODES: limits.nodes = (uint64_t)positive; break;
        case GO_MATE:
            *mate = positive < DEPTH_CEILING / 2 ? (int)positive : DEPTH_CEILING / 2;
            break;
    }
}

// The moves after "searchmoves" at word i, up to a word that is no legal move; returns
// the index of the last one taken.
int read_search_moves(int i, SearchLimits& limits) {
    while (i + 1 < word_count && limits.root_move_count < MOVES_PER_PLY) {
        const Move m = find_legal_move(words[i + 1]);
        if (m == NO_MOVE) break;
        limits.root_moves[limits.root_move_count++] = m;
        i++;
    }
    return i;
}

// The limits of the go command at word `first`.
SearchLimits read_go_limits(int first) {
    SearchLimits limits = no_limits();
    limits.multi_pv = settings.multi_pv;
    const Side side = board.side_to_move;
    int mate = 0;
    for (int i = first + 1; i < word_count; i++) {
        const char* w = words[i];
        GoField field;
        bool own;
        long long v;
        if (go_field_of(w, side, &field, &own)) {
            // Any clock makes the search a timed one: an own clock that is missing or
            // unreadable plans as a zero clock, never as no limit at all.
            if (field == GO_CLOCK) limits.has_clock = true;
            if (!go_number(i, &v)) continue;
            i++;
            if (own) set_go_field(limits, field, v, &mate);
        } else if (strcmp(w, "infinite") == 0) {
            limits.infinite = true;
        } else if (strcmp(w, "ponder") == 0) {
            limits.ponder = true;
        } else if (strcmp(w, "searchmoves") == 0) {
            i = read_search_moves(i, limits);
        }
    }
    // A mate in N moves lies within 2N - 1 plies; an explicit depth has the last word.
    if (mate > 0 && limits.depth == NO_DEPTH_LIMIT) limits.depth = 2 * mate - 1;
    // The book serves games; an analysis of this position gets a search.
    const bool analysis = limits.infinite || limits.depth != NO_DEPTH_LIMIT || limits.nodes > 0 ||
                          limits.root_move_count > 0;
    limits.use_book = settings.own_book && !analysis;
    return limits;
}

// Prints the go's one bestmove: the driver's move with the reply it expects, or 0000
// without a legal move.
void print_best_move() {
    if (chosen_move == NO_MOVE) {
        printf("bestmove 0000\n");
        return;
    }
    char text[8];
    move_to_text(chosen_move, text);
    if (chosen_reply != NO_MOVE) {
        char reply[8];
        move_to_text(chosen_reply, reply);
        printf("bestmove %s ponder %s\n", text, reply);
    } else {
        printf("bestmove %s\n", text);
    }
}

// Reads lines while a go that ended early must hold its bestmove back: an infinite
// search until stop, a ponder search until stop or the ponder hit.
void hold_until_stop(bool infinite) {
    while (go_action == KEEP_SEARCHING && (infinite || pondering)) {
        const bool was_pondering = pondering;
        go_action = take_line_in_search();
        if (was_pondering && !pondering && !infinite) break;
    }
}

// A go with no position to search: said, and answered with a bestmove that names no
// move (an interface would read "0000" as the null move).
int answer_without_position(const SearchLimits& limits) {
    printf("info string no position: the last position command was refused\n");
    hold_until_stop(limits.infinite);
    printf("bestmove (none)\n");
    return go_action == QUIT_SESSION ? -1 : 0;
}

// "go perft N": the leaves of the legal move tree N plies deep, by root move and in all
// (print_divide's lines); a count, not a search, so no bestmove follows. True when the
// go was one.
bool on_perft(int first) {
    if (first + 1 >= word_count || strcmp(words[first + 1], "perft") != 0) return false;
    long long depth;
    if (!go_number(first + 1, &depth)) return true;
    if (depth < 1 || depth > MAX_PLY)
        printf("info string go perft: the depth is from 1 to %d\n", MAX_PLY);
    else if (position_missing)
        printf("info string no position: the last position command was refused\n");
    else
        print_divide((int)depth);
    return true;
}

// Searches the position and prints its bestmove. Returns 0, or -1 when the session is to
// end.
int on_go(int first) {
    if (on_perft(first)) return 0;
    const SearchLimits limits = read_go_limits(first);
    pondering = limits.ponder;
    go_action = KEEP_SEARCHING;
    if (position_missing) return answer_without_position(limits);
    chosen_move = chosen_reply = NO_MOVE;
    go_start_ms = last_currmove_ms = clock_ms();
    start_thinking(limits, limits.ponder ? SEARCH_PONDER : SEARCH_MOVE);
    listen_in_search();
    // A search that ended by itself while pondering or analysing holds its bestmove back.
    hold_until_stop(limits.infinite);
    print_best_move();
    return go_action == QUIT_SESSION ? -1 : 0;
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

int uci_session(int greeted) {
    // The interface referees the game and reads only UCI lines; every finished iteration
    // is reported in UCI form.
    announce_game_end = 0;
    engine_callbacks.iteration = print_info;
    engine_callbacks.best_move = on_best_move;
    engine_callbacks.no_move = on_no_move;
    if (greeted) print_identity();
    for (;;) {
        if (!line_pending && !read_uci_line()) return 0;
        line_pending = 0;
        if (run_uci_line() < 0) return 0;
    }
}
