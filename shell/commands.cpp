// The xboard command interpreter: one line at a time, matched against the command words
// in a fixed order, everything else tried as the opponent's move. Also the reading of the
// interface while a computation runs.
#include "shell/commands.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/notation.h"
#include "shell/driver.h"
#include "shell/game.h"
#include "shell/identity.h"
#include "shell/search_thread.h"
#include "shell/settings.h"
#include "shell/xboard.h"

int engine_side = -1;
int max_depth = DEFAULT_MAX_DEPTH;
int time_left = DEFAULT_TIME_LEFT;
bool clock_reported = false;
int level_moves = 0;
int level_increment_ms = 0;
int level_base_cs = DEFAULT_TIME_LEFT;
int move_time_ms = 0;
int protocol_version = 1;
int analyze_mode = 0;
int analysis_due = 0;
int position_refused = 0;
int stop_without_move = 0;
int deferred_ping = -1;
Move excluded_moves[MOVES_PER_PLY];
int excluded_count = 0;
uint64_t excluded_key = 0;
int node_rate = 0;

int read_line(char* buf, FILE* stream) {
    // Byte by byte, counted: a NUL byte is text like any other here, so neither the
    // length of a line nor its end is ever judged by where a NUL happens to stand. One
    // byte is kept back so a read never holds more than LINE_BUFFER - 2 bytes; the rest
    // of a longer line comes with the next read.
    int n = 0;
    while (n < LINE_BUFFER - 2) {
        int c = fgetc(stream);
        if (c == EOF) break;
        buf[n++] = (char)c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n;
}

namespace {

// Longest command line taken: a line of more characters is read to its end and refused
// as a whole, so no part of it can run as a command of its own.
constexpr int LONGEST_LINE = LINE_BUFFER - 2;

// Longest fixed time per move "st" takes, in seconds: far beyond any game, and small
// enough that the milliseconds fit an int.
constexpr double LONGEST_MOVE_TIME = 1000000.0;

// Reads one interface line into buf (LINE_BUFFER bytes), line end kept. Returns 0 at the
// end of input, 2 for a line longer than LONGEST_LINE (consumed to its end; buf holds its
// start), 3 for a line holding a NUL byte (consumed to its end), 1 otherwise.
int read_interface_line(char* buf) {
    int length = read_line(buf, stdin);
    if (length == 0) return 0;
    // A NUL byte marks no command: taken as the end of the text, it would let the bytes
    // after it slip past the length rule and run as a line of their own.
    bool nul = memchr(buf, 0, (size_t)length) != nullptr;
    int whole = nul ? 3 : 1;
    if (length < LONGEST_LINE || buf[length - 1] == '\n') return whole;
    // The buffer is full and the line goes on: either only its line end is left (a line
    // of exactly the longest length), or more bytes follow.
    int c = fgetc(stdin);
    if (c == EOF) return whole;
    if (c == '\n') {
        buf[length] = '\n';
        buf[length + 1] = 0;
        return whole;
    }
    while (c != EOF && c != '\n') {
        if (c == 0) nul = true;
        c = fgetc(stdin);
    }
    return nul ? 3 : 2;
}

// The line read during a computation that ended it, kept for read_command: 1 a line in
// pending_line, 2 the end of input, 0 none.
int pending_state = 0;
char pending_line[LINE_BUFFER];

// Each handler gets the text at its argument offset (empty when the line is shorter)
// and returns the result read_command hands back.
using CommandHandler = LineResult (*)(char* arg);

// The interface's end of the bargain: ping for ordering, setboard for positions,
// playother and analyze used, no SIGINT sent (the engine ignores it anyway), the engine
// kept between games, no colour commands, the options of the table. SIGTERM keeps its
// default: interfaces end an engine with it. The features come in one reply ended by
// the only done=1, so a client that stops reading at the first done=1 has them all.
constexpr const char* V2_FEATURES =
    "feature ping=1 setboard=1 playother=1 analyze=1 sigint=0 reuse=1 colors=0 memory=1 "
    "exclude=1 nps=1 smp=1 myname=\"%s\"\n";
// The variants the engine plays: standard chess and Chess960.
constexpr const char* VARIANTS_FEATURE = "feature variants=\"normal,fischerandom\"\n";

// One option of the table in xboard's feature form.
void print_feature_option(const EngineOption& o) {
    const char* default_value = advertised_default(o);
    printf("feature option=\"%s ", o.name);
    switch (o.type) {
        case OPTION_CHECK: printf("-check %d", check_value(default_value) == 1 ? 1 : 0); break;
        case OPTION_SPIN: printf("-spin %s %d %d", default_value, o.min, o.max); break;
        case OPTION_STRING: printf("-string %s", default_value); break;
        case OPTION_BUTTON: printf("-button"); break;
        case OPTION_COMBO:
            printf("-combo");
            for (int i = 0; o.choices[i]; i++)
                printf("%s %s%s", i ? " ///" : "",
                       strcmp(o.choices[i], default_value) == 0 ? "*" : "", o.choices[i]);
            break;
    }
    printf("\"\n");
}

// "xboard" needs no answer: everything the engine offers is said in the reply to
// "protover", and an interface of version 1 reads no features.
LineResult on_xboard(char*) { return LINE_DONE; }
LineResult on_protover(char* arg) {
    int version = 0;
    if (sscanf(arg, "%d", &version) == 1 && version >= 2) {
        protocol_version = version;
        printf(V2_FEATURES, ENGINE_NAME);
        fputs(VARIANTS_FEATURE, stdout);
        for (int i = 0; i < engine_option_count; i++)
            if (engine_options[i].xboard) print_feature_option(engine_options[i]);
        printf("feature done=1\n");
    }
    return LINE_DONE;
}
// "option NAME=VALUE" (a button without the value) sets an option of the table; a
// refusal or a note comes back as the interface's error line.
LineResult on_option(char* arg) {
    char name[LINE_BUFFER];
    const size_t end = strcspn(arg, "\r\n");
    const size_t name_length = strcspn(arg, "=\r\n");
    snprintf(name, sizeof name, "%.*s", (int)name_length, arg);
    char value[LINE_BUFFER] = "";
    if (name_length < end)
        snprintf(value, sizeof value, "%.*s", (int)(end - name_length - 1), arg + name_length + 1);
    const EngineOption* option = find_option(name);
    if (option == nullptr) {
        printf("Error (no such option): %s\n", name);
        return LINE_DONE;
    }
    char message[LINE_BUFFER] = "";
    const OptionResult result = option->set(value, message, sizeof message);
    // A note on a value taken is no error: it goes out as a comment line.
    if (message[0] && result == OPTION_REFUSED)
        printf("Error (%s): option\n", message);
    else if (message[0])
        printf("# %s\n", message);
    return LINE_DONE;
}
// Sets the spin option `name` to the number in arg, held within the option's range; a
// refusal or a note comes back as the error or comment line of the command `word`.
LineResult set_spin_within_range(const char* name, const char* arg, const char* word) {
    long number = 0;
    if (sscanf(arg, "%ld", &number) != 1) return LINE_DONE;
    const EngineOption* option = find_option(name);
    if (number < option->min) number = option->min;
    if (number > option->max) number = option->max;
    char value[32];
    snprintf(value, sizeof value, "%ld", number);
    char message[LINE_BUFFER] = "";
    const OptionResult result = option->set(value, message, sizeof message);
    if (message[0] && result == OPTION_REFUSED)
        printf("Error (%s): %s\n", message, word);
    else if (message[0])
        printf("# %s\n", message);
    return LINE_DONE;
}
// "memory N": the megabytes the engine may use, which the tables take (within the range
// of the Hash option).
LineResult on_memory(char* arg) { return set_spin_within_range("Hash", arg, "memory"); }
// "cores N": the threads the search may use (within the range of the Threads option).
LineResult on_cores(char* arg) { return set_spin_within_range("Threads", arg, "cores"); }
// "nps N": the clock is counted in nodes at N a second from now on; 0 goes back to real
// time.
LineResult on_nps(char* arg) {
    int rate = 0;
    if (sscanf(arg, "%d", &rate) == 1) node_rate = rate > 0 ? rate : 0;
    return LINE_DONE;
}

// The exclusion list belongs to one position: any other starts with none.
void own_exclusions() {
    const uint64_t key = history_key(board.side_to_move);
    if (excluded_key != key) excluded_count = 0;
    excluded_key = key;
}

bool is_excluded(Move m) {
    for (int i = 0; i < excluded_count; i++)
        if (excluded_moves[i] == m) return true;
    return false;
}

// "exclude MOVE" and "include MOVE" take one move out of the analysis and put it back,
// "exclude all" and "include all" every move; the analysis starts again on the moves
// left.
LineResult change_exclusions(char* arg, bool exclude, const char* word) {
    own_exclusions();
    char text[LINE_BUFFER];
    snprintf(text, sizeof text, "%.*s", (int)strcspn(arg, " \t\r\n"), arg);
    const Side side = board.side_to_move;
    if (strcmp(text, "all") == 0) {
        excluded_count = 0;
        if (exclude) {
            gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
            for (int i = 0; i < ply_move_count[0]; i++) excluded_moves[i] = ply_moves[0][i];
            excluded_count = ply_move_count[0];
        }
    } else {
        Move m;
        if (text[0] == 0 || move_from_text(text, side, &m) < 0) {
            printf("Error (no such move here): %s\n", word);
            return LINE_DONE;
        }
        if (exclude && !is_excluded(m)) excluded_moves[excluded_count++] = m;
        if (!exclude) {
            int kept = 0;
            for (int i = 0; i < excluded_count; i++)
                if (excluded_moves[i] != m) excluded_moves[kept++] = excluded_moves[i];
            excluded_count = kept;
        }
    }
    if (analyze_mode) analysis_due = 1;
    return LINE_DONE;
}
LineResult on_exclude(char* arg) { return change_exclusions(arg, true, "exclude"); }
LineResult on_include(char* arg) { return change_exclusions(arg, false, "include"); }

// Version 1's colour commands: the side to move, and the engine plays the other side.
// Version 2 interfaces were told colors=0 and their colour commands change nothing.
LineResult set_colour(Side side) {
    if (protocol_version >= 2) return LINE_DONE;
    if (board.side_to_move != side) {
        // The side to move changes without a move: the game starts anew from the same
        // pieces with the other side to move (refused when that side could take the
        // king).
        char fen[LINE_BUFFER];
        position_to_fen(fen, sizeof fen);
        char* field = strchr(fen, ' ');
        if (field != nullptr) field[1] = side == WHITE ? 'w' : 'b';
        if (set_up_game(fen) < 0) return LINE_DONE;
    }
    engine_side = side ^ 1;
    return LINE_DONE;
}
LineResult on_white(char*) { return set_colour(WHITE); }
LineResult on_black(char*) { return set_colour(BLACK); }
LineResult on_quit(char*) { return LINE_QUIT; }
LineResult on_force(char*) {
    engine_side = -1;
    return LINE_DONE;
}
LineResult on_go(char*) {
    if (position_refused) {
        // The interface's position never reached the engine: moving from the old one
        // would put a move the interface cannot play on its board.
        printf("Error (no position): go\n");
        return LINE_DONE;
    }
    engine_side = board.side_to_move;
    return LINE_DONE;
}
LineResult on_playother(char*) {
    if (position_refused) {
        printf("Error (no position): playother\n");
        return LINE_DONE;
    }
    engine_side = board.side_to_move ^ 1;
    return LINE_MAY_PONDER;
}
// A book move that does not replay, as xboard hears of it. Protocol version 1 answers it
// like a line that is no move; from version 2 on an "Illegal move" or unknown-command
// line on standard output reads as the answer to a command, so the word goes to standard
// error instead.
void report_book_word_xboard(const char* word, bool illegal) {
    if (protocol_version >= 2) {
        fprintf(stderr, "book move %s does not replay; its game ends before it\n", word);
        return;
    }
    if (illegal) fprintf(stderr, "Illegal move: %s\n", word);
    printf("UNKNOWN COMMAND: %s\n", word);
}

// Starting position, book reloaded, black for the engine, no depth limit. In analysis
// the engine keeps analysing and plays no side. A book file that was refused, or whose
// reading stopped early, is told on standard error.
void new_game() {
    report_book_word = report_book_word_xboard;
    // A new game is standard chess until the interface names a variant after it.
    settings.chess960 = false;
    char message[LINE_BUFFER];
    start_tables_for_new_game(message, sizeof message);
    if (message[0]) printf("# %s\n", message);
    start_new_game();
    engine_side = BLACK;
    const char* trouble = book_end_text();
    if (trouble) fprintf(stderr, "book %s: %s\n", book_end_path, trouble);
    max_depth = DEFAULT_MAX_DEPTH;
    position_refused = 0;
    // A new game starts on a full clock of the control; the interface's reports, if it
    // sends any, come before each move.
    time_left = level_base_cs;
    clock_reported = false;
    if (analyze_mode) {
        engine_side = -1;
        analysis_due = 1;
    }
}
LineResult on_new(char*) {
    new_game();
    return LINE_DONE;
}
// Sent after "new" for a game of another variant: the game starts again from the
// standard array in that variant (a Chess960 start position then comes by setboard).
LineResult on_variant(char* arg) {
    const size_t n = strcspn(arg, " \t\r\n");
    if (n == 12 && strncmp(arg, "fischerandom", n) == 0) {
        settings.chess960 = true;
    } else if (n == 6 && strncmp(arg, "normal", n) == 0) {
        settings.chess960 = false;
    } else {
        printf("Error (unsupported variant): variant %.*s\n", (int)n, arg);
        return LINE_DONE;
    }
    start_new_game();
    position_refused = 0;
    if (analyze_mode) analysis_due = 1;
    return LINE_DONE;
}
// The engine's position is not the interface's any more: force mode, and no move or
// analysis of the engine's own until a position is accepted.
void lose_position() {
    engine_side = -1;
    position_refused = 1;
    analysis_due = 0;
}
LineResult on_setboard(char* arg) {
    if (set_up_game(arg) < 0) {
        lose_position();
        if (protocol_version >= 2) {
            // The record is named, so that an interface that sends an empty board to end
            // an analysis can tell its own refusal from a real one.
            size_t n = strcspn(arg, "\r\n");
            printf("tellusererror Illegal position: %.*s\n", (int)n, arg);
        } else {
            printf("tellusererror Illegal position\n");
        }
        return LINE_DONE;
    }
    position_refused = 0;
    if (analyze_mode) analysis_due = 1;
    return LINE_DONE;
}
LineResult on_sd(char* arg) {
    sscanf(arg, "%d", &max_depth);
    return LINE_DONE;
}
LineResult on_st(char* arg) {
    double seconds = 0;
    if (sscanf(arg, "%lf", &seconds) != 1 || !(seconds > 0)) return LINE_DONE;
    if (seconds > LONGEST_MOVE_TIME) seconds = LONGEST_MOVE_TIME;
    move_time_ms = (int)(seconds * 1000.0 + 0.5);
    if (move_time_ms < 1) move_time_ms = 1;
    return LINE_DONE;
}
LineResult on_time(char* arg) {
    if (sscanf(arg, "%d", &time_left) == 1) clock_reported = true;
    return LINE_DONE;
}
// The base time of "level" in centiseconds: minutes, or minutes:seconds (a fraction
// allowed in either); -1 when it is no time.
int level_base_of(const char* text) {
    char* end = nullptr;
    double minutes = strtod(text, &end);
    if (end == text) return -1;
    double seconds = 0;
    if (*end == ':') {
        const char* s = end + 1;
        seconds = strtod(s, &end);
        if (end == s) return -1;
    }
    const double cs = (minutes * 60.0 + seconds) * 100.0;
    if (!(cs >= 0) || cs > LONGEST_MOVE_TIME * 100.0) return -1;
    return (int)(cs + 0.5);
}

LineResult on_level(char* arg) {
    // "level MPS BASE INC": the base is minutes or minutes:seconds, the increment seconds
    // with an optional fraction. The engine's own clock starts from the base, until the
    // interface reports one with "time". A control by level replaces a fixed time per
    // move.
    int moves = 0;
    char base[LINE_BUFFER];
    char increment[LINE_BUFFER];
    int fields = sscanf(arg, "%d %254s %254s", &moves, base, increment);
    if (fields < 1) return LINE_DONE;
    level_moves = moves;
    level_increment_ms = 0;
    move_time_ms = 0;
    const int base_cs = fields >= 2 ? level_base_of(base) : -1;
    if (base_cs >= 0) {
        level_base_cs = base_cs;
        if (!clock_reported) time_left = base_cs;
    }
    if (fields == 3) {
        double seconds = strtod(increment, nullptr);
        if (seconds > 0 && seconds < LONGEST_MOVE_TIME)
            level_increment_ms = (int)(seconds * 1000.0 + 0.5);
    }
    return LINE_DONE;
}
// Pondering may start at once when the opponent is to move.
LineResult on_hard(char*) {
    settings.ponder = true;
    return LINE_MAY_PONDER;
}
LineResult on_easy(char*) {
    settings.ponder = false;
    return LINE_DONE;
}
LineResult on_post(char*) {
    settings.post = true;
    return LINE_DONE;
}
LineResult on_nopost(char*) {
    settings.post = false;
    return LINE_DONE;
}
LineResult on_ping(char* arg) {
    // Outside the engine's own search every earlier line has been carried out; during it
    // the answer waits for the move.
    int n = 0;
    sscanf(arg, "%d", &n);
    if (thinking_for() == SEARCH_MOVE)
        deferred_ping = n;
    else
        printf("pong %d\n", n);
    return LINE_DONE;
}
LineResult on_result(char*) {
    game_over = 1;
    return LINE_DONE;
}
LineResult take_back_plies(int plies, const char* word) {
    if (take_back(plies) < 0) {
        printf("Error (cannot undo): %s\n", word);
        return LINE_DONE;
    }
    if (analyze_mode) analysis_due = 1;
    return LINE_DONE;
}
LineResult on_undo(char*) { return take_back_plies(1, "undo"); }
LineResult on_remove(char*) { return take_back_plies(2, "remove"); }
LineResult on_analyze(char*) {
    analyze_mode = 1;
    engine_side = -1;
    analysis_due = !position_refused;
    return LINE_DONE;
}
LineResult on_exit(char*) {
    analyze_mode = 0;
    analysis_due = 0;
    return LINE_DONE;
}
LineResult on_status(char*) {
    if (analyze_mode) {
        print_search_status();
        return LINE_DONE;
    }
    return LINE_NOT_COMMAND;
}
// "?" asks for the move now; with no search of the engine's own running it has nothing
// to do.
LineResult on_move_now(char*) { return LINE_DONE; }
LineResult on_hint(char*) {
    print_hint();
    return LINE_DONE;
}
// The answer is a block of lines each starting with a blank, ended by an empty line.
LineResult on_book(char*) {
    constexpr int MOST_LISTED = 64;
    Move moves[MOST_LISTED];
    int games[MOST_LISTED];
    int n = book_moves_here(moves, games, MOST_LISTED);
    if (n == 0) printf(" no book moves in this position\n");
    for (int i = 0; i < n; i++) {
        char text[8];
        move_to_text(moves[i], text);
        printf(" %s %d game%s\n", text, games[i], games[i] == 1 ? "" : "s");
    }
    printf("\n");
    return LINE_DONE;
}
// Heard and dropped without an answer: a draw offer is declined by silence, the
// opponent's clock is not used, names and ratings change nothing.
LineResult on_ignored(char*) { return LINE_DONE; }

// How a line is taken while a search runs: STOPS ends the search and the line is carried
// out afterwards; ANSWERED is carried out at once and the search goes on. KEEPS_ANALYSIS
// is answered at once in an analysis, which it does not change (the game's depth limit,
// clock and pondering apply to game moves only), and stops any other search, whose move
// it may change.
constexpr int STOPS = 0;
constexpr int ANSWERED = 1;
constexpr int KEEPS_ANALYSIS = 2;

struct Command {
    const char* word;
    int compared;    // characters of the line compared with the word
    int arg_offset;  // where the argument starts, whatever the spacing
    CommandHandler handle;
    int in_search;
};

// First match wins, so the order matters: a line only has to begin with the compared
// characters ("level" needs only its first four letters).
const Command kCommands[] = {
    {"xboard", 6, 0, on_xboard, STOPS},
    {"quit", 4, 0, on_quit, STOPS},
    {"force", 5, 0, on_force, STOPS},
    {"go", 2, 0, on_go, STOPS},
    {"new", 3, 0, on_new, STOPS},
    {"setboard", 8, 9, on_setboard, STOPS},
    {"variant", 7, 8, on_variant, STOPS},
    {"sd", 2, 3, on_sd, KEEPS_ANALYSIS},
    {"time", 4, 5, on_time, ANSWERED},
    {"level", 4, 6, on_level, KEEPS_ANALYSIS},
    {"hard", 4, 0, on_hard, KEEPS_ANALYSIS},
    {"easy", 4, 0, on_easy, KEEPS_ANALYSIS},
    {"post", 4, 0, on_post, ANSWERED},
    {"nopost", 6, 0, on_nopost, ANSWERED},
    {"result", 6, 0, on_result, STOPS},
    {"undo", 4, 0, on_undo, STOPS},
    {"otim", 4, 0, on_ignored, ANSWERED},
    {"computer", 8, 0, on_ignored, ANSWERED},
    {"protover", 8, 9, on_protover, STOPS},
    {"accepted", 8, 0, on_ignored, ANSWERED},
    {"random", 6, 0, on_ignored, ANSWERED},
    {"rating", 6, 0, on_ignored, ANSWERED},
    {"name", 4, 0, on_ignored, ANSWERED},
    {"ping", 4, 5, on_ping, ANSWERED},
    {"?", 1, 0, on_move_now, ANSWERED},
    {"remove", 6, 0, on_remove, STOPS},
    {"analyze", 7, 0, on_analyze, STOPS},
    {"exit", 4, 0, on_exit, STOPS},
    {"playother", 9, 0, on_playother, STOPS},
    {"st ", 3, 3, on_st, KEEPS_ANALYSIS},
    {"hint", 4, 0, on_hint, ANSWERED},
    {"bk", 2, 0, on_book, STOPS},
    {"draw", 4, 0, on_ignored, ANSWERED},
    {"rejected", 8, 0, on_ignored, ANSWERED},
    {".", 1, 0, on_status, ANSWERED},
    {"option ", 7, 7, on_option, STOPS},
    {"white", 5, 0, on_white, STOPS},
    {"black", 5, 0, on_black, STOPS},
    {"cores", 5, 6, on_cores, STOPS},
    // Heard and ignored: the engine has no endgame tables, and no use for a score or a
    // piece the interface lifts.
    {"egtpath", 7, 0, on_ignored, STOPS},
    {"setscore", 8, 0, on_ignored, ANSWERED},
    {"lift", 4, 0, on_ignored, ANSWERED},
    {"put", 3, 0, on_ignored, ANSWERED},
    {"hover", 5, 0, on_ignored, ANSWERED},
    {"memory", 6, 7, on_memory, STOPS},
    {"nps", 3, 4, on_nps, STOPS},
    {"exclude", 7, 8, on_exclude, STOPS},
    {"include", 7, 8, on_include, STOPS},
};

// The command a line begins with, or nullptr: the line is then a move or unknown. A
// line of only "?" or "." is that command; longer lines starting with those characters
// are not.
const Command* find_command(const char* line) {
    for (const Command& c : kCommands) {
        if (strncmp(line, c.word, c.compared) != 0) continue;
        if ((c.word[0] == '?' || c.word[0] == '.') && line[1] >= ' ') continue;
        return &c;
    }
    return nullptr;
}

LineResult run_line(char* line) {
    size_t length = strlen(line);
    const Command* c = find_command(line);
    if (c != nullptr) {
        // A line that ends before the offset has an empty argument.
        size_t offset = (size_t)c->arg_offset < length ? (size_t)c->arg_offset : length;
        const LineResult result = c->handle(line + offset);
        if (result != LINE_NOT_COMMAND) return result;
    }
    return try_user_move(line, board.side_to_move);
}

void refuse_long_line(const char* line) { printf("Error (line too long): %s\n", line); }

// The text is not echoed: everything after the NUL byte would be cut from the answer.
void refuse_nul_line() { printf("Error (NUL byte in line): line ignored\n"); }

// Refuses a line read_interface_line could not take (its state 2 or 3) as a whole.
void refuse_line(const char* line, int state) {
    if (state == 3)
        refuse_nul_line();
    else
        refuse_long_line(line);
}

}  // namespace

LineResult try_user_move(char* text, Side side) {
    char original[LINE_BUFFER];
    snprintf(original, sizeof original, "%s", text);
    Move played;
    int refusal = move_from_text(text, side, &played);
    if (refusal == MOVE_TEXT_ILLEGAL) fprintf(stderr, "Illegal move: %s\n", text);
    const int code = refusal < 0 ? -1 : commit_move(played);
    if (code >= 0) {
        if (analyze_mode) analysis_due = 1;
        return code == GAME_ON ? LINE_MAY_PONDER : LINE_GAME_ENDED;
    }
    if (refusal == 0) {
        // A legal move the game cannot take any more, at its last ply: the interface's
        // game has gone on without the engine's, which therefore has no position.
        lose_position();
        printf(
            "tellusererror The game has passed ply %d, the longest the engine keeps: no "
            "position until new or setboard\n",
            GAME_PLY_LIMIT);
        return LINE_DONE;
    }
    if (protocol_version >= 2 && refusal == MOVE_TEXT_ILLEGAL) {
        size_t n = strcspn(original, "\r\n");
        printf("Illegal move: %.*s\n", (int)n, original);
    } else {
        // The text as the parser left it, without its line end.
        const size_t n = strcspn(text, "\r\n");
        if (protocol_version >= 2)
            printf("Error (unknown command): %.*s\n", (int)n, text);
        else
            printf("UNKNOWN COMMAND: %.*s\n", (int)n, text);
    }
    return LINE_DONE;
}

int read_next_line(char* line) {
    if (pending_state != 0) {
        int state = pending_state == 2 ? 0 : 1;
        if (state) memcpy(line, pending_line, LINE_BUFFER);
        pending_state = 0;
        return state;
    }
    return read_interface_line(line);
}

LineResult handle_line(char* line, int state) {
    // An interface that closes our input has gone away: leave as if told to quit, rather
    // than reading an empty stream forever.
    if (state == 0) return LINE_QUIT;
    if (state == 2 || state == 3) {
        refuse_line(line, state);
        return LINE_DONE;
    }
    return run_line(line);
}

LineResult read_command() {
    static char line[LINE_BUFFER];
    int state = read_next_line(line);
    return handle_line(line, state);
}

bool line_kept() { return pending_state != 0; }

void answer_deferred_ping() {
    if (deferred_ping < 0) return;
    printf("pong %d\n", deferred_ping);
    deferred_ping = -1;
}

namespace {

// Reads and takes one line while a computation runs; true when it ends the computation.
bool take_line_while_thinking() {
    const SearchPurpose purpose = thinking_for();
    int state = read_interface_line(pending_line);
    if (state == 0) {
        pending_state = 2;
        return true;
    }
    if (state == 2 || state == 3) {
        // Refused whole at once; it changes nothing, so the search goes on.
        refuse_line(pending_line, state);
        return false;
    }
    const Command* c = find_command(pending_line);
    bool answered = c != nullptr && (c->in_search == ANSWERED || (c->in_search == KEEPS_ANALYSIS &&
                                                                  purpose == SEARCH_ANALYSIS));
    // "." only answers in analysis, "?" only ends the engine's own search, and a ping in
    // the engine's own search waits for the move.
    if (c != nullptr && c->word[0] == '.' && !analyze_mode) answered = false;
    if (c != nullptr && c->word[0] == '?') return purpose == SEARCH_MOVE;
    if (c != nullptr && c->handle == on_ping && purpose == SEARCH_MOVE && deferred_ping >= 0)
        answered = false;  // one ping kept back at a time; a second ends the search
    if (c != nullptr && c->handle == on_result && purpose == SEARCH_MOVE) stop_without_move = 1;
    if (!answered) {
        pending_state = 1;
        return true;
    }
    run_line(pending_line);
    return false;
}

}  // namespace

void listen_while_thinking() {
    // A line read during the last computation, after its move (the opponent's answer
    // while the engine was about to ponder, say), ends this one before it gets going.
    if (pending_state != 0) stop_thinking();
    // Once a line ends the computation, the input waits: the lines after it belong after
    // it.
    while (wait_for_search(pending_state == 0, -1) == INPUT_READY)
        if (take_line_while_thinking()) stop_thinking();
}

void reckon_own_move(int64_t elapsed_ms, int moves_made) {
    // The interface's own work between the moves runs on this clock too: the overhead
    // the user set for it is counted with every move.
    const int64_t spent_ms = elapsed_ms + settings.move_overhead_ms;
    int64_t left = (int64_t)time_left - (spent_ms + 9) / 10 + level_increment_ms / 10;
    if (level_moves > 0 && moves_made > 0 && moves_made % level_moves == 0) left += level_base_cs;
    const int64_t most = (int64_t)LONGEST_MOVE_TIME * 100;
    time_left = (int)(left > most ? most : left < -most ? -most : left);
}
