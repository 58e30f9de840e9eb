// All legal moves of a side, in the engine's generation order.
#pragma once
#include "board/types.h"

// Fills the list of ply with every legal move of side. checkers are the opposing pieces
// giving check (empty: not in check); in check the evasion generator answers instead and
// its result (at least 1) is returned, else 0. Order: king captures, king moves, pawns,
// pinned pawns, knights, rooks each followed by the castling it enables, bishops, queens,
// pinned sliders.
int gen_legal_moves(int ply, Bitboard checkers, Side side);

// Whether the castling move m (the two-file king step of standard chess, or Chess960's
// king taking its rook) is legal for side in the position as it stands, by the rules the
// generator applies: for a move that comes from elsewhere (a table move), not from a list
// of this position. The side must not be in check (castling never answers one); any
// other move is reported illegal.
bool castling_move_legal(Side side, Move m);

// Whether `move`, any value at all, is a legal move of side (whose checkers are given) on
// the board: exactly when gen_legal_moves would list it. Its fields must name its piece on
// its square, the piece taken (or the en-passant marker on the en-passant square), a
// promotion only onto the last rank; a slider's path must be empty, a pawn's push or
// capture allowed, a castling one the generator lists (castling_move_legal), and the own
// king must not stand attacked afterwards (pins, checks, en passant along the rank). For
// a move read from a table that another position may have written.
bool move_is_legal(Move move, Side side, Bitboard checkers);
