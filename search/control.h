// The state of a search and of the driver that runs it, one instance per thread, the
// signals the threads share, and the wall clock. Each kind of reset has one function
// below; the sections say which state each one clears and what persists.
#pragma once
#include <atomic>

#include "board/types.h"
#include "movegen/move_list.h"

// The most threads a search may run on: the main search thread and its helpers.
constexpr int MAX_SEARCH_THREADS = 256;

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
    // Limits, set before the computation, in microseconds from search_start_us (a reading
    // of clock_us): the time the move is planned to take, which the time hint scales
    // (equal to the hard limit: the whole limit is to be spent); the soft limit, where the
    // poll stops unless the extension is on; the hard limit, where it stops in any case.
    uint64_t search_start_us;
    int64_t time_planned_us;
    int64_t time_soft_us;
    int64_t time_hard_us;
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
    // A helper thread of a search on several threads: it stops when the main search
    // thread is done, shows only its node count, and nothing of it is reported.
    bool helper;
    int helper_index;  // its slot in signals.helper_nodes
};
// This thread's search.
extern thread_local SearchState search;

// ---- Per game: the move-ordering memory (and the transposition tables) ----
// Both persist from one computation to the next. age_search_tables, after every move
// committed to the game, shifts the killers one ply down and clears the history;
// clear_search_state, for a new game or a benchmark position, empties the tables, the
// killers and the history. Each thread has its own memory: the calling thread's changes
// at once, every other thread's when it next catches up (catch_up_search_memory).
struct OrderingMemory {
    Move killer_move[MAX_PLY];  // the last quiet move that failed high, by ply
    int history_count[4096];    // quiet fail-highs, by the from-to bits of a move
    // Counts every change of a history count, so the search can tell whether the order
    // keys it computed from them are still current; only differences are looked at.
    uint32_t history_updates;
};
extern thread_local OrderingMemory ordering;

// ---- Shared between threads: the requests of the protocol thread to a running search,
// and what the search shows of its progress ----
// The protocol thread keeps reading while a search runs on a thread of its own; these
// are the only values both touch during the search, each an atomic of its own. The
// protocol thread clears the requests before it hands a computation over.
struct SearchSignals {
    // The interface ended the computation: every open node unwinds.
    std::atomic<bool> stop;
    // A new time budget, measured from budget_start_us (a reading of clock_us), replaces
    // the running one (the move pondered on was played), without a time extension; the
    // search takes it at its next look at the clock.
    std::atomic<bool> budget_changed;
    std::atomic<uint64_t> budget_start_us;
    std::atomic<int64_t> budget_planned_us;
    std::atomic<int64_t> budget_soft_us;
    std::atomic<int64_t> budget_hard_us;
    // The progress of the running computation, for status lines: its start, its nodes
    // (main and capture search) as of the last look at the clock, the iteration, and
    // the root move being searched with the count of root moves started out of the total.
    std::atomic<uint64_t> start_ms;
    std::atomic<uint64_t> nodes;
    std::atomic<int> iteration_depth;
    std::atomic<Move> root_move_current;
    std::atomic<int> root_moves_started;
    std::atomic<int> root_move_total;
    // The helper threads end their searches (the main search thread has its move), and
    // each helper's nodes as of its last look at the clock.
    std::atomic<bool> helpers_stop;
    std::atomic<uint64_t> helper_nodes[MAX_SEARCH_THREADS];
    std::atomic<int> helper_count;  // helpers searching in the running computation
};
extern SearchSignals signals;

// Takes a new time budget the protocol thread handed over, if there is one.
void take_new_budget();

// The nodes of every helper of the running computation, as they last showed them.
uint64_t helper_node_total();

// Shows the computation's nodes and root move to the status lines; a helper shows only
// its nodes.
inline void show_progress() {
    if (search.helper) {
        signals.helper_nodes[search.helper_index].store(search.node_count + search.qnode_count,
                                                        std::memory_order_relaxed);
        return;
    }
    signals.nodes.store(search.node_count + search.qnode_count, std::memory_order_relaxed);
    signals.root_move_current.store(search.root_move_current, std::memory_order_relaxed);
    signals.root_moves_started.store(search.root_moves_started, std::memory_order_relaxed);
}

// A move was committed to the game: the search's ply 1 of the last move is ply 0 of the
// next one, so its killers keep their use; the history counts belong to the old position
// and start afresh.
void age_search_tables();
// A new game, or a position that must be searched as if nothing came before it: empty
// transposition tables, no killers, no history.
void clear_search_state();
// Brings this thread's ordering memory up to the clears and agings other threads made
// since it last did; a search thread calls it before each computation, while the thread
// that clears or ages is idle.
void catch_up_search_memory();

// The clears and agings any thread made of one kind of per-thread memory, and how many
// of them one thread's copy has seen. A clear empties the memory, so the agings after it
// change nothing of an empty one: a copy that missed a clear only clears.
struct MemoryLedger {
    std::atomic<uint32_t> clears, agings;
};
struct MemorySeen {
    uint32_t clears, agings;
};
// An aging shifts the killers one ply and halves or clears the histories: after a ply
// ceiling's worth of them, one more changes nothing.
constexpr uint32_t MOST_AGINGS_THAT_MATTER = MAX_PLY;
// This thread's copy: cleared, aged, or brought up to the ledger with the memory's own
// clear and age functions.
void clear_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)());
void age_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)(), void (*age)());
void catch_up_memory(MemoryLedger& ledger, MemorySeen& seen, void (*clear)(), void (*age)());
// A computation starts: its node and evaluation counts from zero, no abort pending, no
// time extension. Called on the thread that searches, it leaves the requests in `signals`
// alone: a stop that came before the start still stops it.
void start_search_counters();

// A node of the tree stands at ply: the computation's selective depth reaches it.
inline void note_ply(int ply) {
    if (ply > search.selective_depth) search.selective_depth = ply;
}

// Monotonic time in microseconds (not the time of day); only differences are used.
uint64_t clock_us();
// The same clock in milliseconds.
uint64_t clock_ms();

// Microseconds since the computation started.
inline int64_t search_elapsed_us() { return (int64_t)(clock_us() - search.search_start_us); }
