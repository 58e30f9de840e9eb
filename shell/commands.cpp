// The xboard command interpreter: one line at a time, matched against the command words
// in a fixed order, everything else tried as the opponent's move. Also the test for a
// pending line that lets the search stop when the interface speaks.
#include "shell/commands.h"

#include <cstring>

#include "board/fen.h"
#include "board/notation.h"
#include "book/book.h"

#include <poll.h>

int engine_side = -1;
int max_depth = 32;
int time_left = 30000;
int level_moves = 0;
int level_increment = 0;
int ponder_enabled = 0;
int post_enabled = 1;

int read_line(char* buf, FILE* stream) {
    // One byte is kept back so a read never holds more than LINE_BUFFER - 2 characters;
    // the rest of a longer line comes with the next read.
    return fgets(buf, LINE_BUFFER - 1, stream) != nullptr;
}

namespace {

// Each handler gets the text at its argument offset (empty when the line is shorter)
// and returns the code read_command hands back.
using CommandHandler = int (*)(char* arg);

int on_xboard(char*) {
    // Positions come by setboard, no colour commands, moves as bare text.
    printf("feature setboard=1 myname=\"Quorvane 5.2.2 Wv\" colors=0 done=1\n");
    return -1;
}
int on_quit(char*) { return -2; }
int on_force(char*) {
    engine_side = -1;
    return -1;
}
int on_go(char*) {
    engine_side = board.side_to_move;
    return -1;
}
int on_new(char*) {
    load_book();
    return -1;
}
int on_setboard(char* arg) {
    if (setup_position(arg) < 0) printf("tellusererror Illegal position\n");
    return -1;
}
int on_sd(char* arg) {
    sscanf(arg, "%d", &max_depth);
    return -1;
}
int on_time(char* arg) {
    sscanf(arg, "%d", &time_left);
    return -1;
}
int on_level(char* arg) {
    // The base time only stands between the two fields the engine uses: its clock comes
    // from "time". A base written as minutes:seconds stops the scan there, so the
    // increment keeps its value.
    int base_time = 0;
    sscanf(arg, "%d %d %d", &level_moves, &base_time, &level_increment);
    return -1;
}
// The one command answered with 0: the main loop then starts pondering at once when the
// opponent is to move.
int on_hard(char*) {
    ponder_enabled = 1;
    return 0;
}
int on_easy(char*) {
    ponder_enabled = 0;
    return -1;
}
int on_post(char*) {
    post_enabled = 1;
    return -1;
}
int on_nopost(char*) {
    post_enabled = 0;
    return -1;
}
// The engine takes no move back and keeps no opponent clock, so these are heard and
// dropped without an answer.
int on_ignored(char*) { return -1; }

struct Command {
    const char* word;
    int compared;    // characters of the line compared with the word
    int arg_offset;  // where the argument starts, whatever the spacing
    CommandHandler handle;
};

// First match wins, so the order matters: a line only has to begin with the compared
// characters ("level" needs only its first four letters).
const Command kCommands[] = {
    {"xboard", 6, 0, on_xboard},      {"quit", 4, 0, on_quit},
    {"force", 5, 0, on_force},        {"go", 2, 0, on_go},
    {"new", 3, 0, on_new},            {"setboard", 8, 9, on_setboard},
    {"sd", 2, 3, on_sd},              {"time", 4, 5, on_time},
    {"level", 4, 6, on_level},        {"hard", 4, 0, on_hard},
    {"easy", 4, 0, on_easy},          {"post", 4, 0, on_post},
    {"nopost", 6, 0, on_nopost},      {"result", 6, 0, on_ignored},
    {"undo", 4, 0, on_ignored},       {"otim", 4, 0, on_ignored},
    {"computer", 8, 0, on_ignored},   {"protover", 8, 0, on_ignored},
    {"accepted", 8, 0, on_ignored},   {"random", 6, 0, on_ignored},
    {"rating", 6, 0, on_ignored},     {"name", 4, 0, on_ignored},
};

}  // namespace

int try_user_move(char* text, Side side) {
    Move played;
    int code = move_from_text(text, side, &played);
    // The text as the parser left it, its own line end included.
    if (code < 0) printf("UNKNOWN COMMAND: %s\n", text);
    return code;
}

int read_command() {
    static char line[LINE_BUFFER];
    // An interface that closes our input has gone away: leave as if told to quit, rather
    // than reading an empty stream forever.
    if (!read_line(line, stdin)) return -2;
    return run_command(line);
}

int run_command(char* line) {
    size_t length = strlen(line);
    for (const Command& c : kCommands) {
        if (strncmp(line, c.word, c.compared) != 0) continue;
        // A line that ends before the offset has an empty argument.
        size_t offset = (size_t)c.arg_offset < length ? (size_t)c.arg_offset : length;
        return c.handle(line + offset);
    }
    return try_user_move(line, board.side_to_move);
}

// Set up on the first poll, which happens inside the first search that runs long enough.
static int input_poll_started = 0;

static int stdin_handle;

unsigned input_available() {
    if (!input_poll_started) {
        input_poll_started = 1;
        stdin_handle = fileno(stdin);
    }
    // Zero timeout: only a look at the descriptor, nothing is read. Standard input is
    // unbuffered, so no line can sit in the stream where the poll would miss it.
    pollfd p;
    p.fd = stdin_handle;
    p.events = POLLIN;
    p.revents = 0;
    int ready = poll(&p, 1, 0);
    if (ready < 0) return 1;  // a failed test counts as input pending
    if (ready == 0) return 0;
    // Data, a hang-up or a broken descriptor: all of them are for read_command to see.
    return 1;
}
