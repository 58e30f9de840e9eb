// The move computation: time allotment, book move, iterative deepening and the output
// lines, or pondering on the opponent's time.
#pragma once
#include "board/types.h"

// Thinks, prints and commits the engine's move and returns its game code; with ponder
// set, searches the position without a move of its own to play and returns -1.
int compute_move(int ponder);

// The first steps of every computation: zeroes the counters and flags, sets the time
// allotment and hard limit from the clock settings (as for pondering when ponder is
// set), reads the start time and reseeds the random generator.
void start_computation(int ponder);

// Iterative deepening from depth 1 up to depth_limit on the board for the side to move,
// whose checkers are given, within the limits start_computation set; prints a thinking
// line per iteration while posting is on. The move to play ends up first in row 0 of
// pv_moves.
void run_iterations(int depth_limit, Bitboard checkers);

// Iterative deepening from depth first_depth on, with the root move found so far kept:
// continues a search that the interface interrupted, at the depth it was in.
void continue_iterations(int first_depth, int depth_limit, Bitboard checkers);

// Prints the line of an iteration that has a root principal variation (while posting is
// on): the xboard thinking line, unless another front end installs its own.
extern void (*report_iteration)(int depth, uint32_t elapsed_ms);
