// The xboard side of the engine: a computation built from the interface's clock, level,
// st and sd settings; the thinking, move, kibitz and status lines it prints; and the
// session loop that decides on each pass whether to think, to ponder, to analyse or to
// read the interface's next line.
#pragma once
#include "shell/commands.h"
#include "shell/limits.h"

// The limits xboard's settings give a computation: the clock (the interface's report,
// or the engine's own reckoning) and the control, whose moves to go are counted from the
// moves of this game, a fixed time per move, the depth limit; a ponder search has no
// clock of its own.
SearchLimits xboard_limits(bool ponder);

// Thinks, prints and commits the engine's move (pondering instead, without a move of its
// own, when ponder is set). LINE_MAY_PONDER or LINE_GAME_ENDED after a committed move,
// LINE_DONE when no move was made.
LineResult compute_move(bool ponder);

// Searches the current position in analysis: a thinking line per finished depth, no
// move played, until the depth ceiling or a line from the interface.
void analyse_position();

// "Hint: MOVE" when a principal variation of the current position is known; nothing
// otherwise.
void print_hint();

// The analysis status line: "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE".
void print_search_status();

// Installs the xboard callbacks of the driver (the thinking line, the move with its
// kibitz and result lines, the deferred pong); xboard_session does it at its start.
void install_xboard_callbacks();

// The xboard session from its first line (read by read_next_line with its `state`) to
// "quit" or the end of input. before_each_pass, when given, runs before every pass of
// the loop (a fuzzer holds the depth down with it).
void xboard_session(char* first_line, int state, void (*before_each_pass)());
