// The root of an iteration: which search style runs it, through one table of each
// style's entry points (its iteration, further lines, time hint, tables and memory), so
// that a style is added to the table rather than edited into every function below.
#pragma once
#include <cstddef>

#include "board/types.h"
#include "search/control.h"

// The playing styles: the full-width search the engine was built with, and the
// selective search that reduces and prunes most moves of a node.
enum SearchStyle : int { STYLE_CLASSIC, STYLE_SELECTIVE, STYLE_COUNT };

// One style's entry points.
struct StyleEntry {
    // One iteration and one further line of an iteration (see search_root and
    // search_root_line below).
    int (*iteration)(Side side, int depth, Bitboard checkers, int previous_score);
    int (*line)(Side side, int depth, Bitboard checkers, int previous_score);
    // Whether another iteration should start elapsed_us into the computation.
    bool (*wants_another_iteration)(int64_t elapsed_us);
    // Its tables: the index bits for a size in MiB, the bytes of those bits and of the
    // tables as mapped, the resizing (false: refused, the old tables kept), whether the
    // pages stay resident, and the per mille in use.
    int (*table_bits)(int mib);
    size_t (*bytes_of)(int bits);
    size_t (*table_bytes)();
    bool (*resize)(int bits);
    void (*keep_resident)(bool resident);
    int (*table_fill)();
    // The memory it keeps between computations: emptied, aged by one committed move, and
    // brought up to date on the calling thread.
    void (*clear)();
    void (*age)();
    void (*catch_up)();
    // Whether helper threads join its search when there are several.
    bool on_threads;
};

// The styles, by SearchStyle.
extern const StyleEntry style_entries[STYLE_COUNT];

// One iteration of iterative deepening at nominal depth `depth` for side to move (whose
// checkers are given) in the given style, with a full window; previous_score is the last
// finished iteration's score, for a style that aspires around it. Leaves the best line in
// row 0 of the principal-variation table (length 0 when stopped before any root move
// raised the score) and returns the score from side's view.
int search_root(SearchStyle style, Side side, int depth, Bitboard checkers, int previous_score);

// Whether another iteration should start elapsed_us into the computation, by the soft
// limit of the style: the classic one starts none after half the allotment, the
// selective one weighs the best move's stability, its share of the nodes and the
// score's drops.
bool wants_another_iteration(SearchStyle style, int64_t elapsed_us);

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

// Sizes every style's tables for `mib` MiB, each by its own rule (the classic pair as
// classic_table_bits says, the selective table as selective_table_bits), and keeps the
// pages of the style in use resident while the others' go back to the system. Never
// called during a search.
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

// Brings this thread's memory of every style up to the clears and agings other threads
// made: a search thread does so before each computation.
void catch_up_style_state();
