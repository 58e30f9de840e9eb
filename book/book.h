// The opening book: the engine's own earlier games, read from quorvanebook.pgn.
#pragma once
#include "board/types.h"

constexpr int BOOK_GAMES = 1024;
constexpr int BOOK_PLIES = 32;
constexpr const char* BOOK_FILE = "quorvanebook.pgn";
// Room for the name of the book file, terminator included.
constexpr int BOOK_PATH_SIZE = 4096;
// Room for one line of the book file: a read takes at most BOOK_LINE_SIZE - 2
// characters, and a longer line is read as several.
constexpr int BOOK_LINE_SIZE = 256;

// The file load_book reads: BOOK_FILE in the working directory unless a front end names
// another; an empty name means no book.
extern char book_file_name[BOOK_PATH_SIZE];
// The installed book, read when the working directory holds none: a path fixed when the
// engine is configured, or nullptr for a build with no installed data folder.
extern const char* const installed_book_file;
// Set in the environment (to anything but empty), it keeps the engine to the working
// directory's book, so a run can be sure no installed book takes part.
constexpr const char* NO_INSTALLED_BOOK_VARIABLE = "QUORVANE_NO_INSTALLED_BOOK";

// Per game row: 0 the engine played white, 1 black, 2 not usable or dropped.
extern int book_game_side[BOOK_GAMES];
// Rows per side still usable.
extern int book_game_count[2];
// Row g, slot p: the move at ply p of game g; a line ends at its first empty slot.
extern Move book_moves[BOOK_GAMES][BOOK_PLIES];
// The book is consulted on the engine's turn. Written only here: others switch it off
// with book_off.
extern int book_active;

// The file the last load read its games from, or nullptr when no book could be opened.
extern const char* book_source;

// Reads the book anew and sets up the initial position, with the book on when it holds
// a game. Its games are replayed on the board through the game record, silently.
void load_book();

// The game has left the book (a position set up, a move the book cannot follow).
void book_off();

// Returns the book to its state right after the last load_book (the position is left
// alone).
void rewind_book();

// The distinct book moves of the side to move in the current position, with the number
// of games that played each, at most `max`; returns how many. None once the book is off.
int book_moves_here(Move* moves, int* games, int max);

// A move chosen at random among the remaining games of the side to move at the current
// ply; NO_MOVE (and book_active cleared) when that side has no game left.
Move choose_book_move();

// Drops the games that did not continue with `move`, just played, or have no move at the
// new ply.
void prune_book(Move move);
