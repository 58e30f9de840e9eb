// The look at standard input that both protocols' polls make during a search.
#include "shell/input.h"

#include <poll.h>

#include <cstdio>

// Set up on the first poll, which happens inside the first search that runs long enough.
int input_poll_started = 0;

int stdin_handle;

bool line_ready() {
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
    if (ready < 0) return true;  // a failed test counts as input pending
    // Data, a hang-up or a broken descriptor: all of them are for read_command to see.
    return ready != 0;
}
