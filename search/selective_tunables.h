// The selective search's tunable weights: the pruning margins and depths, the null
// move's reduction, the late-move reductions, the singular extension's margins, the
// capture search's delta margin, the aspiration window, the history bonus and the
// margins' scale for the network. Each has its reason here, its default (the value the
// engine plays with), and the range and step a tuning run tries it over. They are set
// before any search starts (from the command line) and only read while searches run, by
// every search thread.
#pragma once

// The weights in force. Written by set_selective_tunable alone, read by the search.
struct SelectiveTunables {
    // Reverse futility: up to this depth a node whose static score stands this far per
    // ply above beta is taken to hold it; the opponent's best reply rarely gains that much.
    int reverse_futility_depth;
    int reverse_futility_margin;
    // Razoring: this close to the leaves (see RAZOR_DEPTH), a static score this far per
    // ply below alpha is settled by the capture search alone when that confirms it.
    int razor_margin;
    // Null move: passing is searched null_move_base plies plus one for each
    // null_move_depth_step of depth shallower, and one more for each
    // null_move_margin_step the static score exceeds beta: the further above beta, the
    // less a pass needs to show.
    int null_move_base;
    int null_move_depth_step;
    int null_move_margin_step;
    // Futility: up to this depth a quiet move that gives no check cannot lift a static
    // score this far below alpha (a base and a step per ply) back above it.
    int futility_depth;
    int futility_base;
    int futility_step;
    // Late-move pruning: up to this depth only the first quiet moves are searched (see
    // late_move_count): the rest of a well-ordered list seldom holds the best move.
    int late_move_depth;
    // Captures that lose material by exchange are not searched up to this depth.
    int losing_capture_depth;
    // Late-move reductions: the reduction grows with the logarithms of depth and move
    // number, lmr_base_percent / 100 plus their product over lmr_divisor_percent / 100;
    // each lmr_history_step of history (the sum of the four quiet counts) takes a ply off.
    int lmr_base_percent;
    int lmr_divisor_percent;
    int lmr_history_step;
    // Singular extensions: from singular_depth on, a table move is extended when every
    // other move fails below the table score less singular_margin per ply; twice when
    // they fail double_extension_margin further still. A smaller margin extends more
    // often and costs more nodes.
    int singular_depth;
    int singular_margin;
    int double_extension_margin;
    // Capture search: a capture that cannot bring the static score within this margin of
    // alpha, even with the victim, is not tried.
    int delta_margin;
    // Aspiration: the first window lies this far on each side of the last score; a
    // narrow one cuts more but fails, and is searched again, more often.
    int aspiration_window;
    // The bonus of a cutoff to the history counts: history_bonus_scale times the square
    // of the depth, up to history_bonus_limit. A deep cutoff saved more, but one alone
    // must not drown the others.
    int history_bonus_scale;
    int history_bonus_limit;
    // The margins above are centipawns of the hand-written and tuned evaluations. The
    // network's scores run wider (a knight up reads about twice as much), so with the
    // network every margin is scaled by network_scale_percent / 100: a margin should
    // stand for about the same share of a game's odds whichever evaluation reads it.
    // Less than the whole ratio of about 170: the smaller widening played the better.
    int network_scale_percent;
};
extern SelectiveTunables selective_tunables;

// The reductions by depth and move number, built from the late-move weights (at start-up
// and whenever one of them is set). Rows and columns beyond the last count as the last.
constexpr int LMR_ROWS = 64;
extern int lmr_table[LMR_ROWS][LMR_ROWS];

// One weight as a tuning run sees it: its name, where it lives, its default, the range
// it may take and the step a tuner perturbs it by (its scale: a change of one step
// should move the play about as much for every weight).
struct TunableInfo {
    const char* name;
    int* value;  // its field in selective_tunables
    int default_value;
    int min_value;
    int max_value;
    double step;
};
// The weights in a fixed order, and how many there are.
extern const TunableInfo tunable_infos[];
extern const int TUNABLE_COUNT;

// The weight of that name (exact, case-sensitive), nullptr for none.
const TunableInfo* find_tunable(const char* name);
// Sets the weight to value when it lies within its range (true), else changes nothing
// (false). Rebuilds lmr_table when the weight enters it. Only while no search runs.
bool set_selective_tunable(const TunableInfo& info, int value);
// Every weight back to its default, lmr_table rebuilt.
void reset_selective_tunables();
