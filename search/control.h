// The state a move computation shares between the driver, the searches, the evaluation
// and the game, and the wall clock. All single global instances, zero at start.
#pragma once
#include "board/types.h"
#include "movegen/move_list.h"

extern uint64_t node_count;   // main-search nodes of this computation
extern uint64_t qnode_count;  // moves made in the capture-only search
extern uint64_t eval_count;   // evaluate calls
extern int abort_search;      // set by the poll: unwind the whole search at once
extern int time_extension;    // lets the search run past the allotment to the hard limit
extern uint64_t search_start_ms;
extern int64_t time_allotment;   // ms
extern int64_t time_hard_limit;  // formed from centiseconds, compared with ms
extern int iteration_depth;
extern int iteration_score[64];  // by depth
// Triangular principal-variation table: row p holds, from column p on, the best line
// found from ply p; pv_length[p] is the column after its last move.
extern Move pv_moves[64][64];
extern int pv_length[64];
extern Move killer_move[128];     // by ply
extern int history_count[4096];   // by the from-to bits of a move
// Whether the search's poll asks for pending input (the benchmark switches it off).
extern int input_poll_enabled;
// Asks the protocol front end whether a line is waiting; never blocks. The front end sets
// it at start-up (the search knows no protocol); null means no line ever is.
extern unsigned (*input_poll)();
// A budget of nodes (main and capture-search together) for the computation, looked at by
// the poll; 0 means none.
extern uint64_t node_limit;
// When the count is above 0, the root chooses only among these moves (an interface may
// ask for the best of a few); otherwise among all legal moves.
extern Move root_move_filter[MOVES_PER_PLY];
extern int root_move_filter_count;

// Set while moves are replayed into the game (the book at load time, a take-back): the
// game's end is recorded but no result line is printed.
extern int quiet_results;
// The root's progress in the running iteration: the move being searched and how many
// root moves have been started, out of root_move_total.
extern Move root_move_current;
extern int root_moves_started;
extern int root_move_total;

// Wall-clock time in milliseconds; only differences are used.
uint64_t clock_ms();
