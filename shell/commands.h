// The xboard command interpreter, the engine settings it keeps, and the reading of the
// interface while a computation runs, which answers some lines at once and lets others
// stop it.
#pragma once
#include <cstdio>
#include "board/types.h"
#include "movegen/move_list.h"

extern int engine_side;  // side the engine plays; -1 is force mode
extern int max_depth;    // iteration depth limit
// The engine's clock, centiseconds: the last "time" the interface reported, and from
// then on the engine's own reckoning (see reckon_own_move) until the next report.
extern int time_left;
// Whether the interface reported the clock with "time" in this game; until then
// time_left is the engine's own reckoning alone, from the control's base time.
extern bool clock_reported;
extern int level_moves;         // moves per control; 0 or less: the whole game
extern int level_increment_ms;  // added per move
extern int level_base_cs;       // the time of each session of the control, centiseconds
extern int move_time_ms;        // fixed time per move ("st"); 0: the clock decides
// The protocol version the interface announced: 1 until "protover 2" or higher. From 2
// on, moves are sent as "move MOVE", refused moves as "Illegal move: MOVE" and mate
// scores in the 100000 + N form.
extern int protocol_version;
extern int analyze_mode;  // searching the position without end, playing no move
extern int analysis_due;  // the analysed position changed: search it (again)
// The last setboard was refused: the engine has no position the interface knows, and
// makes no move of its own until "new" or a setboard it accepts.
extern int position_refused;
// A line read during the engine's own search asks to end it without a move ("result").
extern int stop_without_move;
// The moves "exclude" took out of the analysis of the position whose key is
// excluded_key; a list for another position is empty.
extern Move excluded_moves[MOVES_PER_PLY];
extern int excluded_count;
extern uint64_t excluded_key;
// Nodes per second the interface set with "nps": the clock's time becomes a node
// budget; 0: the clock is real time.
extern int node_rate;
// A ping that came while the engine was thinking on its move: it is answered after the
// move. -1 when none waits.
extern int deferred_ping;

// What a line did, for the session loop to act on.
enum LineResult : int {
    LINE_QUIT,         // "quit", or the end of input
    LINE_DONE,         // carried out (or refused); nothing follows from it
    LINE_MAY_PONDER,   // the game goes on: after a move, "hard" or "playother", pondering may start
    LINE_GAME_ENDED,   // a move ended the game
    LINE_NOT_COMMAND,  // "." outside analysis: the line is tried as a move instead
};

// The clock, in centiseconds, of a search that no clock limits (analysis to a fixed
// depth, pondering, a benchmark): more than any search lasts.
constexpr int NO_CLOCK = 99999999;

// The control's base time before "level" names one: five minutes, in centiseconds.
constexpr int DEFAULT_TIME_LEFT = 30000;

// The engine's own clock after its own move of this game that took elapsed_ms, its
// side's moves_made-th of the game: that time and the move overhead taken off (rounded
// up to the centisecond),
// the increment added, and the base time added again when the move completes a session
// of the control. An interface that sends no "time" is timed by this alone; one that
// does replaces it at every report.
void reckon_own_move(int64_t elapsed_ms, int moves_made);

// The default depth limit, which "new" restores.
constexpr int DEFAULT_MAX_DEPTH = 32;

// Size of the line buffer: a read takes at most LINE_BUFFER - 2 bytes of a line, and a
// longer line is read as several.
constexpr int LINE_BUFFER = 256;

// Reads one line (its line end kept) into buf, which holds LINE_BUFFER bytes, and
// terminates it; returns the number of bytes read, NUL bytes included, so 0 only at the
// end of the stream.
int read_line(char* buf, FILE* stream);

// Blocks for one line (or takes the one read during the last computation) and handles it.
LineResult read_command();

// Reads the interface's next line (LINE_BUFFER bytes, line end kept), the one read during
// the last computation first: 0 at the end of input, 1 a line, 2 a line too long to take, 3 a
// line holding a NUL byte; lines 2 and 3 are read to their end and refused whole.
// read_command is read_next_line followed by handle_line.
int read_next_line(char* line);

// Handles a line read by read_next_line with its `state`, as read_command does.
LineResult handle_line(char* line, int state);

// Handles a line as the opponent's move text; answers "UNKNOWN COMMAND: %s\n" when it is
// no legal move (or "Illegal move: MOVE" from protocol version 2 on when the text is a
// move that is not legal here). A legal move past the last ply a game holds leaves the
// engine without a position, as a refused setboard does, and is answered with the reason
// in a tellusererror line. LINE_MAY_PONDER or LINE_GAME_ENDED for a committed move,
// LINE_DONE otherwise.
LineResult try_user_move(char* text, Side side);

// Reads the interface until the computation started with start_thinking has ended and
// its reports were delivered. Lines that need no search of their own are answered at
// once and the search goes on: a draw offer, the clocks, names, ratings, post and nopost,
// hint, a ping while pondering or analysing (one during the engine's own search is
// answered after its move), "." in analysis. "?" ends the engine's own search; any other
// line ends the computation and is kept for read_command, and the lines after it are
// read only then, so every line is handled in the order it came.
void listen_while_thinking();

// Whether the poll has read a line that stopped the search and waits for read_command.
bool line_kept();

// Prints "pong N" for a ping kept back during the engine's own search.
void answer_deferred_ping();
