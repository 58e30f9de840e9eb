// Staged move ordering for the selective search, and its killers, counter-moves and
// history counts.
#include "search/move_picker.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/tree_rules.h"

namespace {

// History counts stay within +-HISTORY_LIMIT: each update moves a count by its bonus,
// less the share of the bonus the count has already used up (the gravity that lets old
// evidence fade and keeps the counts bounded).
constexpr int HISTORY_LIMIT = 16384;
// The bonus of a cutoff grows with the square of the depth: a deep cutoff saved more.
constexpr int HISTORY_BONUS_LIMIT = 1600;
constexpr int history_bonus(int depth) {
    return depth * depth * 16 < HISTORY_BONUS_LIMIT ? depth * depth * 16 : HISTORY_BONUS_LIMIT;
}

// Of a capture, the victim counts first and a cheaper attacker breaks the tie; a
// promotion counts as a capture of the piece it makes, less the pawn.
constexpr int attacker_rank[8] = {0, 0, 1, 5, 0, 2, 3, 4};  // by PieceKind
constexpr int capture_key(Move m) {
    return (piece_value[move_captured(m)] + piece_value[move_promotion(m)]) * 8 -
           attacker_rank[move_piece(m)];
}

// The ordering memory, by side and of each thread: from-to counts, piece-to counts, the counter-move to
// each opponent piece and square, and two killers per ply.
thread_local int from_to_history[2][4096];
thread_local int piece_to_history[2][8][64];
thread_local Move counter_moves[2][8][64];
thread_local Move killer_moves[MAX_PLY][2];

// The order keys, one row per ply beside the move lists; the held-back losing captures.
thread_local int pick_keys[MAX_PLY][MOVES_PER_PLY];
thread_local Move bad_captures[MAX_PLY][MOVES_PER_PLY];

inline void gravity_update(int& count, int bonus) {
    count += bonus - count * std::abs(bonus) / HISTORY_LIMIT;
}

inline bool is_quiet(Move m) { return move_captured(m) == NONE && move_promotion(m) == NONE; }

// Whether the quiet move m may still be handed out: all may until the search prunes the
// rest, and a check always may, since a pruning rule that skips quiet moves never judges
// a check by the static score (a quiet check may mate).
inline bool quiet_wanted(const MovePicker& p, Move m) {
    return !p.skip_quiets || special_move(m) || plain_move_gives_check(p.side, m);
}

// Puts the captures and promotions ahead of the quiet moves and returns where the quiet
// ones begin; the capture keys are filled on the way.
int partition_captures(MovePicker& p) {
    int split = 0;
    for (int i = 0; i < p.count; i++) {
        const Move m = p.list[i];
        if (is_quiet(m)) continue;
        p.list[i] = p.list[split];
        p.list[split] = m;
        p.keys[split] = capture_key(m);
        split++;
    }
    return split;
}

// The position of the highest key among next..end-1 swapped to next, and its move.
Move take_best(MovePicker& p, int end) {
    int best = p.next;
    for (int j = p.next + 1; j < end; j++)
        if (p.keys[j] > p.keys[best]) best = j;
    const Move m = p.list[best];
    const int k = p.keys[best];
    p.list[best] = p.list[p.next];
    p.keys[best] = p.keys[p.next];
    p.list[p.next] = m;
    p.keys[p.next] = k;
    p.next++;
    return m;
}

// Hands out the quiet move m when it is among the quiet ones not yet handed out, taking
// it out of their range so the quiet stage does not hand it out again.
bool take_quiet(MovePicker& p, Move m) {
    if (m == NO_MOVE || m == p.table_move) return false;
    if (!quiet_wanted(p, m)) return false;
    for (int j = p.quiet_begin; j < p.count; j++) {
        if (p.list[j] != m) continue;
        p.list[j] = p.list[p.quiet_begin];
        p.list[p.quiet_begin] = m;
        p.quiet_begin++;
        return true;
    }
    return false;
}

void generate(MovePicker& p) {
    gen_legal_moves(p.ply, p.checkers, p.side);
    p.count = ply_move_count[p.ply];
    if (p.ply == 0 && search.root_move_filter_count > 0) {
        int kept = 0;
        for (int j = 0; j < p.count; j++)
            if (root_allows(p.list[j])) p.list[kept++] = p.list[j];
        p.count = ply_move_count[0] = kept;
    }
    p.quiet_begin = partition_captures(p);
    p.next = 0;
}

}  // namespace

void start_picker(MovePicker& p, Side side, int ply, Bitboard checkers, Move table_move,
                  Move previous_move) {
    p.list = ply_moves[ply];
    p.keys = pick_keys[ply];
    p.count = -1;
    p.next = 0;
    p.quiet_begin = 0;
    p.stage = table_move != NO_MOVE ? STAGE_TABLE_MOVE : STAGE_GENERATE;
    p.move_stage = p.stage;
    p.bad_count = 0;
    p.table_move = table_move;
    p.killers[0] = killer_moves[ply][0];
    p.killers[1] = killer_moves[ply][1];
    p.counter = previous_move != NO_MOVE
                    ? counter_moves[side][move_piece(previous_move)][move_to(previous_move)]
                    : NO_MOVE;
    p.checkers = checkers;
    p.ply = ply;
    p.side = side;
    p.skip_quiets = false;
}

Move next_move(MovePicker& p) {
    for (;;) {
        p.move_stage = p.stage;
        switch (p.stage) {
            case STAGE_TABLE_MOVE:
                p.stage = STAGE_GENERATE;
                // Handed out before anything is generated: a cutoff by it costs no
                // move generation.
                return p.table_move;
            case STAGE_GENERATE:
                generate(p);
                p.stage = STAGE_GOOD_CAPTURES;
                if (p.count == 0) {
                    p.stage = STAGE_DONE;
                    return NO_MOVE;
                }
                break;
            case STAGE_GOOD_CAPTURES:
                while (p.next < p.quiet_begin) {
                    const Move m = take_best(p, p.quiet_begin);
                    if (m == p.table_move) continue;
                    // A dearer piece taking a cheaper one waits until the end when the
                    // exchange on the square loses material.
                    if (move_promotion(m) == NONE &&
                        piece_value[move_piece(m)] > piece_value[move_captured(m)] &&
                        exchange_loses(m)) {
                        bad_captures[p.ply][p.bad_count++] = m;
                        continue;
                    }
                    return m;
                }
                p.stage = STAGE_KILLER_FIRST;
                break;
            case STAGE_KILLER_FIRST:
                p.stage = STAGE_KILLER_SECOND;
                if (take_quiet(p, p.killers[0])) return p.killers[0];
                break;
            case STAGE_KILLER_SECOND:
                p.stage = STAGE_COUNTER_MOVE;
                if (take_quiet(p, p.killers[1])) return p.killers[1];
                break;
            case STAGE_COUNTER_MOVE:
                p.stage = STAGE_SCORE_QUIETS;
                if (p.counter != p.killers[0] && p.counter != p.killers[1] &&
                    take_quiet(p, p.counter))
                    return p.counter;
                break;
            case STAGE_SCORE_QUIETS:
                for (int j = p.quiet_begin; j < p.count; j++)
                    p.keys[j] = quiet_history(p.side, p.list[j]);
                p.next = p.quiet_begin;
                p.stage = STAGE_QUIETS;
                break;
            case STAGE_QUIETS:
                while (p.next < p.count) {
                    const Move m = take_best(p, p.count);
                    if (m != p.table_move && quiet_wanted(p, m)) return m;
                }
                p.next = 0;
                p.stage = STAGE_BAD_CAPTURES;
                break;
            case STAGE_BAD_CAPTURES:
                while (p.next < p.bad_count) {
                    const Move m = bad_captures[p.ply][p.next++];
                    if (m != p.table_move) return m;
                }
                p.stage = STAGE_DONE;
                break;
            default: return NO_MOVE;
        }
    }
}

void reward_quiet_cutoff(Side side, int ply, int depth, Move move, Move previous_move,
                         const Move* tried, int tried_count) {
    if (killer_moves[ply][0] != move) {
        killer_moves[ply][1] = killer_moves[ply][0];
        killer_moves[ply][0] = move;
    }
    if (previous_move != NO_MOVE)
        counter_moves[side][move_piece(previous_move)][move_to(previous_move)] = move;
    const int bonus = history_bonus(depth);
    gravity_update(from_to_history[side][move_from_to(move)], bonus);
    gravity_update(piece_to_history[side][move_piece(move)][move_to(move)], bonus);
    for (int i = 0; i < tried_count; i++) {
        const Move m = tried[i];
        gravity_update(from_to_history[side][move_from_to(m)], -bonus);
        gravity_update(piece_to_history[side][move_piece(m)][move_to(m)], -bonus);
    }
}

int quiet_history(Side side, Move move) {
    return from_to_history[side][move_from_to(move)] +
           piece_to_history[side][move_piece(move)][move_to(move)];
}

void clear_move_memory() {
    std::memset(from_to_history, 0, sizeof from_to_history);
    std::memset(piece_to_history, 0, sizeof piece_to_history);
    std::memset(counter_moves, 0, sizeof counter_moves);
    std::memset(killer_moves, 0, sizeof killer_moves);
}

void age_move_memory() {
    for (int i = 0; i + 1 < MAX_PLY; i++) {
        killer_moves[i][0] = killer_moves[i + 1][0];
        killer_moves[i][1] = killer_moves[i + 1][1];
    }
    for (auto& side : from_to_history)
        for (int& h : side) h /= 2;
    for (auto& side : piece_to_history)
        for (auto& kind : side)
            for (int& h : kind) h /= 2;
}
