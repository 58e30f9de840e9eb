// Staged move ordering for the selective search, and its killers, counter-moves and
// history counts.
#include "search/move_picker.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "movegen/captures.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/selective_table.h"
#include "search/selective_tunables.h"
#include "search/tree_rules.h"

namespace {

// Each update moves a count by its bonus, less the share of the bonus the count has
// already used up: the gravity that lets old evidence fade and keeps the counts within
// +-HISTORY_LIMIT (a bonus never exceeds the limit).
// The bonus of a cutoff grows with the square of the depth up to a limit (see
// SelectiveTunables), whose range stays within HISTORY_LIMIT.
inline int history_bonus(int depth) {
    const int bonus = depth * depth * selective_tunables.history_bonus_scale;
    const int limit = selective_tunables.history_bonus_limit;
    return bonus < limit ? bonus : limit;
}

// Of a capture, the victim counts first and a cheaper attacker breaks the tie; a
// promotion counts as a capture of the piece it makes, less the pawn.
constexpr int attacker_rank[8] = {0, 0, 1, 5, 0, 2, 3, 4};  // by PieceKind
constexpr int capture_key(Move m) {
    return (piece_value[move_captured(m)] + piece_value[move_promotion(m)]) * 8 -
           attacker_rank[move_piece(m)];
}
// A capture's history shifts its key by up to HISTORY_LIMIT / CAPTURE_HISTORY_DIVISOR,
// a little more than a pawn of victim: it reorders captures of like victims (which
// attacker, which square) and lets a capture that keeps failing fall behind a pawn.
constexpr int CAPTURE_HISTORY_DIVISOR = 16;

// The static score's corrections: a table by pawn structure and one by material, each
// of 2^CORRECTION_BITS entries per side, in units of 1 / CORRECTION_GRAIN centipawn. A
// search of depth d weighs min(d + 1, CORRECTION_WEIGHT_LIMIT) parts in
// CORRECTION_WEIGHT_SCALE against what the entry held: the deeper, the surer.
constexpr int CORRECTION_BITS = 14;
constexpr int CORRECTION_SIZE = 1 << CORRECTION_BITS;
constexpr int CORRECTION_GRAIN = 64;
constexpr int CORRECTION_WEIGHT_LIMIT = 16;
constexpr int CORRECTION_WEIGHT_SCALE = 256;
constexpr int CORRECTION_ENTRY_LIMIT = CORRECTION_LIMIT_CP * CORRECTION_GRAIN;
static_assert(CORRECTION_ENTRY_LIMIT <= INT16_MAX, "an entry fits its field");

// The ordering memory, by side and of each thread: from-to counts, piece-to counts, the
// counter-move to each opponent piece and square, two killers per ply; the continuation
// counts of a piece and destination after the move one ply back (the opponent's reply
// it answers) and two plies back (the side's own move it follows up), by that move's
// side, piece and destination; the capture counts by piece, destination and victim; and
// the static score's corrections.
struct MoveMemory {
    int from_to_history[2][4096];
    int piece_to_history[2][8][64];
    Move counter_moves[2][8][64];
    Move killer_moves[MAX_PLY][2];
    int16_t continuation_history[2][2][8][64][8][64];  // [plies back - 1][side][piece][to]...
    int16_t capture_history[2][8][64][8];
    int16_t pawn_correction[2][CORRECTION_SIZE];
    int16_t material_correction[2][CORRECTION_SIZE];
    int16_t move_correction[2][8][64];  // by the side to move, the arriving piece and square
};
thread_local MoveMemory memory;

// The order keys, one row per ply beside the move lists; the held-back losing captures.
thread_local int pick_keys[MAX_PLY][MOVES_PER_PLY];
thread_local Move bad_captures[MAX_PLY][MOVES_PER_PLY];

template <typename Count>
inline void gravity_update(Count& count, int bonus) {
    count += bonus - count * std::abs(bonus) / HISTORY_LIMIT;
}

// The continuation counts of the moves that follow `back` (NO_MOVE: none, nullptr).
inline int16_t (*continuation_row(int plies_back, Move back))[64] {
    if (back == NO_MOVE) return nullptr;
    return memory
        .continuation_history[plies_back - 1][move_side(back)][move_piece(back)][move_to(back)];
}

inline int16_t& capture_count(Side side, Move m) {
    return memory.capture_history[side][move_piece(m)][move_to(m)][move_captured(m)];
}

// Raises or lowers every history count of the quiet move m.
void update_quiet(Side side, Move m, int16_t (*previous_row)[64], int16_t (*earlier_row)[64],
                  int bonus) {
    gravity_update(memory.from_to_history[side][move_from_to(m)], bonus);
    gravity_update(memory.piece_to_history[side][move_piece(m)][move_to(m)], bonus);
    if (previous_row) gravity_update(previous_row[move_piece(m)][move_to(m)], bonus);
    if (earlier_row) gravity_update(earlier_row[move_piece(m)][move_to(m)], bonus);
}

inline bool is_quiet(Move m) { return move_captured(m) == NONE && move_promotion(m) == NONE; }

// Whether the quiet move m may still be handed out: all may until the search prunes the
// rest, and a check always may, since a pruning rule that skips quiet moves never judges
// a check by the static score (a quiet check may mate).
inline bool quiet_wanted(const MovePicker& p, Move m) {
    return !p.skip_quiets || special_move(m) || plain_move_gives_check(p.side, m);
}

// The order key of the capture or promotion m: its victim and attacker, shifted by its
// history.
inline int capture_order_key(const MovePicker& p, Move m) {
    return capture_key(m) + capture_count(p.side, m) / CAPTURE_HISTORY_DIVISOR;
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
        p.keys[split] = capture_order_key(p, m);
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

// The quiet moves handed out before the quiet stage (killers, counter-move), which the
// quiet generation leaves out.
bool handed_early(const MovePicker& p, Move m) {
    for (int i = 0; i < p.early_count; i++)
        if (p.early[i] == m) return true;
    return false;
}

// Hands out the quiet move m when it is a quiet move of the node not yet handed out.
// With every move generated it is looked for among the quiet ones and taken out of their
// range; before the quiet moves are generated it must be legal, and is remembered so the
// quiet generation leaves it out.
bool take_quiet(MovePicker& p, Move m) {
    if (m == NO_MOVE || m == p.table_move || !is_quiet(m)) return false;
    if (!quiet_wanted(p, m)) return false;
    if (!p.all_generated) {
        if (handed_early(p, m) || !move_is_legal(m, p.side, p.checkers)) return false;
        p.early[p.early_count++] = m;
        return true;
    }
    for (int j = p.quiet_begin; j < p.quiet_end; j++) {
        if (p.list[j] != m) continue;
        p.list[j] = p.list[p.quiet_begin];
        p.list[p.quiet_begin] = m;
        p.quiet_begin++;
        return true;
    }
    return false;
}

// In check or at the root: every legal move at once (the root's filtered), the captures
// and promotions first. Elsewhere only the captures and queen promotions.
void generate(MovePicker& p) {
    p.next = 0;
    if (p.checkers || p.ply == 0) {
        gen_legal_moves(p.ply, p.checkers, p.side);
        p.count = ply_move_count[p.ply];
        if (p.ply == 0 && search.root_move_filter_count > 0) {
            int kept = 0;
            for (int j = 0; j < p.count; j++)
                if (root_allows(p.list[j])) p.list[kept++] = p.list[j];
            p.count = ply_move_count[0] = kept;
        }
        p.quiet_begin = partition_captures(p);
        p.quiet_end = p.count;
        p.all_generated = true;
        return;
    }
    gen_capture_moves(p.ply, 0, p.side);
    p.count = p.quiet_begin = p.quiet_end = ply_move_count[p.ply];
    for (int j = 0; j < p.count; j++) p.keys[j] = capture_order_key(p, p.list[j]);
}

// The quiet moves, once the captures are all out: the whole legal list generated over
// the captures' row, of which the quiet moves not yet handed out are kept, and the
// under-promotions the capture generation leaves out join the losing captures.
void generate_quiets(MovePicker& p) {
    const int captures = p.count;
    gen_legal_moves(p.ply, 0, p.side);
    const int n = ply_move_count[p.ply];
    int kept = 0;
    for (int j = 0; j < n; j++) {
        const Move m = p.list[j];
        if (is_quiet(m)) {
            if (m != p.table_move && !handed_early(p, m)) p.list[kept++] = m;
        } else if (move_promotion(m) != NONE && move_promotion(m) != QUEEN) {
            if (m != p.table_move) bad_captures[p.ply][p.bad_count++] = m;
        }
    }
    p.quiet_begin = 0;
    p.quiet_end = kept;
    p.all_generated = true;
    // Every legal move is counted now: the quiet ones and the others, captures included.
    p.count = n > captures ? n : captures;
}

}  // namespace

void start_picker(MovePicker& p, Side side, int ply, Bitboard checkers, Move table_move,
                  Move previous_move, Move earlier_move) {
    p.list = ply_moves[ply];
    p.keys = pick_keys[ply];
    p.count = -1;
    p.next = 0;
    p.quiet_begin = p.quiet_end = 0;
    p.all_generated = false;
    p.early_count = 0;
    p.stage = table_move != NO_MOVE ? STAGE_TABLE_MOVE : STAGE_GENERATE;
    p.move_stage = p.stage;
    p.bad_count = 0;
    p.table_move = table_move;
    p.killers[0] = memory.killer_moves[ply][0];
    p.killers[1] = memory.killer_moves[ply][1];
    p.counter = previous_move != NO_MOVE
                    ? memory.counter_moves[side][move_piece(previous_move)][move_to(previous_move)]
                    : NO_MOVE;
    p.previous = previous_move;
    p.earlier = earlier_move;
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
                if (p.count == 0 && p.all_generated) {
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
                        exchange_loses(m, KING_RECAPTURES_LAST)) {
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
                if (!p.all_generated) generate_quiets(p);
                for (int j = p.quiet_begin; j < p.quiet_end; j++)
                    p.keys[j] = quiet_history(p.side, p.list[j], p.previous, p.earlier);
                p.next = p.quiet_begin;
                p.stage = STAGE_QUIETS;
                break;
            case STAGE_QUIETS:
                // Once the search prunes the rest, order no longer matters: only the
                // checks among them are wanted.
                while (p.next < p.quiet_end) {
                    const Move m = p.skip_quiets ? p.list[p.next++] : take_best(p, p.quiet_end);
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

void reward_cutoff(const MovePicker& p, int depth, Move m, const TriedMoves& tried) {
    const int bonus = history_bonus(depth);
    if (is_quiet(m)) {
        Move* killers = memory.killer_moves[p.ply];
        if (killers[0] != m) {
            killers[1] = killers[0];
            killers[0] = m;
        }
        if (p.previous != NO_MOVE)
            memory.counter_moves[p.side][move_piece(p.previous)][move_to(p.previous)] = m;
        int16_t(*previous_row)[64] = continuation_row(1, p.previous);
        int16_t(*earlier_row)[64] = continuation_row(2, p.earlier);
        update_quiet(p.side, m, previous_row, earlier_row, bonus);
        for (int i = 0; i < tried.quiet_count; i++)
            update_quiet(p.side, tried.quiets[i], previous_row, earlier_row, -bonus);
    } else {
        gravity_update(capture_count(p.side, m), bonus);
    }
    for (int i = 0; i < tried.capture_count; i++)
        gravity_update(capture_count(p.side, tried.captures[i]), -bonus);
}

int quiet_history(Side side, Move move, Move previous_move, Move earlier_move) {
    const int piece = move_piece(move), to = move_to(move);
    int score =
        memory.from_to_history[side][move_from_to(move)] + memory.piece_to_history[side][piece][to];
    if (const auto row = continuation_row(1, previous_move)) score += row[piece][to];
    if (const auto row = continuation_row(2, earlier_move)) score += row[piece][to];
    return score;
}

int capture_history(Side side, Move move) { return capture_count(side, move); }

void clear_move_memory() { std::memset(&memory, 0, sizeof memory); }

void age_move_memory() {
    for (int i = 0; i + 1 < MAX_PLY; i++) {
        memory.killer_moves[i][0] = memory.killer_moves[i + 1][0];
        memory.killer_moves[i][1] = memory.killer_moves[i + 1][1];
    }
    for (auto& side : memory.from_to_history)
        for (int& h : side) h /= 2;
    for (auto& side : memory.piece_to_history)
        for (auto& kind : side)
            for (int& h : kind) h /= 2;
    // The continuation counts (2 MiB) are not halved: a pass over them on every move
    // committed costs time the shortest clocks cannot spare, and their gravity lets old
    // evidence fade anyway.
    int16_t* captures = &memory.capture_history[0][0][0][0];
    for (size_t i = 0; i < sizeof memory.capture_history / sizeof *captures; i++) captures[i] /= 2;
}

namespace {

// The index of the pawn structure (both sides' pawns) among the corrections.
inline int pawn_index() {
    const Bitboard pawns = board.piece_sets[PAWN];
    const uint64_t mix = (pawns & board.side_sets[WHITE]) * 0x9e3779b97f4a7c15ull ^
                         (pawns & board.side_sets[BLACK]) * 0xc2b2ae3d27d4eb4full;
    return (int)((mix ^ (mix >> 29)) >> (64 - CORRECTION_BITS));
}

// The index of the material (each side's count of each kind) among the corrections.
inline int material_index() {
    constexpr PieceKind kinds[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
    uint64_t counts = 0;
    for (const PieceKind k : kinds)
        for (Side s = WHITE; s <= BLACK; s++)
            counts = counts << 4 | (uint64_t)pop_count(board.piece_sets[k] & board.side_sets[s]);
    const uint64_t mix = counts * 0x9e3779b97f4a7c15ull;
    return (int)((mix ^ (mix >> 31)) >> (64 - CORRECTION_BITS));
}

void learn(int16_t& entry, int weight, int error) {
    int value = (entry * (CORRECTION_WEIGHT_SCALE - weight) + error * CORRECTION_GRAIN * weight) /
                CORRECTION_WEIGHT_SCALE;
    if (value > CORRECTION_ENTRY_LIMIT) value = CORRECTION_ENTRY_LIMIT;
    if (value < -CORRECTION_ENTRY_LIMIT) value = -CORRECTION_ENTRY_LIMIT;
    entry = (int16_t)value;
}

}  // namespace

int corrected_static_score(Side side, int raw_score, Move previous_move) {
    if (raw_score >= MATE_BOUND || raw_score <= -MATE_BOUND) return raw_score;
    int sum = memory.pawn_correction[side][pawn_index()] +
              memory.material_correction[side][material_index()];
    int tables = 2;
    if (previous_move != NO_MOVE) {
        sum += memory.move_correction[side][move_piece(previous_move)][move_to(previous_move)];
        tables++;
    }
    return raw_score + sum / (tables * CORRECTION_GRAIN);
}

void learn_static_error(Side side, int depth, int raw_score, int score, Move previous_move) {
    if (score >= MATE_BOUND || score <= -MATE_BOUND || raw_score >= MATE_BOUND ||
        raw_score <= -MATE_BOUND)
        return;
    const int weight = depth + 1 < CORRECTION_WEIGHT_LIMIT ? depth + 1 : CORRECTION_WEIGHT_LIMIT;
    learn(memory.pawn_correction[side][pawn_index()], weight, score - raw_score);
    learn(memory.material_correction[side][material_index()], weight, score - raw_score);
    if (previous_move != NO_MOVE)
        learn(memory.move_correction[side][move_piece(previous_move)][move_to(previous_move)],
              weight, score - raw_score);
}
