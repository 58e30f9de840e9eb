// The selective search: the node search with its pruning and reductions, the capture
// search below it, and the root iteration with aspiration windows and the time hint.
#include "search/selective.h"

#include <cmath>
#include <cstdlib>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/network/accumulator.h"
#include "eval/tuned.h"
#include "movegen/captures.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/move_picker.h"
#include "search/selective_table.h"
#include "search/selective_tunables.h"
#include "search/tree_rules.h"

namespace {

// ---- The search's weights ----
// The static score of a node in check, which has none: no pruning reads it.
constexpr int NO_SCORE = -MATE_SCORE - 1;
// The weights a tuning run may set are in search/selective_tunables.h, read through
// selective_tunables; the ones here are the rules' structure.
// Razoring only this close to the leaves, where the capture search can confirm it.
constexpr int RAZOR_DEPTH = 2;
// Null move: from NULL_MOVE_MIN_DEPTH on; the static score's excess over beta adds at
// most NULL_MOVE_MARGIN_PLIES to the reduction. From NULL_MOVE_VERIFY_DEPTH on a cutoff
// is confirmed by a reduced search without the pass, which catches the zugzwangs the
// deep null move would hide.
constexpr int NULL_MOVE_MIN_DEPTH = 3;
constexpr int NULL_MOVE_MARGIN_PLIES = 3;
constexpr int NULL_MOVE_VERIFY_DEPTH = 12;
// Without a table move, a node from this depth on is searched a ply shallower: it was
// never searched before, so its ordering is poor and the effort is better spent later.
constexpr int NO_TABLE_MOVE_DEPTH = 4;
// Late-move pruning: only the first (3 + depth^2) quiet moves are searched, half as many
// when the static score is not improving.
constexpr int late_move_count(int depth, bool improving) {
    return improving ? 3 + depth * depth : (3 + depth * depth) / 2;
}
// Late-move reductions from this depth on, for moves after the first.
constexpr int LMR_MIN_DEPTH = 3;
// A reduced move that beats alpha is searched again at full depth: a ply deeper when it
// beat the best so far by more than DEEPER_MARGIN (plus DEEPER_MARGIN_PER_PLY per ply of
// the depth), since a move that far ahead at a shallow depth is worth a closer look; a ply
// shallower when it beat the best by less than SHALLOWER_MARGIN, since a move only just
// ahead will rarely turn out much better.
constexpr int DEEPER_MARGIN = 48;
constexpr int DEEPER_MARGIN_PER_PLY = 2;
constexpr int SHALLOWER_MARGIN = 8;
// Checks are extended only up to this many times the iteration's depth from the root,
// so a line of checks cannot run on to the ply ceiling.
constexpr int EXTENSION_REACH = 2;
// Singular extensions: a table move whose lower bound was found at most
// SINGULAR_TABLE_PLIES shallower is searched to see whether it stands alone: when every
// other move, searched half as deep, fails below the lowered bound, the position hangs
// on it and it is searched a ply deeper; two plies at most DOUBLE_EXTENSIONS_LIMIT times
// in a line, so a line of forced moves cannot double its length. When another move holds
// that lowered bound and it lies above beta, several moves cut off and the node does
// (multi-cut); when it holds and only the table's bound lies above beta, the table move
// is searched a ply shallower instead.
constexpr int SINGULAR_TABLE_PLIES = 3;
constexpr int DOUBLE_EXTENSIONS_LIMIT = 6;
// Aspiration: from this depth the first window lies around the last score, widening by
// half again on each fail.
constexpr int ASPIRATION_MIN_DEPTH = 4;
// The first line of an iteration whose root fails high is searched again up to this many
// plies shallower, one a fail; a fail low goes back to the whole depth. Further lines keep
// the whole depth, so that each line's moves stand in the table at the iteration's depth.
constexpr int FAIL_HIGH_PLIES = 3;
// The time hint: an iteration starts while the time gone is below the planned time,
// scaled by how settled the move looks. The scale in percent, for the iterations the best
// move has stood (the last entry for more), for the share of the iteration's nodes the
// best move took (more when the others needed work to refute: it is less certain), and
// for a score that fell since the last iteration. Shallow iterations say too little to
// judge by their nodes.
constexpr int64_t STABILITY_PERCENT[] = {150, 130, 115, 105, 95, 85};
constexpr int STABILITY_STEPS = (int)(sizeof STABILITY_PERCENT / sizeof STABILITY_PERCENT[0]);
constexpr int NODE_SHARE_MIN_DEPTH = 6;
constexpr int64_t NODE_SHARE_BASE_PERCENT = 70;    // the scale when the best move took all
constexpr int64_t NODE_SHARE_SLOPE_PERCENT = 150;  // more per share the other moves took
constexpr int SCORE_DROP_CAP = 120;                // centipawns: a larger fall counts as this
constexpr int64_t SCORE_DROP_PERCENT_PER_2CP = 1;  // +1 % for every 2 centipawns fallen

// Per ply: the static score (for "improving"), the move played from that ply (NO_MOVE
// for a pass), the move a singular search leaves out there (NO_MOVE outside one) and the
// double extensions on the line down to it.
thread_local int static_scores[MAX_PLY];
thread_local Move played_moves[MAX_PLY];
thread_local Move excluded_moves[MAX_PLY];
thread_local int double_extensions[MAX_PLY];
// Per ply: the oldest game ply a repetition may be looked for at. A pass leaves the
// fifty-move count running, but the positions before it were reached with the other
// side to move and a line through a pass is no game: no scan goes back past one.
thread_local int scan_floors[MAX_PLY];
// The game ply of the root: a repetition inside the tree is a draw at once, one of a
// position from before the root only when it is the second.
thread_local int root_game_ply;
// Whether the root position's entry may be written: only by the first line, so that a
// further line (the best of the moves the lines before it left) does not put its move
// where the next iteration looks for the best one, neither at the root nor where the
// root position comes round again in the tree.
thread_local bool root_stores = true;
thread_local uint64_t root_key;
// The percent the margins are scaled by for the evaluation in force (see
// network_scale_percent), set when a line starts.
thread_local int margin_scale_percent = 100;

// A margin of the tunables, in centipawns of the evaluation in force.
inline int in_eval_units(int centipawns) { return centipawns * margin_scale_percent / 100; }

// What the time hint knows of the iterations so far.
struct IterationHistory {
    Move best_move;
    int stable_iterations;  // iterations since the best move last changed
    int last_score;
    int score_drop;  // how far the last iteration's score fell below the one before
    int best_share;  // percent of the last iteration's root nodes spent on its best move
};
thread_local IterationHistory iterations;

// The nodes each root move took in the running iteration, its re-searches included.
struct RootEffort {
    Move moves[MOVES_PER_PLY];
    uint64_t nodes[MOVES_PER_PLY];
    int count;
    uint64_t total;
};
thread_local RootEffort root_effort;

inline uint64_t nodes_so_far() { return search.node_count + search.qnode_count; }

void note_root_effort(Move move, uint64_t nodes) {
    root_effort.total += nodes;
    for (int i = 0; i < root_effort.count; i++)
        if (root_effort.moves[i] == move) {
            root_effort.nodes[i] += nodes;
            return;
        }
    if (root_effort.count == MOVES_PER_PLY) return;
    root_effort.moves[root_effort.count] = move;
    root_effort.nodes[root_effort.count++] = nodes;
}

// Percent of the running iteration's root nodes that went to move.
int root_share_of(Move move) {
    if (root_effort.total == 0) return 100;
    for (int i = 0; i < root_effort.count; i++)
        if (root_effort.moves[i] == move)
            return (int)(root_effort.nodes[i] * 100 / root_effort.total);
    return 0;
}

inline int material_of(Side side) {
    return side == WHITE ? board.material_balance : -board.material_balance;
}

// Whether side has a piece besides pawns and the king: with none, passing is often the
// best move there is (zugzwang), so the null move proves nothing.
inline bool has_pieces(Side side) {
    return (board.side_sets[side] & ~(board.piece_sets[PAWN] | board.piece_sets[KING])) != 0;
}

inline bool is_quiet(Move m) { return move_captured(m) == NONE && move_promotion(m) == NONE; }

// Whether the table's bound settles the node for the window.
inline bool bound_settles(const TableHit& hit, int alpha, int beta) {
    return hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
           (hit.bound == BOUND_UPPER && hit.score <= alpha);
}

// The static score sharpened by the table's bound where that says more.
inline int refined_estimate(int static_score, bool found, const TableHit& hit) {
    if (!found) return static_score;
    if ((hit.bound & BOUND_LOWER) && hit.score > static_score) return hit.score;
    if ((hit.bound & BOUND_UPPER) && hit.score < static_score) return hit.score;
    return static_score;
}

// The move that led to the node at ply (NO_MOVE at the root and after a pass).
inline Move previous_move_at(int ply) { return ply > 0 ? played_moves[ply - 1] : NO_MOVE; }

inline bool poll_stops(uint64_t count) {
    if ((count & CLOCK_MASK) == 0 && poll_says_stop()) search.abort_search = 1;
    return search.abort_search != 0;
}

thread_local int capture_keys[MAX_PLY][MOVES_PER_PLY];
// Above every victim's key, so the table's move sorts first.
constexpr int TABLE_MOVE_KEY = 1 << 20;

// The capture search: stand pat on the static score, then the captures and queen
// promotions that can matter; in check every legal reply. previous is the move that led
// here (NO_MOVE after a pass or at the root). Fails soft.
int capture_search(Side side, int ply, Bitboard checkers, int alpha, int beta, Move previous) {
    search.pv_length[ply] = ply;
    if (ply >= DEPTH_CEILING) return selective_static_eval(side);
    search.qnode_count++;
    note_ply(ply);
    if (poll_stops(search.qnode_count)) return 0;

    const uint64_t key = history_key(side);
    TableHit hit{};
    const bool found = probe_selective_table(key, ply, hit);
    if (found && beta - alpha == 1 && bound_settles(hit, alpha, beta)) return hit.score;

    int best = ply - MATE_SCORE;
    int raw_static = NO_SCORE;  // the evaluation's own, which the table keeps
    int static_score = NO_SCORE;
    if (!checkers) {
        raw_static =
            found && hit.static_score != NO_SCORE ? hit.static_score : selective_static_eval(side);
        static_score = corrected_static_score(side, raw_static, previous);
        best = refined_estimate(static_score, found, hit);
        if (best >= beta) return best;
        if (best > alpha) alpha = best;
    }

    gen_capture_moves(ply, checkers, side);
    const int n = ply_move_count[ply];
    if (checkers && n == 0) return ply - MATE_SCORE;
    Move* list = ply_moves[ply];
    int* keys = capture_keys[ply];
    // The dearest victim first (a promotion counts the piece it makes), the cheaper
    // attacker on a tie; the king, whose captures are all safe, counts as the cheapest.
    for (int j = 0; j < n; j++)
        keys[j] = (piece_value[move_captured(list[j])] + piece_value[move_promotion(list[j])]) * 8 -
                  piece_value[move_piece(list[j])] / 100;
    // The table's move first: a search of this position found it best or good enough.
    if (found && hit.move != NO_MOVE)
        for (int j = 0; j < n; j++)
            if (list[j] == hit.move) keys[j] = TABLE_MOVE_KEY;

    const int alpha0 = alpha;
    Move best_move = NO_MOVE;
    const Side other = side ^ 1;
    const MoveUndo undo = undo_record();
    for (int i = 0; i < n; i++) {
        int chosen = i;
        for (int j = i + 1; j < n; j++)
            if (keys[j] > keys[chosen]) chosen = j;
        const Move move = list[chosen];
        list[chosen] = list[i];
        keys[chosen] = keys[i];
        if (!checkers && move_promotion(move) == NONE) {
            // Even winning the victim for nothing leaves the node below alpha, unless the
            // capture gives check: a check may mate, which no margin foresees.
            if (static_score + in_eval_units(piece_value[move_captured(move)] +
                                             selective_tunables.delta_margin) <=
                    alpha &&
                (special_move(move) || !plain_move_gives_check(side, move)))
                continue;
            if (piece_value[move_piece(move)] > piece_value[move_captured(move)] &&
                exchange_loses(move, KING_RECAPTURES_LAST))
                continue;
        }
        make_move(side, move);
        network_push(network_stack, side, move);
        const Bitboard gives_check = move_checkers(side, move);
        const int score = -capture_search(other, ply + 1, gives_check, -beta, -alpha, move);
        network_pop(network_stack);
        take_back_move(side, move, undo);
        if (search.abort_search) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                if (score >= beta) {
                    store_selective_table(key, ply, move, score, raw_static, 0, BOUND_LOWER);
                    return score;
                }
                alpha = score;
            }
        }
    }
    store_selective_table(key, ply, best_move, best, raw_static, 0,
                          best > alpha0 ? BOUND_EXACT : BOUND_UPPER);
    return best;
}

// The reduction table's entry for the move after `searched` others at depth.
inline int table_reduction(int depth, int searched) {
    return lmr_table[depth < LMR_ROWS ? depth : LMR_ROWS - 1]
                    [searched < LMR_ROWS ? searched : LMR_ROWS - 1];
}

// The reduction of a late move, before the depth bounds it. table_capture: the node's
// table move is a capture or a promotion.
inline int late_move_reduction(int depth, int searched, bool pv, bool improving, int stage,
                               Bitboard gives_check, int history, bool table_capture) {
    int r = table_reduction(depth, searched);
    if (pv) r--;
    // Where the best move found so far wins material, a quiet move is the likelier to
    // fall short of it.
    if (table_capture && stage != STAGE_BAD_CAPTURES) r++;
    if (!improving) r++;
    if (stage == STAGE_KILLER_FIRST || stage == STAGE_KILLER_SECOND || stage == STAGE_COUNTER_MOVE)
        r--;
    if (gives_check) r--;
    r -= history / selective_tunables.lmr_history_step;
    return r;
}

int node_search(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta,
                bool null_allowed);

// The pruning that happens before any move of a node not on the principal variation and
// not in check: a score when it settles the node, else NO_SCORE.
int prune_node(Side side, int depth, int ply, int alpha, int beta, int estimate, bool improving,
               bool null_allowed) {
    const SelectiveTunables& t = selective_tunables;
    // Halfway to beta: the static margin says the node holds, not by how much.
    if (depth <= t.reverse_futility_depth && estimate < MATE_BOUND &&
        estimate - in_eval_units(t.reverse_futility_margin) * (depth - (improving ? 1 : 0)) >= beta)
        return (estimate + beta) / 2;
    // A mate is never proved or refuted by a static margin.
    if (depth <= RAZOR_DEPTH && alpha < MATE_BOUND &&
        estimate + in_eval_units(t.razor_margin) * depth <= alpha) {
        const int score = capture_search(side, ply, 0, alpha, alpha + 1, previous_move_at(ply));
        if (search.abort_search) return 0;
        if (score <= alpha) return score;
    }
    if (null_allowed && depth >= NULL_MOVE_MIN_DEPTH && estimate >= beta && beta > -MATE_BOUND &&
        has_pieces(side)) {
        int margin_plies = (estimate - beta) / in_eval_units(t.null_move_margin_step);
        if (margin_plies > NULL_MOVE_MARGIN_PLIES) margin_plies = NULL_MOVE_MARGIN_PLIES;
        const int reduced =
            depth - 1 - t.null_move_base - depth / t.null_move_depth_step - margin_plies;
        const MoveUndo undo = undo_record();
        played_moves[ply] = NO_MOVE;
        make_null_move();
        network_push(network_stack, side, NO_MOVE);
        const int score = -node_search(side ^ 1, reduced, 0, ply + 1, -beta, -beta + 1, false);
        network_pop(network_stack);
        take_null_move(undo);
        if (search.abort_search) return 0;
        if (score >= beta) {
            // A mate found after passing is no mate: the pass is not a move.
            const int result = score >= MATE_BOUND ? beta : score;
            if (depth < NULL_MOVE_VERIFY_DEPTH) return result;
            if (node_search(side, reduced, 0, ply, beta - 1, beta, false) >= beta) return result;
            if (search.abort_search) return 0;
        }
    }
    return NO_SCORE;
}

int node_search(Side side, int depth, Bitboard checkers, int ply, int alpha, int beta,
                bool null_allowed) {
    const uint64_t key = history_key(side);
    const int32_t counter = board.game_counter;
    if (ply > 0) {
        scan_floors[ply] =
            played_moves[ply - 1] == NO_MOVE ? game_ply(counter) : scan_floors[ply - 1];
        // Before the capture search too: a repetition or the fiftieth move at a leaf is
        // as much a draw as one nearer the root.
        if (drawn_by_rules(key, counter, scan_floors[ply], root_game_ply)) {
            search.pv_length[ply] = ply;
            return drawn_score(side, ply, checkers, counter);
        }
    }
    if (depth <= 0) return capture_search(side, ply, checkers, alpha, beta, previous_move_at(ply));
    search.pv_length[ply] = ply;
    if (ply >= DEPTH_CEILING) return selective_static_eval(side);
    search.node_count++;
    note_ply(ply);
    if (poll_stops(search.node_count)) return 0;

    const bool pv = beta - alpha > 1;
    if (ply > 0) {
        // No line from here can mate sooner than a mate already found nearer the root.
        if (alpha < ply - MATE_SCORE) alpha = ply - MATE_SCORE;
        if (beta > MATE_SCORE - ply - 1) beta = MATE_SCORE - ply - 1;
        if (alpha >= beta) return alpha;
    }
    board.key_history[game_ply(counter)] = key;

    TableHit hit{};
    const bool found = probe_selective_table(key, ply, hit);
    // The entry may be another position's whose key agrees: its move is played only when
    // it is legal here.
    Move table_move = found && move_is_legal(hit.move, side, checkers) ? hit.move : NO_MOVE;
    if (ply == 0 && search.root_move_filter_count > 0 && !root_allows(table_move))
        table_move = NO_MOVE;
    // A search leaving a move out asks about the other moves: the table's word on the
    // node, which may rest on that move, does not answer it.
    const Move excluded = excluded_moves[ply];
    if (ply == 0) double_extensions[0] = 0;
    if (!pv && excluded == NO_MOVE && found && hit.depth >= depth &&
        bound_settles(hit, alpha, beta))
        return hit.score;

    int raw_static = NO_SCORE;  // the evaluation's own, which the table keeps
    int static_score = NO_SCORE;
    bool improving = false;
    if (!checkers) {
        raw_static =
            found && hit.static_score != NO_SCORE ? hit.static_score : selective_static_eval(side);
        static_score = corrected_static_score(side, raw_static, previous_move_at(ply));
        improving = ply >= 2 && static_score > static_scores[ply - 2];
    }
    static_scores[ply] = static_score;

    if (!pv && !checkers && excluded == NO_MOVE) {
        const int settled =
            prune_node(side, depth, ply, alpha, beta, refined_estimate(static_score, found, hit),
                       improving, null_allowed);
        if (search.abort_search) return 0;
        if (settled != NO_SCORE) return settled;
    }
    // Not at the root: an iteration is searched to the depth it reports, and a further
    // line's best move is kept out of it by the filter, not missing from the table.
    if (ply > 0 && table_move == NO_MOVE && depth >= NO_TABLE_MOVE_DEPTH) depth--;

    const SelectiveTunables& t = selective_tunables;
    const Move previous = previous_move_at(ply);
    const Move earlier = ply > 1 ? played_moves[ply - 2] : NO_MOVE;
    MovePicker picker;
    start_picker(picker, side, ply, checkers, table_move, previous, earlier);
    const Side other = side ^ 1;
    const MoveUndo undo = undo_record();
    const bool extendable = ply < EXTENSION_REACH * search.iteration_depth;
    const bool singular_candidate =
        ply > 0 && extendable && excluded == NO_MOVE && table_move != NO_MOVE &&
        depth >= selective_tunables.singular_depth && hit.depth >= depth - SINGULAR_TABLE_PLIES &&
        (hit.bound & BOUND_LOWER) && std::abs(hit.score) < MATE_BOUND;
    const bool table_capture = table_move != NO_MOVE && !is_quiet(table_move);
    const int alpha0 = alpha;
    int best = -MATE_SCORE;
    Move best_move = NO_MOVE;
    int searched = 0;
    TriedMoves tried;
    tried.quiet_count = tried.capture_count = 0;

    for (Move move; (move = next_move(picker)) != NO_MOVE;) {
        if (move == excluded) continue;
        const bool quiet = is_quiet(move);
        const int stage = picker.move_stage;
        // Near the leaves, once a move has saved the node from being mated, the moves that
        // cannot matter are left out.
        if (ply > 0 && !checkers && searched > 0 && best > -MATE_BOUND && alpha < MATE_BOUND) {
            const bool checks = special_move(move) || plain_move_gives_check(side, move);
            if (quiet && !checks) {
                // Futility judges a late move by the depth it would be searched to, after
                // its reduction: a move searched shallower can lift the score less.
                const int reduced = depth - table_reduction(depth, searched);
                const int futility_depth = reduced > 1 ? reduced : 1;
                if ((depth <= t.late_move_depth &&
                     tried.quiet_count >= late_move_count(depth, improving)) ||
                    (futility_depth <= t.futility_depth &&
                     static_score +
                             in_eval_units(t.futility_base + t.futility_step * futility_depth) <=
                         alpha)) {
                    picker.skip_quiets = true;
                    continue;
                }
            }
            if (stage == STAGE_BAD_CAPTURES && depth <= t.losing_capture_depth && !checks) continue;
        }

        int extension = 0;
        if (singular_candidate && move == table_move) {
            const int singular_beta = hit.score - in_eval_units(t.singular_margin * depth);
            excluded_moves[ply] = move;
            const int score = node_search(side, (depth - 1) / 2, checkers, ply, singular_beta - 1,
                                          singular_beta, false);
            excluded_moves[ply] = NO_MOVE;
            if (search.abort_search) return 0;
            if (score < singular_beta)
                extension =
                    !pv && score < singular_beta - in_eval_units(t.double_extension_margin) &&
                            double_extensions[ply] < DOUBLE_EXTENSIONS_LIMIT
                        ? 2
                        : 1;
            else if (singular_beta >= beta)
                return singular_beta;
            // Not alone, and its bound already holds beta: another move can take over if
            // it fails, so it is searched a ply shallower.
            else if (hit.score >= beta)
                extension = -1;
        }

        const uint64_t nodes_before = nodes_so_far();
        if (ply == 0) {
            search.root_move_current = move;
            search.root_moves_started++;
        }
        const LikelyKey after = likely_key_after(side, move);
        prefetch_selective_entry(history_key_of(after.position_key, after.castle_ep_flags, other));
        played_moves[ply] = move;
        make_move(side, move);
        network_push(network_stack, side, move);
        const Bitboard gives_check = move_checkers(side, move);
        if (gives_check && extendable && extension == 0) extension = 1;
        const int new_depth = depth - 1 + extension;
        double_extensions[ply + 1] = double_extensions[ply] + (extension == 2 ? 1 : 0);

        int score;
        if (searched == 0) {
            score = -node_search(other, new_depth, gives_check, ply + 1, -beta, -alpha, true);
        } else {
            int reduction = 0;
            if (depth >= LMR_MIN_DEPTH && (quiet || stage == STAGE_BAD_CAPTURES)) {
                reduction = late_move_reduction(
                    depth, searched, pv, improving, stage, gives_check,
                    quiet ? quiet_history(side, move, previous, earlier) : 0, table_capture);
                if (reduction > new_depth - 1) reduction = new_depth - 1;
                if (reduction < 0) reduction = 0;
            }
            score = -node_search(other, new_depth - reduction, gives_check, ply + 1, -alpha - 1,
                                 -alpha, true);
            if (score > alpha && reduction > 0) {
                int full_depth = new_depth;
                if (score > best + in_eval_units(DEEPER_MARGIN + DEEPER_MARGIN_PER_PLY * new_depth))
                    full_depth++;
                else if (score < best + in_eval_units(SHALLOWER_MARGIN))
                    full_depth--;
                if (full_depth > new_depth - reduction)
                    score = -node_search(other, full_depth, gives_check, ply + 1, -alpha - 1,
                                         -alpha, true);
            }
            if (pv && score > alpha && score < beta)
                score = -node_search(other, new_depth, gives_check, ply + 1, -beta, -alpha, true);
        }
        network_pop(network_stack);
        take_back_move(side, move, undo);
        if (ply == 0) note_root_effort(move, nodes_so_far() - nodes_before);
        if (search.abort_search) return ply == 0 ? alpha : 0;
        searched++;

        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                if (pv) record_line(ply, move);
                if (score >= beta) {
                    reward_cutoff(picker, depth, move, tried);
                    break;
                }
                alpha = score;
            }
        }
        if (move == best_move) continue;
        if (quiet && tried.quiet_count < QUIETS_KEPT) tried.quiets[tried.quiet_count++] = move;
        if (!quiet && tried.capture_count < CAPTURES_KEPT)
            tried.captures[tried.capture_count++] = move;
    }

    if (searched == 0 && picker.count == 0) return checkers ? ply - MATE_SCORE : 0;
    if (excluded != NO_MOVE) return best;
    const int bound = best >= beta ? BOUND_LOWER : best > alpha0 ? BOUND_EXACT : BOUND_UPPER;
    if (root_stores || key != root_key)
        store_selective_table(key, ply, best_move, best, raw_static, depth, bound);
    // A quiet node's score tells how far its static score erred, when its bound points
    // the way of the error.
    if (!checkers && (best_move == NO_MOVE || is_quiet(best_move)) &&
        !(bound == BOUND_LOWER && best <= static_score) &&
        !(bound == BOUND_UPPER && best >= static_score))
        learn_static_error(side, depth, raw_static, best, previous_move_at(ply));
    return best;
}

// Keeps what the time hint reads after an iteration that found a line.
void note_iteration(int depth, int score) {
    if (search.pv_length[0] == 0) return;
    const Move best = search.pv_moves[0][0];
    if (depth <= 1 || best != iterations.best_move) {
        iterations.best_move = best;
        iterations.stable_iterations = 0;
    } else {
        iterations.stable_iterations++;
    }
    iterations.score_drop = depth <= 1 ? 0 : iterations.last_score - score;
    iterations.last_score = score;
    iterations.best_share = depth >= NODE_SHARE_MIN_DEPTH ? root_share_of(best) : 0;
}

// One line's search at depth from a window around previous_score (from a few plies on),
// widened on each fail until the score falls inside; shallower_on_fail_high lets a root
// that fails high be searched again shallower (the first line of an iteration only).
int search_window(Side side, int depth, Bitboard checkers, int previous_score,
                  bool shallower_on_fail_high) {
    margin_scale_percent = network_eval_enabled ? selective_tunables.network_scale_percent : 100;
    int delta = in_eval_units(selective_tunables.aspiration_window);
    int alpha = -MATE_SCORE, beta = MATE_SCORE;
    if (depth >= ASPIRATION_MIN_DEPTH && std::abs(previous_score) < MATE_BOUND) {
        alpha = previous_score - delta;
        beta = previous_score + delta;
    }
    int score;
    root_game_ply = game_ply(board.game_counter);
    root_key = history_key(side);
    scan_floors[0] = 0;
    network_reset(network_stack);
    int search_depth = depth;
    for (;;) {
        search.root_moves_started = 0;
        score = node_search(side, search_depth, checkers, 0, alpha, beta, false);
        if (search.abort_search) break;
        if (score <= alpha && alpha > -MATE_SCORE) {
            // The position is worse than it looked: it gets time up to the hard limit.
            beta = (alpha + beta) / 2;
            alpha = score - delta > -MATE_SCORE ? score - delta : -MATE_SCORE;
            search.time_extension = 1;
            search_depth = depth;
        } else if (score >= beta && beta < MATE_SCORE) {
            beta = score + delta < MATE_SCORE ? score + delta : MATE_SCORE;
            // A root that fails high is usually right to: the search again, to learn by
            // how much, need not go as deep.
            if (shallower_on_fail_high && search_depth > 1 &&
                search_depth > depth - FAIL_HIGH_PLIES)
                search_depth--;
        } else {
            break;
        }
        delta += delta / 2;
    }
    return score;
}

}  // namespace

int selective_static_eval(Side side) {
    if (network_eval_enabled) return network_evaluate(network_stack, side);
    if (tuned_eval_enabled) return evaluate_tuned(side);
    return material_of(side) + evaluate(side);
}

int selective_iteration(Side side, int depth, Bitboard checkers, int previous_score) {
    if (depth <= 1) {
        age_selective_table();
        iterations = IterationHistory{NO_MOVE, 0, 0, 0, 0};
    }
    // The extension is for the iteration whose root fails low, not for the ones after.
    search.time_extension = 0;
    root_effort.count = 0;
    root_effort.total = 0;
    root_stores = true;
    const int score = search_window(side, depth, checkers, previous_score, true);
    // The lines after it, up to the next iteration, leave the root's entry alone.
    root_stores = false;
    note_iteration(depth, score);
    return score;
}

int selective_line(Side side, int depth, Bitboard checkers, int previous_score) {
    return search_window(side, depth, checkers, previous_score, false);
}

bool selective_wants_another_iteration(int64_t elapsed_us) {
    // A fixed time per move is spent whole: the poll ends the last iteration at the limit.
    if (search.time_planned_us >= search.time_hard_us) return true;
    const int stable = iterations.stable_iterations < STABILITY_STEPS ? iterations.stable_iterations
                                                                      : STABILITY_STEPS - 1;
    int64_t scale = STABILITY_PERCENT[stable];
    if (iterations.best_share > 0)
        scale = scale *
                (NODE_SHARE_BASE_PERCENT +
                 NODE_SHARE_SLOPE_PERCENT * (100 - iterations.best_share) / 100) /
                100;
    const int drop = iterations.score_drop < 0                ? 0
                     : iterations.score_drop > SCORE_DROP_CAP ? SCORE_DROP_CAP
                                                              : iterations.score_drop;
    scale = scale * (100 + SCORE_DROP_PERCENT_PER_2CP * drop / 2) / 100;
    int64_t soft = search.time_planned_us * scale / 100;
    if (soft > search.time_soft_us) soft = search.time_soft_us;
    return elapsed_us < soft;
}

namespace {

MemoryLedger move_memory_ledger;
thread_local MemorySeen move_memory_seen;

}  // namespace

void clear_selective_state() {
    clear_selective_table();
    clear_memory(move_memory_ledger, move_memory_seen, clear_move_memory);
}

void age_selective_state() {
    age_memory(move_memory_ledger, move_memory_seen, clear_move_memory, age_move_memory);
}

void catch_up_selective_memory() {
    catch_up_memory(move_memory_ledger, move_memory_seen, clear_move_memory, age_move_memory);
}
