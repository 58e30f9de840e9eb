// Setting up the board from a FEN record, and writing the board back as one.
#pragma once
#include <cstddef>
#include "board/types.h"

// The start position as the book passes it: empty ranks written as empty fields.
constexpr const char* INITIAL_FEN = "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Replaces the whole board by the record's position, clears the key_history entries
// below the new ply, and returns that ply: 0 with white to move, 1 with black, whatever
// the full-move number (any count is taken and kept for position_to_fen). The game
// around the board (its record, the book) is the caller's to start anew. A record the
// engine cannot play from safely (bad placement characters, squares off the board, fewer
// than eight ranks, a pawn on the first or last rank, a side without exactly one king,
// the side not to move in check) or that is no FEN (a side to move other than w or b, a
// word after the full-move number) is refused with -1 and leaves everything as it was.
// Castling rights without their king and rook at home, and an en-passant square without
// the enemy pawn that just passed it from an empty start square, are dropped.
int setup_position(const char* text);

// Writes the board as a FEN record (placement, side, rights, en-passant square, clock,
// full-move number) into out, at most size bytes with the terminator.
void position_to_fen(char* out, size_t size);
