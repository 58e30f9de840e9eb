// The positional score of the board; material is counted by the searches themselves.
#pragma once
#include "board/types.h"

// The positional score of side's pieces; adds the weights of its knights (1), bishops
// (1), rooks (2) and queens (4) to piece_weight.
int evaluate_side(Side side, int& piece_weight);
// The same with the side's pinned pieces (pin_set of its king) already known.
int evaluate_side_pinned(Side side, int& piece_weight, Bitboard pinned);

// The evaluations done since the caller last set it to zero (a new computation does).
// A score answered from the cache below counts as an evaluation too.
extern thread_local uint64_t eval_count;

// Scores already computed, by the key of the pieces (position_key): the evaluation reads
// nothing else, so a capture search that meets the same pieces again, in a different
// order of captures or in a sibling subtree, gets the same score back without the work.
// Direct-mapped and always replaced; an entry holds the key bits its index does not, so
// the index and the stored bits together compare all 64 bits, and the white-view score in
// its low 16 bits. 512 KiB. It never needs emptying: an entry stays true for as long as
// the process runs, across searches and games. One per thread.
constexpr int EVAL_CACHE_BITS = 16;
static_assert(EVAL_CACHE_BITS >= 16, "the index bits must cover the score field");
constexpr int EVAL_CACHE_SIZE = 1 << EVAL_CACHE_BITS;
constexpr uint64_t EVAL_CACHE_INDEX_MASK = EVAL_CACHE_SIZE - 1;
constexpr uint64_t EVAL_CACHE_SCORE_FIELD = 0xffff;
extern thread_local uint64_t eval_cache[EVAL_CACHE_SIZE];

// Both sides combined with the king-activity terms, from side's view; counts one
// evaluation in eval_count.
int evaluate(Side side);
// evaluate, handing back the pinned pieces of each side that it found on the way, so that
// the caller's move generation need not look for them again.
int evaluate_with_pins(Side side, Bitboard pins[2]);
