// The xboard command interpreter, the engine settings it keeps, and the test for
// pending input that lets a line stop a search.
#pragma once
#include <cstdio>
#include "board/types.h"

extern int engine_side;      // side the engine plays; -1 is force mode
extern int max_depth;        // iteration depth limit
extern int time_left;        // the engine's clock, centiseconds
extern int level_moves;      // moves per control; 0 or less: the whole game
extern int level_increment;  // seconds added per move
extern int ponder_enabled;   // think on the opponent's time
extern int post_enabled;     // print thinking and kibitz lines

// Size of the line buffer: a read takes at most LINE_BUFFER - 2 characters of a line,
// and a longer line is read as several.
constexpr int LINE_BUFFER = 256;

// Reads one line (its line end kept) into buf, which holds LINE_BUFFER bytes; 0 at the
// end of the stream.
int read_line(char* buf, FILE* stream);

// Blocks for one line and handles it: -2 for "quit" (and the end of input), 0 for
// "hard", the game code for a committed move, -1 for every other line.
int read_command();

// Handles a line already read (writable, LINE_BUFFER bytes) as read_command does.
int run_command(char* line);

// Handles a line as the opponent's move text; answers "UNKNOWN COMMAND: %s\n" when it is
// no legal move. Returns the code of commit_move, or -1.
int try_user_move(char* text, Side side);

// Nonzero when a line is waiting on stdin; never blocks and never reads. A failed test
// counts as input pending.
unsigned input_available();
