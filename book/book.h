// The opening book: the engine's own earlier games, read from quorvanebook.pgn, or the
// games of a PGN file the user names.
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
// The most bytes a load reads of the book file: a full book (BOOK_GAMES games, their tags
// and move lines) takes well under a mebibyte, so this leaves room for games of other
// players and comments, and bounds the time a huge file can cost a "new".
constexpr long BOOK_BYTES = 4L << 20;

// The file load_book reads: BOOK_FILE in the working directory unless a front end names
// another; an empty name means no book.
extern char book_file_name[BOOK_PATH_SIZE];
// The installed book at the path fixed when the engine is configured, or nullptr for a
// build with no installed data folder.
extern const char* const installed_book_file;
// The installed book found from the running executable: the data folder at the place the
// install puts it relative to the program's own folder, so an engine installed with
// `cmake --install --prefix` elsewhere finds the book installed beside it. nullptr when
// the build has no installed data folder or the executable's path cannot be read.
const char* executable_book_file();
// The repository's book (data/quorvanebook.pgn of the source tree) when the running
// program is the one the build wrote into its build folder, so an engine that was never
// installed plays from its book wherever an interface starts it; nullptr for any other
// program (an installed one, or a copy elsewhere).
const char* build_tree_book_file();
// Set in the environment (to anything but empty), it keeps the engine to the working
// directory's book, so a run can be sure no book of the repository or the install takes
// part.
constexpr const char* NO_INSTALLED_BOOK_VARIABLE = "QUORVANE_NO_INSTALLED_BOOK";

// Per game row: WHITE or BLACK, the side the engine played in that game and plays from
// it; BOOK_ROW_BOTH, a game of a file the user named that names no side of the engine's,
// played from by either side; BOOK_ROW_UNUSED, not usable or dropped.
constexpr int BOOK_ROW_UNUSED = 2;
constexpr int BOOK_ROW_BOTH = 3;
extern int book_game_side[BOOK_GAMES];
// Rows per side still usable (a row of both sides counts for each).
extern int book_game_count[2];
// Row g, slot p: the move at ply p of game g; a line ends at its first empty slot.
extern Move book_moves[BOOK_GAMES][BOOK_PLIES];
// The book is consulted on the engine's turn. Written only here: others switch it off
// with book_off.
extern int book_active;

// The file the last load read its games from, or nullptr when no book could be opened.
extern const char* book_source;

// How the last load ended with its file.
enum BookEnd {
    BOOK_READ_WHOLE,   // read to its end, or to the last game a book holds; or no file
    BOOK_NOT_REGULAR,  // a device, FIFO, socket or folder: not opened for reading
    BOOK_BINARY,       // a NUL or other control byte: reading stopped before its line
    BOOK_TOO_LONG,     // reading stopped at BOOK_BYTES
};
extern BookEnd book_end;
// The path book_end speaks of (the file refused, or the one whose reading stopped), or
// nullptr when the last load read its file whole.
extern const char* book_end_path;
// The games of the last load whose move line stopped at a word that does not replay.
extern int book_games_cut;

// What book_end says, in words for a message ("not a regular file", ...); nullptr for
// BOOK_READ_WHOLE.
const char* book_end_text();

// Called by load_book for each move word of the book that does not replay: the word with
// every byte outside printable ASCII shown as '?', and whether it has the shape of a move
// that is not legal there. A front end points it at its own report; nullptr, the start
// value, keeps the load silent.
extern void (*report_book_word)(const char* word, bool illegal);

// Reads the book anew and sets up the initial position, with the book on when it holds
// a game. The file is PGN, the book's own form or the standard export form; the default
// book (the name BOOK_FILE) gives only the games in which a tag names the engine, to the
// side it had; a file of another name gives every game, to both sides unless a tag names
// the engine's. Each game's first BOOK_PLIES plies are replayed on the board through the
// game record; what does not replay goes to report_book_word, and the file's state to
// book_end and book_games_cut. Only a regular file is read, at most BOOK_BYTES of it, and
// only up to binary content.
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
