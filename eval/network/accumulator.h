// The first layer's sums, kept up to date along the search's line: one accumulator per
// ply, filled only when an evaluation at that ply asks for it. The search tells the stack
// each move it makes and takes back (network_push, network_pop); the evaluation then
// brings the asked-for ply up to date from the nearest filled ply below it, move by move
// from the pieces each move adds and removes, or computes it afresh from the board when
// that is cheaper. The board itself never calls the evaluation.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "eval/network/architecture.h"

// Plies the stack holds above its root: a search line reaches at most MAX_PLY moves.
constexpr int NETWORK_STACK_PLIES = MAX_PLY + 1;
// A ply more than this many moves above the nearest filled one is computed afresh: a
// move changes at most four inputs, and bringing both sides' sums over it costs about a
// tenth of a fresh sum, which adds one row per piece and reads every piece off the board.
constexpr int NETWORK_REFRESH_DISTANCE = 10;

// The network's scores are held within this many centipawns: a hundred pawns is beyond
// any real position's worth, and far below the scores the searches keep for mates.
constexpr int NETWORK_SCORE_LIMIT = 10000;

// The sums of one position, from each side's view, and the move that led to it.
struct Accumulator {
    alignas(64) int16_t sums[2][NETWORK_HIDDEN];  // by perspective
    Move move;                                    // the move from the ply below; NO_MOVE for a pass
    Side mover;                                   // the side that played it
    bool filled;                                  // whether sums are those of this ply's position
};

// Everything the network evaluation writes while a search runs. Each search thread
// needs one of its own; the weights are shared.
struct AccumulatorStack {
    Accumulator plies[NETWORK_STACK_PLIES];
    int top;  // the ply of the board's position
};

// The stack of the search running on this thread's board: each thread has its own.
extern thread_local AccumulatorStack network_stack;

// A search starts on the board as it stands: the root ply, filled afresh from the board,
// so that every ply of the search has a filled one below it to be brought up from (a
// search often scores a node from its table without filling it, and a long line of such
// nodes would otherwise be computed afresh at each evaluation above it).
void network_reset(AccumulatorStack& stack);

// `mover` has just played `move` on the board (NO_MOVE: passed); the new top ply is not
// filled until an evaluation needs it.
inline void network_push(AccumulatorStack& stack, Side mover, Move move) {
    Accumulator& a = stack.plies[++stack.top];
    a.move = move;
    a.mover = mover;
    a.filled = false;
}

// The move of the top ply was taken back.
inline void network_pop(AccumulatorStack& stack) { stack.top--; }

// Brings the top ply up to date with the board, which must hold its position.
void network_fill(AccumulatorStack& stack);

// Computes the sums of the board's position afresh into `a`.
void network_refresh(Accumulator& a);

// The network's score of the board, material included, in centipawns from the view of
// `side` (the side to move in the position: making a move leaves board.side_to_move
// alone, so a search passes its node's side). The stack's top must be the board's
// position.
int network_evaluate(AccumulatorStack& stack, Side side);

// Selects the network evaluation for the searches that offer it (the selective style);
// on by default, since it outplayed the tuned evaluation in that style. Set by the front
// end's Eval option, read by the search.
extern int network_eval_enabled;

// The network's score of the board as it stands, from the view of `side`, computed afresh
// without any search's stack (for tools and tests).
int network_evaluate_board(Side side);

// The score from given sums: `us` those of the side to move.
int network_score_of(const int16_t* us, const int16_t* them);
