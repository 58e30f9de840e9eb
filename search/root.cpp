// The table of styles, and the entry of every iteration through it.
#include "search/root.h"

#include "search/alpha_beta.h"
#include "search/selective.h"
#include "search/selective_table.h"
#include "search/table_memory.h"
#include "search/transposition.h"

namespace {

// The classic style's root: a full window each time, with the time extension and the
// root's progress of the iteration starting afresh.
int classic_iteration(Side side, int depth, Bitboard checkers, int) {
    search.time_extension = 0;
    search.root_moves_started = 0;
    return alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE, NO_NULL_MOVE);
}

int classic_line(Side side, int depth, Bitboard checkers, int) {
    return alpha_beta(side, depth, checkers, 0, -MATE_SCORE, MATE_SCORE, ROOT_NODE, NO_NULL_MOVE);
}

// An iteration started after half the allotment would rarely finish in time.
bool classic_wants_another_iteration(int64_t elapsed_us) {
    return elapsed_us <= search.time_soft_us / 2;
}

}  // namespace

const StyleEntry style_entries[STYLE_COUNT] = {
    // The classic style keeps to one thread: its tree, node for node, is the one it has
    // always searched.
    {classic_iteration, classic_line, classic_wants_another_iteration, classic_table_bits,
     classic_table_bytes, transposition_table_bytes, resize_transposition_tables,
     keep_transposition_tables_resident, score_table_fill, clear_search_state, age_search_tables,
     catch_up_search_memory, false},
    {selective_iteration, selective_line, selective_wants_another_iteration, selective_table_bits,
     selective_bytes_of, selective_table_bytes, resize_selective_table,
     keep_selective_table_resident, selective_table_fill, clear_selective_state,
     age_selective_state, catch_up_selective_memory, true},
};

int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score) {
    return style_entries[style].iteration(side, depth, checkers, previous_score);
}

int search_root_line(SearchStyle style, Side side, int depth, Bitboard checkers,
                     int previous_score) {
    // A further line scores below the first by its nature: that must not read as trouble
    // that buys more time.
    const int extension = search.time_extension;
    search.root_moves_started = 0;
    const int score = style_entries[style].line(side, depth, checkers, previous_score);
    search.time_extension = extension;
    return score;
}

TableSizing size_style_tables(SearchStyle style, int mib) {
    size_t bytes[STYLE_COUNT];
    size_t largest = 0;
    for (int s = 0; s < STYLE_COUNT; s++) {
        bytes[s] = style_entries[s].bytes_of(style_entries[s].table_bits(mib));
        if (bytes[s] > largest) largest = bytes[s];
    }
    // Only one style's pages are resident at a time.
    if (!table_fits_memory(largest)) return TABLES_TOO_LARGE;
    for (int s = 0; s < STYLE_COUNT; s++) {
        const StyleEntry& e = style_entries[s];
        if (bytes[s] != e.table_bytes() && !e.resize(e.table_bits(mib))) return TABLES_NOT_MAPPED;
    }
    for (int s = 0; s < STYLE_COUNT; s++) style_entries[s].keep_resident(s == style);
    return TABLES_SIZED;
}

size_t style_table_bytes(SearchStyle style) { return style_entries[style].table_bytes(); }

int style_table_fill(SearchStyle style) { return style_entries[style].table_fill(); }

bool wants_another_iteration(SearchStyle style, int64_t elapsed_us) {
    return style_entries[style].wants_another_iteration(elapsed_us);
}

void clear_style_state() {
    for (const StyleEntry& e : style_entries) e.clear();
}

void age_style_state() {
    for (const StyleEntry& e : style_entries) e.age();
}

void catch_up_style_state() {
    for (const StyleEntry& e : style_entries) e.catch_up();
}
