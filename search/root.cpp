// The entry of every iteration: the per-iteration root state reset, then the search of
// the chosen style.
#include "search/root.h"

#include "search/alpha_beta.h"
#include "search/selective.h"
#include "search/selective_table.h"
#include "search/table_memory.h"
#include "search/transposition.h"

int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score) {
    if (style == STYLE_SELECTIVE) return selective_iteration(side, depth, checkers, previous_score);
    search.time_extension = 0;
    search.root_moves_started = 0;
    return alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE, NO_NULL_MOVE);
}

int search_root_line(SearchStyle style, Side side, int depth, Bitboard checkers,
                     int previous_score) {
    // A further line scores below the first by its nature: that must not read as trouble
    // that buys more time.
    const int extension = search.time_extension;
    search.root_moves_started = 0;
    const int score = style == STYLE_SELECTIVE
                          ? selective_line(side, depth, checkers, previous_score)
                          : alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE,
                                       NO_NULL_MOVE);
    search.time_extension = extension;
    return score;
}

TableSizing size_style_tables(SearchStyle style, int mib) {
    const int classic_bits = classic_table_bits(mib);
    const int selective_bits = selective_table_bits(mib);
    const size_t classic = classic_table_bytes(classic_bits);
    const size_t selective = selective_bytes_of(selective_bits);
    // Only one style's pages are resident at a time.
    if (!table_fits_memory(classic > selective ? classic : selective)) return TABLES_TOO_LARGE;
    if (classic != transposition_table_bytes() && !resize_transposition_tables(classic_bits))
        return TABLES_NOT_MAPPED;
    if (selective != selective_table_bytes() && !resize_selective_table(selective_bits))
        return TABLES_NOT_MAPPED;
    keep_transposition_tables_resident(style == STYLE_CLASSIC);
    keep_selective_table_resident(style == STYLE_SELECTIVE);
    return TABLES_SIZED;
}

size_t style_table_bytes(SearchStyle style) {
    return style == STYLE_SELECTIVE ? selective_table_bytes() : transposition_table_bytes();
}

int style_table_fill(SearchStyle style) {
    return style == STYLE_SELECTIVE ? selective_table_fill() : score_table_fill();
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

void catch_up_style_state() {
    catch_up_search_memory();
    catch_up_selective_memory();
}
