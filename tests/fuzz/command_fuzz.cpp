// Fuzz target: the bytes are what the interface writes to the engine's standard input.
// They arrive through a pipe on descriptor 0, exactly as from a GUI, and the engine runs
// its own session loop over them: read_command for each line, and the engine's move or a
// ponder search whenever the loop would start one. Searches are kept to depth 2 so an
// input stays cheap; the line handling, the move parser, setboard, the book reload of
// "new", the driver's output and commit_move all run as in play.
#include <cstdio>
#include <cstdlib>
#include <stdio_ext.h>
#include <unistd.h>

#include "board/types.h"
#include "book/book.h"
#include "shell/commands.h"
#include "shell/xboard.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// A pipe's buffer holds at least this much, so the whole input can be written before
// the engine reads; longer inputs are cut here.
constexpr size_t PIPE_BYTES = 65536;

// The deepest search an input may ask for ("sd" and the command line set more in play).
constexpr int FUZZ_DEPTH = 2;

// Points descriptor 0 at a pipe holding the input, its writing end already closed, so
// the reads see the bytes and then the end of input.
void feed_stdin(const uint8_t* data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    if (size > PIPE_BYTES) size = PIPE_BYTES;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fds[1], data + done, size - done);
        if (n <= 0) abort();
        done += (size_t)n;
    }
    close(fds[1]);
    if (dup2(fds[0], 0) < 0) abort();
    close(fds[0]);
    // Nothing of the last input may linger in the stream.
    __fpurge(stdin);
    clearerr(stdin);
}

// Before every pass of the session loop: no computation deeper than FUZZ_DEPTH.
void hold_depth_down() {
    if (max_depth > FUZZ_DEPTH) max_depth = FUZZ_DEPTH;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_new_game();
    feed_stdin(data, size);

    // The engine's own session loop, analysis included, with the depth held down before
    // every pass. End of input reads as "quit".
    static char first_line[LINE_BUFFER];
    const int state = read_next_line(first_line);
    xboard_session(first_line, state, hold_depth_down);
    fuzz_check_board();
    return 0;
}
