// The text forms of moves: SAN or coordinate text matched against the legal moves on the
// way in, coordinate notation on the way out.
#pragma once
#include <cstddef>
#include "board/types.h"

// Parses text against the legal moves of side s (generated into the list of ply 0) and
// commits the match through commit_move, returning its game code. Returns -1 when the
// text is no move, or no legal move (then "Illegal move: %s\n" goes to stderr). *out is
// the matched move, or 0. Castling text is rewritten in place ("O-O" becomes "Kg1"), so
// text must be writable and hold at least 4 bytes.
int move_from_text(char* text, Side s, Move* out);

// Set by move_from_text: 1 when the last text it read was a move's text that no legal
// move matched, 0 otherwise (a legal move, or text that is no move at all).
extern int move_text_illegal;

// The kind 1..7 of a piece letter, with *side set to 0 for upper case and 1 for lower
// case; 0 (and *side unchanged) when the letter names no kind.
int piece_from_letter(char letter, Side* side);

// The move in coordinate notation ("e2e4", "e7e8q"); out needs 6 bytes.
void move_to_text(Move m, char* out);

// Prints the move in coordinate notation to stdout, nothing after it.
void print_move(Move m);

// Prints the root's principal variation, each move followed by one blank.
void print_pv();
