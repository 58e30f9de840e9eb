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
//
// The castling field reads KQkq, or the files of the rooks (Shredder's HAha), or a mix
// (X-FEN: K and Q for the outermost rook on that side, a file letter for another one). In
// standard chess (chess960 false) a right holds only with its king on the e-file and its
// rook in the corner; in a Chess960 game the king stands anywhere on its back rank
// between its rooks, and the record's rules of castling are the board's until the next
// set-up. The form without chess960 keeps the board's present choice.
int setup_position(const char* text, bool chess960);
int setup_position(const char* text);

// How a Chess960 record names its castling rights (standard chess always writes KQkq):
// X-FEN, which xboard reads, or Shredder's file letters, as UCI interfaces write them.
enum FenCastling : int { FEN_CASTLING_XFEN, FEN_CASTLING_SHREDDER };

// Writes the board as a FEN record (placement, side, rights, en-passant square, clock,
// full-move number) into out, at most size bytes with the terminator. setup_position
// reads either form back to the same position.
void position_to_fen(char* out, size_t size, FenCastling form = FEN_CASTLING_XFEN);
