// The state the searches share with the driver and the protocol front ends, and the wall
// clock. All single global instances. Each kind of reset has one function below; the
// sections say which state each one clears and what persists.
#pragma once
#include "board/types.h"
#include "movegen/move_list.h"

// The score of a mate at the root; a mate found at ply p scores MATE_SCORE - p.
constexpr int MATE_SCORE = 32000;
// A node at ply DEPTH_CEILING, the last row of the per-ply tables, is a leaf scored
// statically, and no iteration goes deeper than that.
constexpr int DEPTH_CEILING = MAX_PLY - 1;

// ---- Per computation: what one move computation counts, is limited by and finds ----
// start_search_counters, at the start of each computation, zeroes the counters, the
// abort flag and the time extension (and the evaluation's eval_count). The driver or the
// protocol front end sets the limits, the iteration data and the root's progress for each
// computation; no reset function clears those.
struct SearchState {
    // Cleared by start_search_counters.
    uint64_t node_count;   // main-search nodes of this computation
    uint64_t qnode_count;  // moves made in the capture-only search
    int abort_search;      // set by the poll: unwind the whole search at once
    int selective_depth;   // the deepest ply a node of the computation stood at
    // Lets the search run past the allotment to the hard limit: set by the search when
    // the position turns out worse than it looked, for this computation only.
    int time_extension;
    // Limits, set before the computation.
    uint64_t search_start_ms;
    int64_t time_allotment;   // ms
    int64_t time_hard_limit;  // formed from centiseconds, compared with ms
    // A budget of nodes (main and capture-search together) for the computation, looked
    // at by the poll; 0 means none.
    uint64_t node_limit;
    // The iteration being searched, and each finished iteration's score by depth.
    int iteration_depth;
    int iteration_score[MAX_PLY];
    // The root's progress in the running iteration: the move being searched and how
    // many root moves have been started, out of root_move_total.
    Move root_move_current;
    int root_moves_started;
    int root_move_total;
    // When the count is above 0, the root chooses only among these moves (an interface
    // may ask for the best of a few); otherwise among all legal moves.
    int root_move_filter_count;
    Move root_move_filter[MOVES_PER_PLY];
    // Triangular principal-variation table: row p holds, from column p on, the best line
    // found from ply p; pv_length[p] is the column after its last move. Written anew by
    // every iteration.
    int pv_length[MAX_PLY];
    Move pv_moves[MAX_PLY][MAX_PLY];
};
extern SearchState search;

// ---- Per game: the move-ordering memory (and the transposition tables) ----
// Both persist from one computation to the next. age_search_tables, after every move
// committed to the game, shifts the killers one ply down and clears the history;
// clear_search_state, for a new game or a benchmark position, empties the tables, the
// killers and the history.
struct OrderingMemory {
    Move killer_move[MAX_PLY];  // the last quiet move that failed high, by ply
    int history_count[4096];    // quiet fail-highs, by the from-to bits of a move
    // Counts every change of a history count, so the search can tell whether the order
    // keys it computed from them are still current; only differences are looked at.
    uint32_t history_updates;
};
extern OrderingMemory ordering;

// ---- Session settings: no reset function touches them ----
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
// A computation starts: its node and evaluation counts from zero, no abort pending, no
// time extension.
void start_search_counters();

// A node of the tree stands at ply: the computation's selective depth reaches it.
inline void note_ply(int ply) {
    if (ply > search.selective_depth) search.selective_depth = ply;
}

// Monotonic time in milliseconds (not the time of day); only differences are used.
uint64_t clock_ms();
