// Static exchange evaluation: the material outcome of a capture sequence on one square.
#pragma once
#include "board/types.h"

// What the capture `move` wins for its mover when both sides keep recapturing with their
// cheapest piece and either may stop; negative when it loses. Kings never take part. The
// board is unchanged.
int static_exchange(Move move);
