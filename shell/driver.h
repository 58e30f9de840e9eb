// The move computation both protocols share: the limits turned into a time budget, the
// book move while the book lasts, otherwise iterative deepening in the chosen style. It
// prints nothing: results go back to the front end through the callbacks it installs.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "shell/limits.h"

// What the running search is for; the input poll answers some lines differently in each.
enum SearchPurpose : int {
    SEARCH_IDLE,
    SEARCH_MOVE,      // the engine's own move
    SEARCH_PONDER,    // the opponent's time
    SEARCH_ANALYSIS,  // analysis mode
};
extern SearchPurpose search_purpose;

// The most root lines an iteration may report.
constexpr int MAX_MULTI_PV = 64;

// One root line: its score from the view of the side to move, and its moves.
struct RootLine {
    int score;
    int length;
    Move moves[MAX_PLY];
};
// The root lines of the last reported iteration, best score first: one unless the limits
// asked for more (and the position has more moves). The first is the principal variation
// of row 0 of the table.
extern RootLine root_lines[MAX_MULTI_PV];
extern int root_line_count;

// Why a computation ended without a move.
enum NoMoveReason : int {
    NO_LEGAL_MOVE,  // mate or stalemate on the board
};

// How the driver hands its results back; the front end installs its own before it
// starts a computation, and each function is called on the thread of the search.
struct EngineCallbacks {
    // An iteration finished, or was stopped after a root move raised its score: its
    // depth, the search's principal variation in row 0 of the table (and every line in
    // root_lines), and the time since the computation started.
    void (*iteration)(int depth, uint32_t elapsed_ms);
    // The computation's move, the reply it expects (NO_MOVE when none is known) and
    // whether the move came from the book.
    void (*best_move)(Move move, Move ponder, bool from_book);
    // The computation had no move to choose.
    void (*no_move)(NoMoveReason why);
};
extern EngineCallbacks engine_callbacks;

// The iteration depth a limit of `depth` allows: the ceiling for NO_DEPTH_LIMIT, no
// iteration at all for 0 or less.
int depth_limit_of(const SearchLimits& limits);

// One computation on the current position for `purpose` within `limits`: a book move
// when the limits allow one and the book has it, else iterative deepening; then
// best_move, or no_move when the side to move has no legal move.
void think(const SearchLimits& limits, SearchPurpose purpose);

// The move pondered on was played: the running ponder search becomes the engine's own
// search, timed from now by the limits it was started with, with no time extension.
void ponder_hit();

// The first steps of every computation: zeroes the counters and flags (the time
// extension among them), sets the soft and hard time limits and the node budget from
// `limits`, reads the start time and reseeds the random generator.
void start_computation(const SearchLimits& limits);

// Iterative deepening from depth 1 up to depth_limit on the board for the side to move,
// whose checkers are given, within the limits start_computation set; calls the iteration
// callback (when one is installed) after each depth with a root line. The move to play
// ends up first in row 0 of pv_moves.
void run_iterations(int depth_limit, Bitboard checkers);

// Milliseconds the last finished iteration had taken since its computation started; 0
// until one finishes (so after a book move).
uint32_t last_iteration_ms();

// Whether a proven mate ends the iterations: on by default (a mate cannot be bettered),
// off for an analysis that a client follows depth by depth.
extern bool stop_at_mate;
