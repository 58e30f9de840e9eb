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

// Whether commit_move prints the result line of a game it ends; off where the interface
// referees the game itself and expects no such line.
extern int announce_game_end;

// Plays a legal move of the side to move for good, records its position, keeps the book
// and the search tables in step, and prints the result line when the game has ended.
// Returns the game code, or -1 with nothing changed once the game is at GAME_PLY_LIMIT.
int commit_move(Move move);

// 0, or the draw code of the game position: material with which no mate is possible
// (checked only within three plies of a capture or pawn move), the fifty-move
// rule, or `count` earlier occurrences of the position with key `key` since the last
// capture or pawn move. The key is the history_key, except that an en-passant square no
// legal capture can use is left out (commit_move forms it so): the square a double step
// passed over does not make a position new when nobody can take there.
int draw_state(uint64_t key, int count);
