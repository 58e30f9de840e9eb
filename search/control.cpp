// The state one move computation shares between the driver, the searches, the
// evaluation and the game, and the wall clock the time control runs on.
#include "search/control.h"

#include <ctime>

uint64_t node_count;
uint64_t qnode_count;
uint64_t eval_count;
int abort_search;
int time_extension;
uint64_t search_start_ms;
int64_t time_allotment;
int64_t time_hard_limit;
int iteration_depth;
int iteration_score[64];
Move pv_moves[64][64];
int pv_length[64];
Move killer_move[128];
int history_count[4096];
// On by default: an interface may send a move or a command at any time, and the search
// must notice it. Only the benchmark, which reads no input, turns it off.
int input_poll_enabled = 1;
unsigned (*input_poll)() = nullptr;
int quiet_results;
Move root_move_current;
int root_moves_started;
int root_move_total;
uint64_t node_limit;
Move root_move_filter[MOVES_PER_PLY];
int root_move_filter_count;

uint64_t clock_ms() {
    // The system time, not a monotonic clock: the time control only ever subtracts two
    // readings taken a few seconds apart.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint64_t)now.tv_sec * 1000 + (uint64_t)(now.tv_nsec / 1000000);
}
