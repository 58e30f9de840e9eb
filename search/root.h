// The root of an iteration: which search style runs it, the moves the interface lets the
// root choose from, the root's progress for the interface, and the time extension the
// root's first score may buy. The node searches call the root duties below at ply 0 and
// nowhere else.
#pragma once
#include <cstddef>

#include "board/types.h"
#include "search/control.h"
#include "search/tree_rules.h"

// The playing styles: the full-width search the engine was built with, and the
// selective search that reduces and prunes most moves of a node.
enum SearchStyle : int { STYLE_CLASSIC, STYLE_SELECTIVE };

// One iteration of iterative deepening at nominal depth `depth` for side to move (whose
// checkers are given) in the given style, with a full window; previous_score is the last
// finished iteration's score, for a style that aspires around it. Leaves the best line in
// row 0 of the principal-variation table (length 0 when stopped before any root move
// raised the score) and returns the score from side's view.
int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score);

// Whether another iteration should start elapsed_ms into the computation, by the soft
// limit of the style: the classic one starts none after half the allotment, the
// selective one weighs the best move's stability and the score's drops.
bool wants_another_iteration(SearchStyle style, uint32_t elapsed_ms);

// A further line of the same iteration, searched after the ones before it were taken out
// of the root's moves by the move filter: as search_root, previous_score being this
// line's score at the last depth, but the iteration's own records (its first score's
// time extension, the selective style's stability of the best move) stay those of the
// first line.
int search_root_line(SearchStyle style, Side side, int depth, Bitboard checkers,
                     int previous_score);

// The table memory the interface may ask for, in MiB, and the default.
constexpr int SMALLEST_HASH_MIB = 1;
constexpr int LARGEST_HASH_MIB = 4096;
constexpr int DEFAULT_HASH_MIB = 48;

// What sizing the tables did.
enum TableSizing : int {
    TABLES_SIZED,       // done (tables of a new size start empty)
    TABLES_TOO_LARGE,   // more than the machine's memory allows; the old tables stay
    TABLES_NOT_MAPPED,  // the system refused the memory; the old tables stay
};

// Sizes both styles' tables for `mib` MiB, each by its own rule (the classic pair as
// classic_table_bits says, the selective table as selective_table_bits), and keeps the
// pages of the style in use resident while the other style's go back to the system.
// Never called during a search.
TableSizing size_style_tables(SearchStyle style, int mib);

// Bytes of the style's tables as mapped now.
size_t style_table_bytes(SearchStyle style);

// Per mille of the style's table holding entries (the classic style's score table).
int style_table_fill(SearchStyle style);

// Empties what a style remembers between computations (tables, killers, history): a new
// game, a change of style.
void clear_style_state();

// A move was committed to the game: each style's memory moves on by one move.
void age_style_state();

// Brings this thread's memory of both styles up to the clears and agings other threads
// made: a search thread does so before each computation.
void catch_up_style_state();

// A root score this far below the previous iteration's buys extra time; recovering to
// within the second margin gives it back.
constexpr int TROUBLE_MARGIN = 40;
constexpr int RECOVERY_MARGIN = 20;

// The stored move if the root may play it, else NO_MOVE: a move the interface excluded
// must not be searched first, or at all.
inline Move root_choice(Move move) {
    if (search.root_move_filter_count > 0 && !root_allows(move)) return NO_MOVE;
    return move;
}

// Keeps, in order, only the root moves the interface allows; returns their count, which
// also becomes the root list's count.
inline int filter_root_moves(Move* list, int n) {
    if (search.root_move_filter_count == 0) return n;
    int kept = 0;
    for (int j = 0; j < n; j++)
        if (root_allows(list[j])) list[kept++] = list[j];
    return ply_move_count[0] = kept;
}

// The root starts searching `move`: the interface's status line names it and counts it.
inline void note_root_move_started(Move move) {
    search.root_move_current = move;
    search.root_moves_started++;
}

// The first root move falling well below the last iteration's score means the position
// needs more thought than the normal allotment.
inline void judge_first_root_score(int score) {
    search.time_extension =
        (search.iteration_depth > 1 &&
         score < search.iteration_score[search.iteration_depth - 1] - TROUBLE_MARGIN)
            ? 1
            : 0;
}

// A root move that brings the score back near the last iteration's ends the extension.
inline void judge_root_recovery(int score) {
    if (search.iteration_depth > 1 &&
        score > search.iteration_score[search.iteration_depth - 1] - RECOVERY_MARGIN)
        search.time_extension = 0;
}
