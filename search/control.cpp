// The state one move computation shares between the driver, the searches, the
// evaluation and the game, the resets of that state, and the wall clock the time
// control runs on.
#include "search/control.h"

#include <cstring>
#include <ctime>

#include "eval/evaluate.h"
#include "search/transposition.h"

uint64_t node_count;
uint64_t qnode_count;
int abort_search;
int time_extension;
uint64_t search_start_ms;
int64_t time_allotment;
int64_t time_hard_limit;
int iteration_depth;
int iteration_score[SEARCH_PLIES];
Move pv_moves[SEARCH_PLIES][SEARCH_PLIES];
int pv_length[SEARCH_PLIES];
Move killer_move[SEARCH_PLIES];
int history_count[4096];
// On by default: an interface may send a move or a command at any time, and the search
// must notice it. Only the benchmark, which reads no input, turns it off.
int input_poll_enabled = 1;
unsigned (*input_poll)() = nullptr;
Move root_move_current;
int root_moves_started;
int root_move_total;
uint64_t node_limit;
Move root_move_filter[MOVES_PER_PLY];
int root_move_filter_count;

void age_search_tables() {
    // The last entry keeps its value: no ply lies beyond it to move down.
    for (int i = 0; i + 1 < SEARCH_PLIES; i++) killer_move[i] = killer_move[i + 1];
    for (int& h : history_count) h = 0;
}

void clear_search_state() {
    clear_transposition_tables();
    std::memset(killer_move, 0, sizeof killer_move);
    std::memset(history_count, 0, sizeof history_count);
}

void start_search_counters() {
    node_count = 0;
    qnode_count = 0;
    eval_count = 0;
    abort_search = 0;
}

uint64_t clock_ms() {
    // The system time, not a monotonic clock: the time control only ever subtracts two
    // readings taken a few seconds apart.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)(now.tv_nsec / 1000000);
}
