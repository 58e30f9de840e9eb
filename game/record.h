// The game record: moves played for good, the positions they reach, and the rules that
// end a game (repetition, the fifty-move rule, insufficient material, mate, stalemate).
// Nothing here prints or knows the book or the protocols: the shell announces results,
// and the book replays its games through play_move.
#pragma once
#include "board/types.h"

// Game codes of play_move.
constexpr int GAME_ON = 0;
constexpr int DRAW_REPETITION = 1;
constexpr int DRAW_FIFTY_MOVES = 2;
constexpr int DRAW_MATERIAL = 3;
constexpr int STALEMATE = 4;
constexpr int WHITE_MATED = 5;  // 5 + the mated side
constexpr int BLACK_MATED = 6;

// Set when a played move ended the game, or the interface sent its result: the engine
// then plays no move until the next game starts (or a take-back reopens it).
extern int game_over;

// Starts the record of the game that a take-back replays: from the set-up record `fen`
// (as the interface sent it), or from the start position with the book as loaded when
// fen is nullptr. Clears game_over.
void start_game_record(const char* fen);

// Plays a legal move of the side to move for good: makes it, hands the move to the
// other side, stores the position's key for the repetition rule, records the move, and
// lists the legal moves of the side now to move at ply 0. Returns the game code (and
// sets game_over when the game has ended), or -1 with nothing changed once the game is
// at GAME_PLY_LIMIT. Prints nothing.
int play_move(Move move);

// The first step of taking back `plies` moves: sets up the record's start position
// again and empties the record, so that replaying recorded_move(0 .. n-1) through the
// game rebuilds it. Returns n, the moves to replay, or -1 (nothing changed) when the
// record holds fewer moves or the board is no longer the record's game.
int rewind_record(int plies);
// The i-th move of the record as it stood before rewind_record.
Move recorded_move(int i);
// The moves played for good since the record started: the plies of this game, whatever
// move number the record it started from carries.
int recorded_move_count();
// Whether the record starts from the start position with the book as loaded.
bool record_starts_with_book();

// 0, or the draw code of the game position: material with which no mate is possible
// (checked only within three plies of a capture or pawn move), the fifty-move
// rule, or `count` earlier occurrences of the position with key `key` since the last
// capture or pawn move. The key is the history_key, except that an en-passant square no
// legal capture can use is left out (play_move forms it so): the square a double step
// passed over does not make a position new when nobody can take there.
int draw_state(uint64_t key, int count);
