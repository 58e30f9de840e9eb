// The selective search's tunable weights, their defaults and ranges, and the reduction
// table built from them.
#include "search/selective_tunables.h"

#include <cmath>
#include <cstring>

#include "search/move_picker.h"

namespace {

void build_reduction_table() {
    const double base = selective_tunables.lmr_base_percent / 100.0;
    const double divisor = selective_tunables.lmr_divisor_percent / 100.0;
    for (int d = 1; d < LMR_ROWS; d++)
        for (int m = 1; m < LMR_ROWS; m++)
            lmr_table[d][m] = (int)(base + std::log(d) * std::log(m) / divisor);
}

}  // namespace

SelectiveTunables selective_tunables;
int lmr_table[LMR_ROWS][LMR_ROWS];

// The ranges keep every rule meaningful: the divisors and steps stay positive, a depth
// limit stays within the depths the rule was written for, the aspiration window widens
// by half of itself on a fail (so it must be above one), and a history bonus within
// HISTORY_LIMIT keeps the gravity update within bounds. Each row: the name, the field,
// the default, the range and the step.
//
// The margins, the reductions, the singular margins, the aspiration window and the
// history bonus are a tuning run's values (tools/spsa.py with the tuned evaluation, 5,200
// games at 60,000 nodes a move), kept because they won matches at the match clock with
// the tuned evaluation and the network alike. The aspiration window ended at the floor of
// its range; a narrower one has not been tried. The depth limits were left as set by
// hand: games at that node budget are too shallow to judge rules that act deep in a real
// game's tree. The network's scale was chosen by matches of its own.
const TunableInfo tunable_infos[] = {
    {"REVERSE_FUTILITY_DEPTH", &selective_tunables.reverse_futility_depth, 7, 3, 12, 1},
    {"REVERSE_FUTILITY_MARGIN", &selective_tunables.reverse_futility_margin, 74, 30, 160, 8},
    {"RAZOR_MARGIN", &selective_tunables.razor_margin, 327, 100, 600, 30},
    {"NULL_MOVE_BASE", &selective_tunables.null_move_base, 3, 1, 6, 1},
    {"NULL_MOVE_DEPTH_STEP", &selective_tunables.null_move_depth_step, 3, 2, 8, 1},
    {"NULL_MOVE_MARGIN_STEP", &selective_tunables.null_move_margin_step, 251, 60, 500, 25},
    {"FUTILITY_DEPTH", &selective_tunables.futility_depth, 6, 2, 10, 1},
    {"FUTILITY_BASE", &selective_tunables.futility_base, 74, 0, 250, 12},
    {"FUTILITY_STEP", &selective_tunables.futility_step, 109, 30, 200, 10},
    {"LATE_MOVE_DEPTH", &selective_tunables.late_move_depth, 8, 3, 14, 1},
    {"LOSING_CAPTURE_DEPTH", &selective_tunables.losing_capture_depth, 4, 1, 8, 1},
    {"LMR_BASE_PERCENT", &selective_tunables.lmr_base_percent, 105, 0, 200, 10},
    {"LMR_DIVISOR_PERCENT", &selective_tunables.lmr_divisor_percent, 225, 120, 400, 15},
    {"LMR_HISTORY_STEP", &selective_tunables.lmr_history_step, 13011, 4000, 40000, 1500},
    {"SINGULAR_DEPTH", &selective_tunables.singular_depth, 8, 4, 14, 1},
    {"SINGULAR_MARGIN", &selective_tunables.singular_margin, 2, 1, 6, 1},
    {"DOUBLE_EXTENSION_MARGIN", &selective_tunables.double_extension_margin, 29, 0, 100, 5},
    {"DELTA_MARGIN", &selective_tunables.delta_margin, 170, 50, 500, 20},
    {"ASPIRATION_WINDOW", &selective_tunables.aspiration_window, 8, 8, 80, 4},
    {"HISTORY_BONUS_SCALE", &selective_tunables.history_bonus_scale, 19, 4, 40, 2},
    {"HISTORY_BONUS_LIMIT", &selective_tunables.history_bonus_limit, 1314, 200, HISTORY_LIMIT, 150},
    {"NETWORK_SCALE_PERCENT", &selective_tunables.network_scale_percent, 135, 50, 250, 10},
};
const int TUNABLE_COUNT = (int)(sizeof tunable_infos / sizeof tunable_infos[0]);

const TunableInfo* find_tunable(const char* name) {
    for (int i = 0; i < TUNABLE_COUNT; i++)
        if (std::strcmp(tunable_infos[i].name, name) == 0) return &tunable_infos[i];
    return nullptr;
}

bool set_selective_tunable(const TunableInfo& info, int value) {
    if (value < info.min_value || value > info.max_value) return false;
    *info.value = value;
    if (info.value == &selective_tunables.lmr_base_percent ||
        info.value == &selective_tunables.lmr_divisor_percent)
        build_reduction_table();
    return true;
}

void reset_selective_tunables() {
    for (int i = 0; i < TUNABLE_COUNT; i++)
        *tunable_infos[i].value = tunable_infos[i].default_value;
    build_reduction_table();
}

namespace {

// The defaults are in force from start-up, before anything can search.
const bool defaults_ready = [] {
    reset_selective_tunables();
    return true;
}();

}  // namespace
