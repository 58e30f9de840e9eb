// Fuzz target: the bytes are what a UCI interface writes to the engine's standard input.
// They arrive through a pipe on descriptor 0 and the UCI session runs over them as in
// play: the handshake, options (the book file among them), positions, every kind of "go"
// and the lines that come while it searches. The whole input is in the pipe before the
// session starts, so every search finds a line waiting at its first input poll and stops
// there, which keeps an input cheap; the end of input ends the session as "quit" would.
#include <cstdio>
#include <cstdlib>
#include <stdio_ext.h>
#include <unistd.h>

#include "book/book.h"
#include "shell/uci.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// A pipe's buffer holds at least this much, so the whole input can be written before
// the engine reads; longer inputs are cut here.
constexpr size_t PIPE_BYTES = 65536;

// Lines every input starts with, so that no option or position of an earlier input
// carries over into this one.
constexpr char PREAMBLE[] =
    "setoption name OwnBook value true\n"
    "setoption name Ponder value false\n"
    "ucinewgame\n";

void write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) abort();
        p += n;
        size -= (size_t)n;
    }
}

// Points descriptor 0 at a pipe holding the preamble and the input, its writing end
// already closed, so the reads see the bytes and then the end of input.
void feed_stdin(const uint8_t* data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    if (size > PIPE_BYTES - sizeof PREAMBLE) size = PIPE_BYTES - sizeof PREAMBLE;
    write_all(fds[1], PREAMBLE, sizeof PREAMBLE - 1);
    write_all(fds[1], data, size);
    close(fds[1]);
    if (dup2(fds[0], 0) < 0) abort();
    close(fds[0]);
    // Nothing of the last input may linger in the stream.
    __fpurge(stdin);
    clearerr(stdin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    snprintf(book_file_name, sizeof book_file_name, "%s", BOOK_FILE);
    fuzz_new_game();
    feed_stdin(data, size);
    fuzz_require(uci_session(0) == 0, "the session ended with a failure status");
    fuzz_check_board();
    return 0;
}
