// The full-width principal-variation search: draws in the tree, score bounds and best
// moves from the tables, the null move, internal deepening, move ordering, extensions,
// the triangular principal variation and the poll that stops the search.
#include "search/alpha_beta.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/move_order.h"
#include "search/quiescence.h"
#include "search/root_duties.h"
#include "search/transposition.h"
#include "search/tree_rules.h"

namespace {

// ---- The search's weights ----
// The null move is tried from NULL_MOVE_MIN_DEPTH on and searched to half the depth
// less NULL_MOVE_REDUCTION, and only when the side has at least NULL_MOVE_MOVERS unpinned
// pieces other than pawns, the king among them: with fewer, passing may be the only
// thing that does not lose.
constexpr int NULL_MOVE_MIN_DEPTH = 2;
constexpr int NULL_MOVE_REDUCTION = 1;
constexpr int NULL_MOVE_MOVERS = 3;
constexpr int null_move_depth(int depth) { return depth / 2 - NULL_MOVE_REDUCTION; }
// Without a stored best move, a node this deep first searches IID_REDUCTION plies less
// to find one.
constexpr int IID_MIN_DEPTH = 4;
constexpr int IID_REDUCTION = 3;
// Extensions apply up to this many times the iteration's depth from the root.
constexpr int EXTENSION_REACH = 2;
// The ordering key: captures by the piece taken, then the killer, then the history.
int order_key(Move move, Move killer) {
    int key = victim_key[move_captured(move)];
    if (move == killer && key < KILLER_KEY) key = KILLER_KEY;
    const int history = ordering.history_count[move_from_to(move)];
    if (history > key) key = history;
    return key;
}

// Each node's order keys, one row per ply beside its move list. A key only changes when
// a history count does, and that only happens at a cutoff somewhere below, so the keys
// are recomputed only when ordering.history_updates moved since the row was last brought
// up to date.
thread_local int order_keys[MAX_PLY][MOVES_PER_PLY];

// The keys of one node's moves, with what is needed to know when they are stale, and
// whether the last pick's key was zero. Keys are never negative and each pick takes the
// highest, so once a pick's key is zero every remaining move ties and, until a history
// count changes, the next one in the list is the pick.
struct OrderKeys {
    int* keys;
    uint32_t state;
    bool exhausted;
};

// Brings the best-keyed move of positions i.. to position i; ties keep the lowest. Keys
// that may be stale are computed afresh in the same pass that looks for the best.
Move select_move(Move* list, OrderKeys& order, int i, int n, Move killer) {
    int* keys = order.keys;
    int chosen = i;
    int chosen_key = -1;
    if (order.state != ordering.history_updates) {
        for (int j = i; j < n; j++) {
            const int key = order_key(list[j], killer);
            keys[j] = key;
            if (key > chosen_key) {
                chosen = j;
                chosen_key = key;
            }
        }
        order.state = ordering.history_updates;
    } else {
        if (order.exhausted) return list[i];
        chosen = best_position(i, n, [keys](int j) { return keys[j]; });
        chosen_key = keys[chosen];
    }
    order.exhausted = chosen_key == 0;
    const Move move = list[chosen];
    if (chosen != i) {
        list[chosen] = list[i];
        keys[chosen] = keys[i];
    }
    list[i] = move;
    return move;
}

// The move select_move will pick at position i + 1 (i + 1 < n) unless a history count
// changes first: the next to search, known one move ahead.
Move likely_next_pick(const Move* list, const OrderKeys& order, int i, int n) {
    if (order.exhausted) return list[i + 1];
    const int* keys = order.keys;
    return list[best_position(i + 1, n, [keys](int j) { return keys[j]; })];
}

}  // namespace

int alpha_beta(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta, NodeKind kind,
               NullMove null_move) {
    const bool pv_node = kind != NON_PV_NODE;
    bool null_allowed = null_move == NULL_MOVE_ALLOWED;
    search.pv_length[ply] = ply;
    if (ply >= DEPTH_CEILING) {
        const int material = side == WHITE ? board.material_balance : -board.material_balance;
        return material + evaluate(side);
    }

    search.node_count++;
    note_ply(ply);
    if ((search.node_count & CLOCK_MASK) == 0 && poll_says_stop()) {
        search.abort_search = 1;
        return 0;
    }
    if (search.abort_search) return 0;

    const uint64_t key = history_key(side);
    const int32_t counter = board.game_counter;
    if (ply > 0 && drawn_in_tree(key, counter)) return drawn_score(side, ply, checkers, counter);

    if (depth == 0) return quiescence(side, ply, checkers, alpha, beta);

    board.key_history[game_ply(counter)] = key;

    const uint64_t bound_key = score_key(depth, side);
    int stored_score, upper_bound;
    if (probe_score_table(bound_key, &stored_score, &upper_bound)) {
        if (upper_bound) {
            if (stored_score <= alpha) return alpha;
            // The position is known to be weak here; passing would only confirm it.
            null_allowed = false;
        } else if (stored_score >= beta) {
            return beta;
        }
    }

    const Side other = side ^ 1;
    const MoveUndo undo = undo_record();

    // Null move: if passing still holds beta, a real move will too. Not in check, not on
    // the principal variation, and not with too few pieces, where passing may be the
    // only thing that does not lose (zugzwang).
    if (!pv_node && !checkers && null_allowed && depth >= NULL_MOVE_MIN_DEPTH) {
        const Bitboard pinned = pin_set(board.king_square[side], other);
        const Bitboard movers = board.side_sets[side] & ~board.piece_sets[PAWN] & ~pinned;
        if (count_bits(movers) >= NULL_MOVE_MOVERS) {
            make_null_move();
            const int score = -alpha_beta(other, null_move_depth(depth), 0, ply + 1, -beta, -alpha,
                                          NON_PV_NODE, NO_NULL_MOVE);
            take_null_move(undo);
            if (!search.abort_search && score >= beta) {
                store_score_table(bound_key, score, 0);
                return beta;
            }
        }
    }

    Move hash_move = probe_move_table(key);
    // Without a move to try first, a shallow search finds one: a good first move is what
    // makes the rest of the node cheap.
    if (!hash_move && depth >= IID_MIN_DEPTH) {
        // The shallow search is a non-PV search of this same node, and it may pass only
        // where this node has not already tried to: a PV node never tries the null move,
        // so its shallow search may; a non-PV node that gets here either tried it and
        // was not cut off, or was not allowed to, and passing again would only repeat
        // that. Hence the node's PV flag, not its own permission, is handed down.
        alpha_beta(side, depth - IID_REDUCTION, checkers, ply, alpha, beta, NON_PV_NODE,
                   pv_node ? NULL_MOVE_ALLOWED : NO_NULL_MOVE);
        hash_move = probe_move_table(key);
    }
    if (ply == 0) hash_move = root_choice(hash_move);

    int best = pv_node ? alpha : -MATE_SCORE - 1;
    const int alpha0 = alpha;
    bool generated = false;
    bool hash_pending = hash_move != NO_MOVE;
    bool first = true;
    int n = 0;
    int i = 0;
    Move* list = ply_moves[ply];
    OrderKeys order = {order_keys[ply], 0, false};
    const Move killer = ordering.killer_move[ply];

    for (;;) {
        Move move;
        const bool is_hash = hash_pending;
        if (hash_pending) {
            // The stored best move is tried before anything is generated, so a cutoff by
            // it costs no move generation.
            move = hash_move;
            hash_pending = false;
        } else {
            if (!generated) {
                gen_legal_moves(ply, checkers, side);
                n = ply_move_count[ply];
                generated = true;
                if (n == 0) return checkers ? ply - MATE_SCORE : 0;
                if (ply == 0) n = filter_root_moves(list, n);
                order.state = ordering.history_updates - 1;  // no key computed yet
            }
            move = NO_MOVE;
            while (i < n) {
                move = select_move(list, order, i, n, killer);
                if (move != hash_move) break;
                i++;
                move = NO_MOVE;
            }
            if (move == NO_MOVE) break;
        }

        // While this move is searched, the next one's table entries can be on their way.
        if (generated && depth > 1 && i + 1 < n)
            prefetch_child_entries(side, likely_next_pick(list, order, i, n), depth - 1);

        if (ply == 0) note_root_move_started(move);
        make_move(side, move);
        const Bitboard gives_check = move_checkers(side, move);
        // A check or a forced reply is searched a ply deeper: such lines are narrow and
        // are where tactics hide. Only near the root, though: past twice the iteration's
        // depth a line of checks would never get shorter, and with queens or rooks on the
        // board the checks alone would fill the tree up to the ply ceiling.
        const bool extendable = ply < EXTENSION_REACH * search.iteration_depth;
        const int child_depth =
            (extendable && (gives_check || (generated && n == 1))) ? depth : depth - 1;
        if (child_depth > 0) prefetch_table_entries(child_depth, other);

        int score;
        if (first && pv_node) {
            score = -alpha_beta(other, child_depth, gives_check, ply + 1, -beta, -alpha, PV_NODE,
                                NULL_MOVE_ALLOWED);
            if (ply == 0) judge_first_root_score(score);
        } else {
            score = -alpha_beta(other, child_depth, gives_check, ply + 1, -alpha - 1, -alpha,
                                NON_PV_NODE, NULL_MOVE_ALLOWED);
            if (pv_node && score > alpha && score < beta)
                score = -alpha_beta(other, child_depth, gives_check, ply + 1, -beta, -alpha,
                                    PV_NODE, NULL_MOVE_ALLOWED);
        }

        take_back_move(side, move, undo);

        if (score > best && !search.abort_search) {
            if (score > alpha) {
                store_move_table(key, move);
                alpha = score;
                if (score >= beta) {
                    // Quiet refutations are remembered for the sibling nodes; captures
                    // are ordered first anyway.
                    if (move_captured(move) == NONE) {
                        ordering.killer_move[ply] = move;
                        ordering.history_count[move_from_to(move)]++;
                        ordering.history_updates++;
                    }
                    store_score_table(bound_key, score, 0);
                    return beta;
                }
                if (pv_node) {
                    record_line(ply, move);
                    if (ply == 0) judge_root_recovery(score);
                    // Nothing beats mating at once.
                    if (score == MATE_SCORE - 1 - ply) return score;
                }
            }
            best = score;
        }

        first = false;
        if (!is_hash) i++;
        if (generated && i >= n) break;
    }

    if (search.abort_search) return alpha;
    if (pv_node) {
        if (alpha > alpha0) return alpha;
        store_score_table(bound_key, alpha0, 1);
        return alpha;
    }
    store_score_table(bound_key, best, 1);
    return alpha;
}
