// The text forms of moves: SAN or coordinate text matched against the legal moves on the
// way in, coordinate notation on the way out.
#pragma once
#include <cstddef>
#include "board/types.h"

// The refusals of move_from_text.
constexpr int MOVE_TEXT_NONE = -1;     // the text is no move's text at all
constexpr int MOVE_TEXT_ILLEGAL = -2;  // a move's text that no legal move matches

// Parses text against the legal moves of side s (generated into the list of ply 0).
// Returns 0 with *out the matched move, or a refusal code with *out 0. Nothing is played
// and nothing printed: the caller commits the move, or reports the refusal. Castling
// text is rewritten in place ("O-O" becomes "Kg1"), so text must be writable and hold at
// least 4 bytes; a refusal is reported with the text as rewritten. In a Chess960 game
// castling is read from O-O and O-O-O (left as they are), from the king taking its own
// rook in coordinates ("b1a1"), and from coordinates of the king's move to the g- or
// c-file when no other move of the king goes there.
int move_from_text(char* text, Side s, Move* out);

// The kind 1..7 of a piece letter, with *side (unless null) set to 0 for upper case and
// 1 for lower case; 0 (and *side unchanged) when the letter names no kind.
int piece_from_letter(char letter, Side* side);

// The move in coordinate notation ("e2e4", "e7e8q"), Chess960 castling as the king taking
// its own rook ("e1h1"), the form UCI's Chess960 mode uses; out needs 6 bytes.
void move_to_text(Move m, char* out);

// Prints the move to stdout as xboard reads it, nothing after it: coordinate notation,
// with Chess960 castling as O-O or O-O-O.
void print_move(Move m);
