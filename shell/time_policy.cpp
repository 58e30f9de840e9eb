// The time policy: how much of the clock one move may use.
#include "shell/time_policy.h"

namespace {

// Moves assumed left in the game when the control covers the whole game.
constexpr int64_t DEFAULT_MOVES_TO_GO = 32;
// Of a fixed time per move, this part is kept back, and the overhead on top: the
// interface times the move from its own side of the pipes, with its own work included.
constexpr int64_t MOVE_TIME_RESERVE_PART = 10;
// The hard limit in tenths of the clock: more with an increment to rely on.
constexpr int64_t HARD_TENTHS_WITH_INCREMENT = 3;
constexpr int64_t HARD_TENTHS_WITHOUT = 2;
// On an assumed clock a move may take at most this many times the planned time: an
// interface that sends no clock (gnome-chess) gives up on an engine silent for 30 s,
// while the plan on the default five minutes is under 10 s a move.
constexpr int64_t ASSUMED_CLOCK_HARD_FACTOR = 2;

int64_t at_least_one(int64_t ms) { return ms < 1 ? 1 : ms; }

}  // namespace

TimeBudget plan_time(const SearchLimits& limits, int64_t overhead_ms) {
    if (limits.ponder || limits.infinite || (!limits.has_clock && limits.move_time_ms <= 0))
        return {UNLIMITED_MS, UNLIMITED_MS};
    TimeBudget budget;
    const int64_t clock = limits.clock_ms < 0 ? 0 : limits.clock_ms;
    if (limits.move_time_ms > 0) {
        const int64_t reserve = limits.move_time_ms / MOVE_TIME_RESERVE_PART + overhead_ms;
        budget.soft_ms = budget.hard_ms = limits.move_time_ms - reserve;
    } else {
        // The moves to go of this control, and one more: the move after the control
        // must not start on an empty clock.
        const int64_t moves =
            limits.moves_to_go > 0 ? (int64_t)limits.moves_to_go + 1 : DEFAULT_MOVES_TO_GO;
        budget.soft_ms = clock / moves + limits.increment_ms;
        const int64_t tenths =
            limits.increment_ms != 0 ? HARD_TENTHS_WITH_INCREMENT : HARD_TENTHS_WITHOUT;
        budget.hard_ms = clock * tenths / 10;
    }
    if (limits.clock_assumed && budget.hard_ms > ASSUMED_CLOCK_HARD_FACTOR * budget.soft_ms)
        budget.hard_ms = ASSUMED_CLOCK_HARD_FACTOR * budget.soft_ms;
    if (limits.has_clock) {
        // Never plan past the clock less its reserve; with almost nothing left, the first
        // depths still give a move.
        const int64_t usable = clock - overhead_ms;
        if (budget.soft_ms > usable) budget.soft_ms = usable;
        if (budget.hard_ms > usable) budget.hard_ms = usable;
    }
    budget.soft_ms = at_least_one(budget.soft_ms);
    budget.hard_ms = at_least_one(budget.hard_ms);
    return budget;
}
