// The one time policy of both protocols: a computation's limits turned into the time the
// search plans to use (its soft limit: no new iteration after half of it) and the time it
// must never pass (its hard limit), in milliseconds.
#pragma once
#include <cstdint>

#include "shell/limits.h"

// Longer than any search runs: the limits of a search only the interface, a depth or a
// node budget ends.
constexpr int64_t UNLIMITED_MS = int64_t(1) << 40;

// Kept back from the clock on every move, by default: reading the move, the pipes and
// the interface's own work all run on the engine's time.
constexpr int64_t DEFAULT_MOVE_OVERHEAD_MS = 30;

struct TimeBudget {
    int64_t soft_ms;
    int64_t hard_ms;
};

// The budget of a computation with these limits, overhead_ms kept back for the
// interface. Pondering, infinite analysis and a search with neither clock nor fixed time
// get UNLIMITED_MS for both. A fixed time per move is the soft and the hard limit at
// once, less a tenth and the overhead, so the interface never sees it overrun; with a
// clock, the soft limit is the clock spread over the moves to go plus the increment, the
// hard limit 30 % of the clock with an increment to rely on and 20 % without. Neither
// goes past the clock less the overhead, nor below 1 ms. On a clock the engine only
// assumed, the hard limit is at most twice the soft one.
TimeBudget plan_time(const SearchLimits& limits, int64_t overhead_ms);
