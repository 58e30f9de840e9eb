// What one computation may spend, as a value: each front end fills one from its own
// protocol (xboard's time, level, st and sd; UCI's go fields) and hands it to the driver.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "movegen/move_list.h"

// The depth field of limits without a depth limit.
constexpr int NO_DEPTH_LIMIT = -1;

struct SearchLimits {
    // The clock of the side to move, in milliseconds, when the interface gave one; an
    // overstepped clock may be negative.
    bool has_clock;
    int64_t clock_ms;
    int64_t increment_ms;  // added to the clock after each move
    // The clock is one the engine assumed, the interface never having reported one: it
    // never runs down, and an interface that keeps no clock may still give up on a move
    // that takes much longer than the usual one.
    bool clock_assumed;
    // Moves until the clock is next filled, this one included; 0: the clock covers the
    // rest of the game.
    int moves_to_go;
    int64_t move_time_ms;  // a fixed time per move; 0: the clock decides
    int depth;             // nominal iteration depth limit; NO_DEPTH_LIMIT: none
    uint64_t nodes;        // a budget of nodes for the computation; 0: none
    // Searching on until the interface stops it: pondering on the opponent's time, or an
    // analysis without end. Neither has a clock of its own.
    bool infinite;
    bool ponder;
    // The book may answer: a game move the book knows, not an analysis.
    bool use_book;
    // When the count is above 0, the root chooses only among these moves.
    int root_move_count;
    Move root_moves[MOVES_PER_PLY];
};

// Limits that allow nothing special: no clock, no depth, node or move limit, no book.
inline SearchLimits no_limits() {
    SearchLimits limits = {};
    limits.depth = NO_DEPTH_LIMIT;
    return limits;
}
