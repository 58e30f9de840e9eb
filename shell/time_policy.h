// The one time policy of both protocols: a computation's limits turned into the time the
// search plans to use, the time after which it stops unless it is in trouble (its soft
// limit) and the time it must never pass (its hard limit). Each playing style has its own
// plan. Plans are in microseconds: at the fastest clocks a move is worth less than a
// millisecond.
#pragma once
#include <cstdint>

#include "shell/limits.h"

// Longer than any search runs: the limits of a search only the interface, a depth or a
// node budget ends.
constexpr int64_t UNLIMITED_US = int64_t(1) << 50;

// Kept back from the clock on every move, by default: reading the move, the pipes and
// the interface's own work all run on the engine's time.
constexpr int64_t DEFAULT_MOVE_OVERHEAD_MS = 30;
// The most an interface may have kept back: more than any interface or network needs.
constexpr int LARGEST_MOVE_OVERHEAD_MS = 5000;

struct TimeBudget {
    // The time the move is planned to take, which the style's time hint scales; equal to
    // hard_us, the whole limit is to be spent (a fixed time per move).
    int64_t planned_us;
    int64_t soft_us;
    int64_t hard_us;
};

// The classic style's budget of a computation with these limits, overhead_ms kept back
// for the interface. Pondering, infinite analysis and a search with neither clock nor
// fixed time get UNLIMITED_US for all three. A fixed time per move is the soft and the
// hard limit at once, less a tenth and the overhead, so the interface never sees it
// overrun. With a clock, the soft limit is the clock spread over the moves to go plus
// the increment, the hard limit 30 % of the clock with an increment to rely on and 20 %
// without; neither goes past the clock less the overhead, and once the clock is under
// twice the overhead, half of it is kept back instead, so the plan shrinks with the
// clock and never reaches zero; with an increment, a move there plans on no more than
// the increment less the overhead, so the clock grows back. A clock at or below zero
// with an increment plans on the increment less the overhead; without one, the least
// plan. On a clock the engine only reckons, the interface never having reported one,
// the hard limit is at most twice the soft one. The planned time is the soft limit; no
// new iteration starts after half of it. Nothing is below 1 us.
TimeBudget plan_time(const SearchLimits& limits, int64_t overhead_ms);

// The selective style's plan, for the same limits. Searches without a clock of their own
// and a fixed time per move get what plan_time gives them, the fixed time to be spent
// whole; so does a clock at or below zero. On a clock, the planned time is the usable
// clock (as plan_time reckons it) spread over the moves to go (when the clock covers the
// game, 20 with an increment and 40 without) plus three quarters of the increment; the
// soft limit is three times that and the hard limit five times, all three within a
// share of the usable clock (a quarter, or 40 % with an increment to rely on); on a
// reckoned clock soft and hard are at most twice the plan. Under a second of usable
// clock, soft and hard are plan_time's soft limit, and half of that is planned.
TimeBudget plan_selective_time(const SearchLimits& limits, int64_t overhead_ms);
