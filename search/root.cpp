// The entry of every iteration: the per-iteration root state reset, then the search of
// the chosen style.
#include "search/root.h"

#include "search/alpha_beta.h"

int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score) {
    (void)style;
    (void)previous_score;
    search.time_extension = 0;
    search.root_moves_started = 0;
    return alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE, NO_NULL_MOVE);
}
