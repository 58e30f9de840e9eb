// The positional score of the board; material is counted by the searches themselves.
#pragma once
#include "board/types.h"

// The positional score of side's pieces; adds the weights of its knights (1), bishops
// (1), rooks (2) and queens (4) to piece_weight.
int evaluate_side(Side side, int& piece_weight);
// The same with the side's pinned pieces (pin_set of its king) already known.
int evaluate_side_pinned(Side side, int& piece_weight, Bitboard pinned);

// The evaluations done since the caller last set it to zero (a new computation does).
extern uint64_t eval_count;

// Both sides combined with the king-activity terms, from side's view; counts one
// evaluation in eval_count.
int evaluate(Side side);
// evaluate, handing back the pinned pieces of each side that it found on the way, so that
// the caller's move generation need not look for them again.
int evaluate_with_pins(Side side, Bitboard pins[2]);
