// The strength levels: node budgets and margins between measured anchor levels.
#include "shell/strength.h"

#include <cmath>
#include <cstdlib>

#include "shell/settings.h"

namespace {

struct StrengthAnchor {
    int elo;
    double nodes;
    double margin_cp;
};

// Anchor levels, weakest first. A weaker level both searches less (its eye for tactics)
// and may play a move up to its margin worse than its best (its judgement). Between two
// anchors the budget grows by the same factor per Elo point and the margin shrinks in
// proportion. Each anchor from 1500 up had its budget and margin set by matches until its
// level played as strong as its name says. The reference limits itself no lower than
// 1350, so the weakest anchor is an extrapolation: from 1500 to 1800 the plan gained 414
// measured Elo for 300 named, and the plan for 1000 lies that much further down the same
// line (at 1500 - 447 * 300 / 414, where 447 is what 1000 lies below 1500's measured
// 1447).
const StrengthAnchor kAnchors[] = {
    {1000, 2100, 77},
    {1500, 12000, 50},
    {1800, 60000, 25},
    {2000, 1500000, 0},
};
constexpr int kAnchorCount = (int)(sizeof kAnchors / sizeof kAnchors[0]);

// The fewest nodes a move may have: a budget that stops the first iterations leaves no
// lines to choose from.
constexpr double kLeastNodes = 64;
// The widest margin an extrapolated level may have: beyond it the level would give away
// pieces rather than play weakly.
constexpr double kWidestMarginCp = 200;

int clamp_elo(int elo) {
    if (elo < STRENGTH_MIN_ELO) return STRENGTH_MIN_ELO;
    if (elo > STRENGTH_MAX_ELO) return STRENGTH_MAX_ELO;
    return elo;
}

// The level `elo` on the straight line through anchors a and b: the budget's logarithm
// and the margin.
StrengthPlan on_line(const StrengthAnchor& a, const StrengthAnchor& b, int elo) {
    const double t = (double)(elo - a.elo) / (double)(b.elo - a.elo);
    const double nodes = a.nodes * std::pow(b.nodes / a.nodes, t);
    const double margin = a.margin_cp + (b.margin_cp - a.margin_cp) * t;
    StrengthPlan plan;
    plan.nodes = (uint64_t)(nodes < kLeastNodes ? kLeastNodes : nodes);
    plan.margin_cp = (int)(margin > kWidestMarginCp ? kWidestMarginCp : margin < 0 ? 0 : margin);
    return plan;
}

// A random bonus from 0 to `margin` inclusive.
int random_bonus(int margin) { return margin > 0 ? rand() % (margin + 1) : 0; }

}  // namespace

StrengthPlan strength_plan(int elo) {
    elo = clamp_elo(elo);
    int i = 0;
    while (i + 2 < kAnchorCount && elo > kAnchors[i + 1].elo) i++;
    return on_line(kAnchors[i], kAnchors[i + 1], elo);
}

bool strength_applies(const SearchLimits& limits, bool analysis) {
    return settings.limit_strength && !analysis && !limits.infinite;
}

void limit_to_strength(SearchLimits& limits) {
    const StrengthPlan plan = strength_plan(settings.elo);
    if (limits.nodes == 0 || limits.nodes > plan.nodes) limits.nodes = plan.nodes;
    if (limits.multi_pv < STRENGTH_LINES) limits.multi_pv = STRENGTH_LINES;
}

int choose_strength_line(const int* scores, int count) {
    const int margin = strength_plan(settings.elo).margin_cp;
    int chosen = 0;
    int chosen_total = scores[0] + random_bonus(margin);
    for (int i = 1; i < count; i++) {
        if (scores[i] < scores[0] - margin) break;
        const int total = scores[i] + random_bonus(margin);
        if (total > chosen_total) {
            chosen = i;
            chosen_total = total;
        }
    }
    return chosen;
}
