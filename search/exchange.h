// Static exchange evaluation: the material outcome of a capture sequence on one square.
#pragma once
#include "board/types.h"

// Whether a king takes part in an exchange after the capture itself: never (the classic
// style's rule), or last, when nothing of the other side attacks the square any more so
// that taking with the king is safe: a piece that takes a pawn beside the lone king is
// lost to it.
enum KingExchange : int { KING_NEVER_RECAPTURES, KING_RECAPTURES_LAST };

// What the capture `move` wins for its mover when both sides keep recapturing with their
// cheapest piece and either may stop; negative when it loses. Kings take part as `king`
// says. The board is unchanged.
int static_exchange(Move move, KingExchange king);
// Whether the capture `move` loses material by the exchange on its square: always the same
// answer as static_exchange(move, king) < 0, but the sequence is followed only until its
// sign is settled. The board is unchanged.
bool exchange_loses(Move move, KingExchange king);
