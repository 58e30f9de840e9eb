// Attack queries on the current position. They read the board and the start-up tables,
// always over the present occupancy, and change nothing.
#pragma once
#include "board/types.h"

// Knights, bishops, rooks and queens of side s ^ 1 that attack q (pawns and kings are
// left out).
Bitboard square_attackers(Square q, Side s);

// The pieces of side s ^ 1 giving check to the king of side s standing on q, pawns
// included. Kings never give check.
Bitboard king_checkers(Square q, Side s);

// 1 when any piece of side s ^ 1, pawns and king included, attacks q; else 0. Tests run
// from the cheapest and stop at the first hit.
int square_attacked(Side s, Square q);

// The pieces of side s ^ 1 that stand alone between q and a slider of side s on a line
// that slider moves along. A piece of side s in between is not reported.
Bitboard pin_set(Square q, Side s);

// The pieces of side s giving check to the other side's king right after s played m
// (already made on the board): the same set as king_checkers of that king, found from
// the move alone. Before the move the other king was not in check, so only the piece
// that arrived and the lines opened through its square of departure can check; moves
// that change more (castling, en passant, promotion) ask the whole board.
Bitboard move_checkers(Side s, Move m);
