// The move computation both protocols share: the limits turned into a time budget, the
// book move while the book lasts, otherwise iterative deepening in the chosen style. It
// prints nothing: results go back to the front end through the callbacks it installs.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "shell/limits.h"
#include "shell/time_policy.h"

// What a computation is for; the front ends answer some lines differently in each.
enum SearchPurpose : int {
    SEARCH_IDLE,
    SEARCH_MOVE,      // the engine's own move
    SEARCH_PONDER,    // the opponent's time
    SEARCH_ANALYSIS,  // analysis mode
};

// The most root lines an iteration may report.
constexpr int MAX_MULTI_PV = 64;

// One root line: its score from the view of the side to move, and its moves.
struct RootLine {
    int score;
    int length;
    Move moves[MAX_PLY];
};
// What one iteration reports to the front end: a copy, so that the search may run on
// while the front end prints it.
struct IterationReport {
    int depth;
    int selective_depth;  // the deepest ply a node of the computation stood at
    uint32_t elapsed_ms;  // since the computation started
    uint64_t nodes;       // main and capture search
    bool stopped;         // stopped part way: each line holds the best of the moves it finished
    int table_fill;       // per mille of the style's table in use
    // The root lines, best score first: one unless the limits asked for more (and the
    // position has more moves). The first is the principal variation.
    int line_count;
    RootLine lines[MAX_MULTI_PV];
};

// What the computation's end reports with its move.
struct MoveReport {
    Move move;
    Move ponder;  // the reply the line expects; NO_MOVE when none is known
    bool from_book;
    // The deepest finished iteration within the depth limit, and its score (0 and 0
    // for a book move).
    int depth;
    int score;
    uint64_t nodes, qnodes, evals;
    uint32_t elapsed_ms;  // when the last finished iteration ended; 0 without one
};

// Why a computation ended without a move.
enum NoMoveReason : int {
    NO_LEGAL_MOVE,  // mate or stalemate on the board
};

// How the driver hands its results back. Each thread has its own set, which the driver
// calls on the thread it runs on: the front end installs its own on the protocol thread,
// and the search thread's hands each report over to the protocol thread, which calls the
// front end's with it (shell/search_thread.h). A null function is not called.
struct EngineCallbacks {
    // An iteration finished, or was stopped after a root move raised its score.
    void (*iteration)(const IterationReport& report);
    // The computation's move.
    void (*best_move)(const MoveReport& report);
    // The computation had no move to choose.
    void (*no_move)(NoMoveReason why);
};
extern thread_local EngineCallbacks engine_callbacks;

// The iteration depth a limit of `depth` allows: the ceiling for NO_DEPTH_LIMIT, no
// iteration at all for 0 or less.
int depth_limit_of(const SearchLimits& limits);

// The time budget of a computation within `limits` in the style in force: the selective
// style's plan or the classic one's, the interface's move overhead kept back. What a
// computation starts with, and what a ponder hit hands over.
TimeBudget style_budget(const SearchLimits& limits);

// The limits a computation for `purpose` runs within: the given ones, narrowed by the
// strength limit where that applies.
SearchLimits computation_limits(const SearchLimits& limits, SearchPurpose purpose);

// One computation on this thread's board for `purpose` within `limits`: a book move
// when the limits allow one and the book has it, else iterative deepening; then
// best_move, or no_move when the side to move has no legal move.
void think(const SearchLimits& limits, SearchPurpose purpose);

// The move pondered on was played: the running ponder search, started with `limits`
// (as computation_limits gave them), becomes the engine's own search, timed from now,
// with no time extension. Called on the protocol thread while the search runs.
void ponder_hit(const SearchLimits& limits);

// The first steps of every computation: zeroes the counters and flags (the time
// extension among them), sets the soft and hard time limits and the node budget from
// `limits`, reads the start time and reseeds the random generator.
void start_computation(const SearchLimits& limits);

// Iterative deepening from depth 1 up to depth_limit on the board for the side to move,
// whose checkers are given, within the limits start_computation set; calls the iteration
// callback (when one is installed) after each depth with a root line. The move to play
// ends up first in row 0 of pv_moves.
void run_iterations(int depth_limit, Bitboard checkers);

// Whether a proven mate ends the iterations: on by default (a mate cannot be bettered),
// off for an analysis that a client follows depth by depth.
extern bool stop_at_mate;
