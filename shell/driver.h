// The move computation: time allotment, book move, iterative deepening and the output
// lines, or pondering on the opponent's time, or analysis without end.
#pragma once
#include "board/types.h"

// What the running search is for; the input poll answers some lines differently in each.
constexpr int SEARCH_IDLE = 0;
constexpr int SEARCH_MOVE = 1;      // the engine's own move
constexpr int SEARCH_PONDER = 2;    // the opponent's time
constexpr int SEARCH_ANALYSIS = 3;  // analysis mode
extern int search_purpose;

// Thinks, prints and commits the engine's move and returns its game code; with ponder
// set, searches the position without a move of its own to play and returns -1.
int compute_move(int ponder);

// Searches the current position in analysis: a thinking line per finished depth, no
// move played, until the depth limit, a found mate or a line from the interface.
void analyse_position();

// The first steps of every computation: zeroes the counters and flags, sets the time
// allotment and hard limit from the clock settings (as for pondering when ponder is
// set), reads the start time and reseeds the random generator.
void start_computation(int ponder);

// Iterative deepening from depth 1 up to depth_limit on the board for the side to move,
// whose checkers are given, within the limits start_computation set; prints a thinking
// line per iteration while posting is on. The move to play ends up first in row 0 of
// pv_moves.
void run_iterations(int depth_limit, Bitboard checkers);

// Prints the root's principal variation, each move followed by one blank.
void print_pv();

// "Hint: MOVE" when a principal variation of the current position is known; nothing
// otherwise.
void print_hint();

// The analysis status line: "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE".
void print_search_status();

// Iterative deepening from depth first_depth on, with the root move found so far kept:
// continues a search that the interface interrupted, at the depth it was in.
void continue_iterations(int first_depth, int depth_limit, Bitboard checkers);

// Prints the line of an iteration that has a root principal variation (while posting is
// on): the xboard thinking line, unless another front end installs its own.
extern void (*report_iteration)(int depth, uint32_t elapsed_ms);

// Chooses the playing style (1 selective, 0 classic); a change empties the search tables
// and ordering memory of both, as for a fresh session.
void set_search_style(int selective);

// Takes every "--search classic|selective" pair out of the arguments, wherever it
// stands, and sets the style it names; false when the word after it names no style.
bool take_style_argument(int& argc, char** argv);
