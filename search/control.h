// The state a move computation shares between the driver, the searches, the evaluation
// and the game, and the wall clock. All single global instances. Each kind of reset has
// one function below; the sections say which state each one clears and what persists.
#pragma once
#include "board/types.h"
#include "movegen/move_list.h"

// The score of a mate at the root; a mate found at ply p scores MATE_SCORE - p.
constexpr int MATE_SCORE = 32000;
// The per-ply tables of the search hold this many plies. A node on the last of them, at
// ply DEPTH_CEILING, is a leaf scored statically, and no iteration goes deeper than that.
constexpr int SEARCH_PLIES = 64;
constexpr int DEPTH_CEILING = SEARCH_PLIES - 1;

// ---- Per computation: start_search_counters zeroes the counters and the abort flag ----
extern uint64_t node_count;   // main-search nodes of this computation
extern uint64_t qnode_count;  // moves made in the capture-only search
extern int abort_search;      // set by the poll: unwind the whole search at once
// Set by the driver for each computation (no reset function clears them).
extern int time_extension;    // lets the search run past the allotment to the hard limit
extern uint64_t search_start_ms;
extern int64_t time_allotment;   // ms
extern int64_t time_hard_limit;  // formed from centiseconds, compared with ms
extern int iteration_depth;
extern int iteration_score[SEARCH_PLIES];  // by depth
// Triangular principal-variation table: row p holds, from column p on, the best line
// found from ply p; pv_length[p] is the column after its last move. Written anew by
// every iteration.
extern Move pv_moves[SEARCH_PLIES][SEARCH_PLIES];
extern int pv_length[SEARCH_PLIES];
// The root's progress in the running iteration: the move being searched and how many
// root moves have been started, out of root_move_total.
extern Move root_move_current;
extern int root_moves_started;
extern int root_move_total;
// A budget of nodes (main and capture-search together) for the computation, looked at by
// the poll; 0 means none.
extern uint64_t node_limit;
// When the count is above 0, the root chooses only among these moves (an interface may
// ask for the best of a few); otherwise among all legal moves.
extern Move root_move_filter[MOVES_PER_PLY];
extern int root_move_filter_count;

// ---- Per game: the move-ordering memory and the transposition tables ----
// They persist from one computation to the next. age_search_tables, after every move
// committed to the game, shifts the killers one ply down and clears the history;
// clear_search_state, for a new game or a benchmark position, empties the tables, the
// killers and the history.
extern Move killer_move[SEARCH_PLIES];  // by ply
extern int history_count[4096];   // by the from-to bits of a move

// ---- Session settings, never reset ----
// Whether the search's poll asks for pending input: on from the start, since an
// interface may speak at any time; the benchmark switches it off.
extern int input_poll_enabled;
// Asks the protocol front end whether a line is waiting; never blocks. The front end sets
// it at start-up (the search knows no protocol); null means no line ever is.
extern unsigned (*input_poll)();

// A move was committed to the game: the search's ply 1 of the last move is ply 0 of the
// next one, so its killers keep their use; the history counts belong to the old position
// and start afresh.
void age_search_tables();
// A new game, or a position that must be searched as if nothing came before it: empty
// transposition tables, no killers, no history.
void clear_search_state();
// A computation starts: its node and evaluation counts from zero, no abort pending.
void start_search_counters();

// Wall-clock time in milliseconds; only differences are used.
uint64_t clock_ms();
