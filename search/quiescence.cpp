// The capture-only search below the nominal depth: stand pat on the score, or try the
// captures and queen promotions; every check is answered with all legal replies.
#include "search/quiescence.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "movegen/captures.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/move_order.h"

namespace {

// The positional score rarely moves the total by more than this, so when material alone
// is this far outside the window the evaluation is not worth computing.
constexpr int LAZY_MARGIN = 200;

// Material from the point of view of side.
inline int material_of(Side side) {
    return side == WHITE ? board.material_balance : -board.material_balance;
}

// True when a node of side at ply, not in check, fails high on material alone: its
// material is so far above beta that the positional score cannot bring it back. Most
// capture-search nodes end here, so the test is made before the full node is entered.
inline bool material_cutoff(Side side, int ply, Bitboard checkers, int beta) {
    return !checkers && ply < DEPTH_CEILING && material_of(side) - LAZY_MARGIN >= beta;
}

int search_node(Side side, int ply, Bitboard checkers, int alpha, int beta);

}  // namespace

int quiescence(Side side, int ply, Bitboard checkers, int alpha, int beta) {
    if (material_cutoff(side, ply, checkers, beta)) return beta;
    return search_node(side, ply, checkers, alpha, beta);
}

namespace {

// The capture search at a node that does not fail high on material alone.
int search_node(Side side, int ply, Bitboard checkers, int alpha, int beta) {
    note_ply(ply);
    const MoveUndo undo = undo_record();
    const int32_t saved_material = undo.material_balance;
    const int material = side == WHITE ? saved_material : -saved_material;

    if (ply >= DEPTH_CEILING) return material + evaluate(side);

    int best = -MATE_SCORE;
    // The stand-pat score, when it was computed, is also the node's static score at the
    // end: the position is the same, so it is not evaluated twice.
    bool evaluated = false;
    int static_score = 0;
    Bitboard pins[2];
    if (!checkers) {
        if (material + LAZY_MARGIN > alpha) {
            static_score = material + evaluate_with_pins(side, pins);
            evaluated = true;
            best = static_score;
            if (best > alpha) {
                if (best >= beta) return beta;
                alpha = best;
            }
        }
    }

    if (evaluated)
        gen_capture_moves_pinned(ply, checkers, side, pins[side]);
    else
        gen_capture_moves(ply, checkers, side);
    // The deeper plies never touch this ply's row, so the count is read once.
    const int move_count = ply_move_count[ply];
    if (checkers && move_count == 0) return ply - MATE_SCORE;

    Move* list = ply_moves[ply];
    const Side other = side ^ 1;
    for (int i = 0; i < move_count; i++) {
        // Most valuable victim first; moves that take nothing (queen promotions, quiet
        // replies to a check) come last.
        const int chosen = best_position(
            i, move_count, [list](int j) { return victim_key[move_captured(list[j])]; });
        const Move move = list[chosen];
        if (chosen != i) list[chosen] = list[i];
        list[i] = move;

        // A dearer piece taking a cheaper one is only worth trying when the exchange on
        // the square does not lose; in check every reply must be looked at.
        if (!checkers && !move_promotion(move) &&
            piece_value[move_piece(move)] > piece_value[move_captured(move)] &&
            exchange_loses(move, KING_NEVER_RECAPTURES))
            continue;

        search.qnode_count++;
        int score;
        if (material + piece_value[move_captured(move)] + LAZY_MARGIN <= alpha &&
            ply + 1 < DEPTH_CEILING && !special_move(move) && !plain_move_gives_check(side, move)) {
            // Even after this capture the material stays so far below alpha that the reply,
            // not in check, fails high on material alone: its -alpha is known without
            // playing the move.
            score = alpha;
        } else {
            make_move(side, move);
            const Bitboard gives_check = move_checkers(side, move);
            // The reply that fails high on material alone answers -alpha without a call.
            score = material_cutoff(other, ply + 1, gives_check, -alpha)
                        ? alpha
                        : -search_node(other, ply + 1, gives_check, -beta, -alpha);
            take_back_move(side, move, undo);
        }

        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
        }
    }

    // Nothing reached the window: the node answers with its own static score, evaluated
    // even when the stand pat was skipped or the side is in check.
    if (best >= alpha) return best;
    if (evaluated) {
        eval_count++;  // still one evaluation of the node as far as the counters tell
        return static_score;
    }
    return material + evaluate(side);
}

}  // namespace
