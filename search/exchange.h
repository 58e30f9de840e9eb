// Static exchange evaluation: the material outcome of a capture sequence on one square.
#pragma once
#include "board/types.h"

// What the capture `move` wins for its mover when both sides keep recapturing with their
// cheapest piece and either may stop; negative when it loses. Kings never take part. The
// board is unchanged.
int static_exchange(Move move);
// Whether the capture `move` loses material by the exchange on its square: always the same
// answer as static_exchange(move) < 0, but the sequence is followed only until its sign is
// settled. The board is unchanged.
bool exchange_loses(Move move);
