// The selective search, the second playing style: a principal-variation search that
// prunes and reduces the moves unlikely to matter (null move, reverse futility,
// futility, late-move pruning and reductions), with a capture search that skips losing
// captures, its own transposition table and staged move ordering. It shares the
// stopping, draw and root-filter rules, the counters and the principal variation of
// search/control.h with the classic search.
#pragma once
#include "board/types.h"

// The static score of the board for side, material included, from side's view: the
// network's when network_eval_enabled is set, the tuned evaluation when
// tuned_eval_enabled is, else material and the described evaluation. The one place the
// selective search gets its evaluation from; the network reads network_stack, which the
// search keeps in step with its moves (a call outside a search must reset it first).
int selective_static_eval(Side side);

// One iteration at nominal depth `depth` (at least 0; depth 1 is the first iteration of
// a computation and starts a new table generation) for side, whose checkers are given.
// From a few plies on it first searches a window around previous_score
// and widens it on a fail. Leaves the best line in search.pv_moves[0][0 ..
// search.pv_length[0]) and returns its score from side's view. Stops by poll_says_stop,
// which sets search.abort_search; stopped before any root move raised the score, it
// leaves search.pv_length[0] == 0. Honours the root move filter, counts nodes, and keeps
// the root's progress (root_move_current, root_moves_started) up to date.
int selective_iteration(Side side, int depth, Bitboard checkers, int previous_score);

// The same search of one line without the iteration's records: a further line of an
// iteration whose first line selective_iteration searched.
int selective_line(Side side, int depth, Bitboard checkers, int previous_score);

// Whether the driver should start another iteration, elapsed_us into the computation:
// while the time gone is below search.time_planned_us, scaled down while the best move
// stays the same and takes most of the nodes, and up when it changed, the other moves
// needed work or the score fell; never past the soft limit (search.time_soft_us).
// Always, when the plan is the hard limit itself (a fixed time per move).
bool selective_wants_another_iteration(int64_t elapsed_us);

// A new game or a change of style: the table, killers, counter-moves and history
// emptied.
void clear_selective_state();
// A move was committed to the game: the killers move a ply down, the history fades.
// Both act on the calling thread's memory at once and on each other thread's when it
// catches up.
void age_selective_state();
// Brings this thread's killers, counter-moves and history up to the clears and agings
// since it last did (see catch_up_memory).
void catch_up_selective_memory();
