// The entry of every iteration: the per-iteration root state reset, then the search of
// the chosen style.
#include "search/root.h"

#include "search/alpha_beta.h"
#include "search/selective.h"

int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score) {
    if (style == STYLE_SELECTIVE) return selective_iteration(side, depth, checkers, previous_score);
    search.time_extension = 0;
    search.root_moves_started = 0;
    return alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE, NO_NULL_MOVE);
}

bool wants_another_iteration(SearchStyle style, uint32_t elapsed_ms) {
    if (style == STYLE_SELECTIVE) return selective_wants_another_iteration(elapsed_ms);
    // An iteration started after half the allotment would rarely finish in time.
    return (uint64_t)elapsed_ms <= (uint64_t)(search.time_allotment / 2);
}

void clear_style_state() {
    clear_search_state();
    clear_selective_state();
}

void age_style_state() {
    age_search_tables();
    age_selective_state();
}
