// The time policy: how much of the clock one move may use.
#include "shell/time_policy.h"

namespace {

constexpr int64_t US_PER_MS = 1000;
// Longer than any game: a longer time an interface names is taken as this, so that no
// product below overflows.
constexpr int64_t LONGEST_MS = int64_t(1) << 40;
// Moves assumed left in the game when the control covers the whole game.
constexpr int64_t DEFAULT_MOVES_TO_GO = 32;
// Of a fixed time per move, this part is kept back, and the overhead on top: the
// interface times the move from its own side of the pipes, with its own work included.
constexpr int64_t MOVE_TIME_RESERVE_PART = 10;
// The hard limit in tenths of the clock: more with an increment to rely on.
constexpr int64_t HARD_TENTHS_WITH_INCREMENT = 3;
constexpr int64_t HARD_TENTHS_WITHOUT = 2;
// Under this many overheads on the clock, the overhead is no longer kept back whole: the
// clock's half is, so that the plan keeps shrinking with the clock instead of sitting on
// a floor that the clock runs out under.
constexpr int64_t SMALL_CLOCK_OVERHEADS = 2;
// On a clock the engine only reckons a move may take at most this many times the
// planned time: an interface that sends no clock (gnome-chess) may also give up on an
// engine silent for 30 s, while the plan on the default five minutes is under 10 s.
constexpr int64_t RECKONED_CLOCK_HARD_FACTOR = 2;

// The selective style spends more of the clock early: its iterations stop when the best
// move has settled, so it seldom uses all it plans, and a later iteration usually
// finishes. Moves assumed to go when the control covers the game (twice as many without
// an increment, which would refill a clock spent early: a sudden-death game of 100 moves
// must not run out), the part of the increment counted on, the soft and hard limits as
// multiples of the plan (the hard one for a root move that fails low), and the most of
// the clock any one move may take.
constexpr int64_t SELECTIVE_MOVES_TO_GO = 20;
constexpr int64_t SELECTIVE_MOVES_TO_GO_WITHOUT_INCREMENT = 40;
constexpr int64_t SELECTIVE_INCREMENT_PERCENT = 75;
constexpr int64_t SELECTIVE_SOFT_FACTOR = 3;
constexpr int64_t SELECTIVE_HARD_FACTOR = 5;
constexpr int64_t SELECTIVE_CLOCK_PERCENT_WITH_INCREMENT = 40;
constexpr int64_t SELECTIVE_CLOCK_PERCENT_WITHOUT = 25;
// Under this much usable clock the selective style keeps within the classic plan's soft
// limit, fail low or not, and plans half of it (where the classic style stops starting
// iterations): there a move's overrun (the poll's step, the pipes, a loaded machine) is
// no longer small beside the plan, and long games must still not run out of time.
constexpr int64_t SELECTIVE_SMALL_CLOCK_US = 1000 * US_PER_MS;

int64_t at_least_one(int64_t us) { return us < 1 ? 1 : us; }

// Milliseconds of the limits in microseconds; below zero counts as zero.
int64_t us_of(int64_t ms) {
    if (ms < 0) return 0;
    return (ms > LONGEST_MS ? LONGEST_MS : ms) * US_PER_MS;
}

int64_t at_most(int64_t us, int64_t cap) { return us > cap ? cap : us; }

bool unlimited(const SearchLimits& limits) {
    return limits.ponder || limits.infinite || (!limits.has_clock && limits.move_time_ms <= 0);
}

// Whether the clock is under SMALL_CLOCK_OVERHEADS overheads, where the overhead can no
// longer be kept back whole.
bool small_clock(int64_t clock, int64_t overhead) {
    return clock < SMALL_CLOCK_OVERHEADS * overhead;
}

// The part of the clock a move may draw on: all but the overhead, or all but half once
// the clock is under twice the overhead.
int64_t usable_clock(int64_t clock, int64_t overhead) {
    return small_clock(clock, overhead) ? clock / 2 : clock - overhead;
}

// The moves the clock is spread over: those of this control and one more (the move after
// the control must not start on an empty clock), or `whole_game` moves.
int64_t moves_to_plan(const SearchLimits& limits, int64_t whole_game) {
    return limits.moves_to_go > 0 ? (int64_t)limits.moves_to_go + 1 : whole_game;
}

// A clock at or below zero, with an increment: the increment less the overhead is all a
// move can rely on.
bool living_on_increment(const SearchLimits& limits) {
    return limits.has_clock && limits.move_time_ms <= 0 && limits.clock_ms <= 0 &&
           limits.increment_ms > 0;
}

// A clock under twice the overhead, with an increment and no fixed time: a move may take
// only the increment less the overhead, so that the clock grows back to a cushion the
// pipes' delays cannot eat. Spending the whole increment there would leave a clock of a
// few milliseconds, and a few slow replies of the interface or a loaded machine (each
// longer than that) would lose on time.
bool refilling(const SearchLimits& limits, int64_t clock, int64_t overhead) {
    return limits.increment_ms > 0 && limits.move_time_ms <= 0 && small_clock(clock, overhead);
}

TimeBudget whole(int64_t us) {
    us = at_least_one(us);
    return {us, us, us};
}

}  // namespace

TimeBudget plan_time(const SearchLimits& limits, int64_t overhead_ms) {
    if (unlimited(limits)) return {UNLIMITED_US, UNLIMITED_US, UNLIMITED_US};
    const int64_t overhead = us_of(overhead_ms);
    const int64_t increment = us_of(limits.increment_ms);
    if (living_on_increment(limits)) return whole(increment - overhead);
    TimeBudget budget;
    const int64_t clock = us_of(limits.clock_ms);
    if (limits.move_time_ms > 0) {
        const int64_t move_time = us_of(limits.move_time_ms);
        budget.soft_us = budget.hard_us = move_time - move_time / MOVE_TIME_RESERVE_PART - overhead;
    } else {
        budget.soft_us = clock / moves_to_plan(limits, DEFAULT_MOVES_TO_GO) + increment;
        const int64_t tenths =
            limits.increment_ms != 0 ? HARD_TENTHS_WITH_INCREMENT : HARD_TENTHS_WITHOUT;
        budget.hard_us = clock * tenths / 10;
    }
    if (limits.clock_assumed)
        budget.hard_us = at_most(budget.hard_us, RECKONED_CLOCK_HARD_FACTOR * budget.soft_us);
    if (limits.has_clock) {
        // Never plan past the usable clock: with almost nothing left, the first depths
        // still give a move.
        const int64_t usable = usable_clock(clock, overhead);
        budget.soft_us = at_most(budget.soft_us, usable);
        budget.hard_us = at_most(budget.hard_us, usable);
        if (refilling(limits, clock, overhead)) {
            const int64_t refill = increment - overhead;
            budget.soft_us = at_most(budget.soft_us, refill);
            budget.hard_us = at_most(budget.hard_us, refill);
        }
    }
    budget.soft_us = at_least_one(budget.soft_us);
    budget.hard_us = at_least_one(budget.hard_us);
    budget.planned_us = budget.soft_us;
    return budget;
}

TimeBudget plan_selective_time(const SearchLimits& limits, int64_t overhead_ms) {
    const TimeBudget classic = plan_time(limits, overhead_ms);
    if (!limits.has_clock || limits.move_time_ms > 0 || unlimited(limits) ||
        living_on_increment(limits))
        return whole(classic.hard_us);
    const int64_t usable = usable_clock(us_of(limits.clock_ms), us_of(overhead_ms));
    if (usable < SELECTIVE_SMALL_CLOCK_US)
        return {at_least_one(classic.soft_us / 2), classic.soft_us, classic.soft_us};
    const int64_t percent = limits.increment_ms != 0 ? SELECTIVE_CLOCK_PERCENT_WITH_INCREMENT
                                                     : SELECTIVE_CLOCK_PERCENT_WITHOUT;
    const int64_t cap = usable * percent / 100;
    const int64_t increment = us_of(limits.increment_ms) * SELECTIVE_INCREMENT_PERCENT / 100;
    const int64_t whole_game =
        limits.increment_ms != 0 ? SELECTIVE_MOVES_TO_GO : SELECTIVE_MOVES_TO_GO_WITHOUT_INCREMENT;
    const int64_t planned = at_most(usable / moves_to_plan(limits, whole_game) + increment, cap);
    TimeBudget budget;
    budget.planned_us = at_least_one(planned);
    budget.soft_us = at_least_one(at_most(planned * SELECTIVE_SOFT_FACTOR, cap));
    budget.hard_us = at_least_one(at_most(planned * SELECTIVE_HARD_FACTOR, cap));
    if (limits.clock_assumed) {
        const int64_t reckoned_cap = RECKONED_CLOCK_HARD_FACTOR * budget.planned_us;
        budget.soft_us = at_most(budget.soft_us, reckoned_cap);
        budget.hard_us = at_most(budget.hard_us, reckoned_cap);
    }
    return budget;
}
