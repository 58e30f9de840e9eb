// Moves entering the game, and the end of the game.
#pragma once
#include "board/types.h"

// Game codes of commit_move.
constexpr int GAME_ON = 0;
constexpr int DRAW_REPETITION = 1;
constexpr int DRAW_FIFTY_MOVES = 2;
constexpr int DRAW_MATERIAL = 3;
constexpr int STALEMATE = 4;
constexpr int WHITE_MATED = 5;  // 5 + the mated side
constexpr int BLACK_MATED = 6;

// Set when a committed move ended the game, or the interface sent its result: the
// engine then plays no move until the next game starts (or a take-back reopens it).
extern int game_over;

// Starts the record of the game that take_back replays: from the set-up record `fen`
// (as the interface sent it), or from the start position with the book as loaded when
// fen is nullptr. Clears game_over.
void start_game_record(const char* fen);

// Takes back the last `plies` moves of the record: the position, its key history, the
// book and the game's end all return to what they were. -1 (nothing changed) when the
// record holds fewer moves.
int take_back(int plies);

// Whether commit_move prints the result line of a game it ends; off where the interface
// referees the game itself and expects no such line.
extern int announce_game_end;

// Plays a legal move of the side to move for good, records its position, keeps the book
// and the search tables in step, and prints the result line when the game has ended
// (unless quiet_results is set).
// Returns the game code, or -1 with nothing changed once the game is at GAME_PLY_LIMIT.
int commit_move(Move move);

// 0, or the draw code of the game position: material with which no mate is possible
// (checked only within three plies of a capture or pawn move), the fifty-move
// rule, or `count` earlier occurrences of the position with key `key` since the last
// capture or pawn move. The key is the history_key, except that an en-passant square no
// legal capture can use is left out (commit_move forms it so): the square a double step
// passed over does not make a position new when nobody can take there.
int draw_state(uint64_t key, int count);
