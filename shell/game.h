// The shell's side of the game: a move committed to the game keeps the book and the
// search tables in step and announces the result; a take-back replays the record.
// The record and the rules that end a game are in game/record.h.
#pragma once
#include "board/types.h"
#include "game/record.h"

// A new game from the start position: the book read anew and the record started.
void start_new_game();

// Sets up the position of a FEN record as the game's: the book off and the record
// started from it. Returns the ply of setup_position, or -1 with nothing changed when
// the record is refused.
int set_up_game(const char* fen);

// Takes back the last `plies` moves of the record: the position, its key history, the
// book and the game's end all return to what they were. -1 (nothing changed) when the
// record holds fewer moves.
int take_back(int plies);

// Whether commit_move prints the result line of a game it ends; off where the interface
// referees the game itself and expects no such line.
extern int announce_game_end;

// Plays a legal move of the side to move for good (play_move), keeps the book and the
// search tables in step, and prints the result line when the game has ended.
// Returns the game code, or -1 with nothing changed once the game is at GAME_PLY_LIMIT.
int commit_move(Move move);
