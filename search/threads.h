// The helper threads of the selective style's search on several threads: each searches
// the root the main search thread gives it, at its own depths and with its own board,
// histories and counts, and shares only the selective table. What they store there
// steers the main search thread, which alone decides when to stop and which move to
// play; the helpers report nothing.
#pragma once
#include "board/types.h"
#include "search/control.h"

// Makes `count` - 1 helpers (count from 1 to MAX_SEARCH_THREADS; 1: none), ending or
// starting threads as needed. Only while no computation runs.
void set_search_threads(int count);

// The threads a computation of the selective style runs on, the main one included.
int search_thread_count();

// The main search thread starts every helper on a copy of its board and root move filter,
// whose side to move has the given checkers; each first brings its memory up to date. Helper
// i (from 1) searches each depth d as d + helper_depth_offset(i). Nothing happens without
// helpers.
void start_helpers(Bitboard checkers);

// The depth a helper adds to each iteration: every second helper searches one ply
// deeper, so the threads finish their iterations at different times and the deeper
// ones fill the table ahead of the main thread.
constexpr int helper_depth_offset(int helper) { return helper & 1; }

// Asks every helper to end its search and waits until all have: after it the helpers
// touch nothing until the next start_helpers.
void stop_helpers();
