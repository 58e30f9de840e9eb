// The state the searches share with the driver and the protocol front ends, the resets
// of that state, and the wall clock the time control runs on.
#include "search/control.h"

#include <cstring>
#include <ctime>

#include "eval/evaluate.h"
#include "search/transposition.h"

SearchState search;
OrderingMemory ordering;
// On by default: an interface may send a move or a command at any time, and the search
// must notice it. Only the benchmark, which reads no input, turns it off.
int input_poll_enabled = 1;
unsigned (*input_poll)() = nullptr;

void age_search_tables() {
    // The last entry keeps its value: no ply lies beyond it to move down.
    for (int i = 0; i + 1 < MAX_PLY; i++) ordering.killer_move[i] = ordering.killer_move[i + 1];
    for (int& h : ordering.history_count) h = 0;
}

void clear_search_state() {
    clear_transposition_tables();
    std::memset(ordering.killer_move, 0, sizeof ordering.killer_move);
    std::memset(ordering.history_count, 0, sizeof ordering.history_count);
}

void start_search_counters() {
    search.node_count = 0;
    search.qnode_count = 0;
    eval_count = 0;
    search.abort_search = 0;
    search.selective_depth = 0;
    search.time_extension = 0;
}

uint64_t clock_ms() {
    // A monotonic clock: a change of the system time (a user, NTP) during a move must
    // neither make the move overrun nor cut it short.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)(now.tv_nsec / 1000000);
}
