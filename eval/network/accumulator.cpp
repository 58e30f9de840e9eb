// Filling the accumulator stack: the inputs a move changes, and the fresh computation.
#include "eval/network/accumulator.h"

#include <cstring>

#include "board/make_move.h"
#include "board/tables.h"
#include "eval/network/vector.h"

// Keeps the network's first-layer sums in step with the search and turns them into a score.
// Evaluating the top ply first fills it if needed, either by replaying the moves above a filled
// ply or by reading the global board, then scores the two sides' sums. Replay relies on the moves
// recorded in the stack and a refresh on the board, so the two must describe the same position
// when a score is asked for.
thread_local AccumulatorStack network_stack;
int network_eval_enabled = 1;

namespace {

constexpr PieceKind INPUT_KINDS[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

// The inputs a move adds and removes, for one perspective.
struct FeatureChanges {
    int adds[MAX_FEATURE_CHANGES], subs[MAX_FEATURE_CHANGES];
    int add_count, sub_count;
};

// The changes seen by the mover: the other side's are the same pieces seen from there.
FeatureChanges changes_of(Side mover, Move m) {
    FeatureChanges c{};
    const Square from = move_from(m), to = move_to(m);
    const PieceKind k = move_piece(m), taken = move_captured(m), promoted = move_promotion(m);
    c.subs[c.sub_count++] = feature_index(mover, mover, k, from);
    // A promotion removes the pawn's input at the start square but adds the new piece's at the
    // target.
    c.adds[c.add_count++] = feature_index(mover, mover, promoted != NONE ? promoted : k, to);
    // En passant has its own capture code, for which input_kind_of has no input, so PAWN stands in
    // for it.
    if (taken != NONE)
        c.subs[c.sub_count++] = feature_index(mover, mover ^ 1, taken == EN_PASSANT ? PAWN : taken,
                                              captured_square(from, to, taken));
    // Files are the low three bits, so a king moving from file 4 to 6 or 2 gives 2 here, while an
    // ordinary step gives 0, 1 or 3.
    if (k == KING && ((from ^ to) & 3) == 2) {  // castling: the rook jumps over
        c.subs[c.sub_count++] = feature_index(mover, mover, ROOK, castling_rook_from(to));
        c.adds[c.add_count++] = feature_index(mover, mover, ROOK, castling_rook_to(to));
    }
    return c;
}

// Works on its own copy, so the mover's lists stay intact. Input 12, an own pawn on square 12,
// becomes (12 + 384) ^ 56 = 436, an opposing pawn on square 52.
FeatureChanges other_view(FeatureChanges c) {
    for (int i = 0; i < c.add_count; i++) c.adds[i] = other_view_feature(c.adds[i]);
    for (int i = 0; i < c.sub_count; i++) c.subs[i] = other_view_feature(c.subs[i]);
    return c;
}

// Fills `a` from `below`, the filled ply under it.
void apply_move(Accumulator& a, const Accumulator& below) {
    // A pass moves no piece, so both views carry over unchanged.
    if (a.move == NO_MOVE) {
        std::memcpy(a.sums, below.sums, sizeof a.sums);
    } else {
        const Side mover = a.mover, other = mover ^ 1;
        const FeatureChanges c = changes_of(mover, a.move), o = other_view(c);
        update_sums(a.sums[mover], below.sums[mover], c.adds, c.add_count, c.subs, c.sub_count);
        update_sums(a.sums[other], below.sums[other], o.adds, o.add_count, o.subs, o.sub_count);
    }
    a.filled = true;
}

}  // namespace

void network_reset(AccumulatorStack& stack) {
    stack.top = 0;
    stack.plies[0].move = NO_MOVE;
    network_refresh(stack.plies[0]);
}

void network_refresh(Accumulator& a) {
    for (int p = 0; p < 2; p++) {
        int features[32];
        int count = 0;
        for (Side colour = WHITE; colour <= BLACK; colour++) {
            for (PieceKind k : INPUT_KINDS) {
                Bitboard set = board.piece_sets[k] & board.side_sets[colour];
                // The count test keeps the writes inside the 32-entry array.
                while (set && count < 32)
                    features[count++] = feature_index(p, colour, k, pop_lowest_square(set));
            }
        }
        refresh_sums(a.sums[p], features, count);
    }
    a.filled = true;
}

void network_fill(AccumulatorStack& stack) {
    int filled = stack.top;
    while (filled >= 0 && !stack.plies[filled].filled &&
           stack.top - filled <= NETWORK_REFRESH_DISTANCE)
        filled--;
    if (filled < 0 || !stack.plies[filled].filled) {
        network_refresh(stack.plies[stack.top]);
        return;
    }
    // Goes upwards because each ply is built from the one just below; the plies between stay
    // filled for later evaluations.
    for (int ply = filled + 1; ply <= stack.top; ply++)
        apply_move(stack.plies[ply], stack.plies[ply - 1]);
}

int network_score_of(const int16_t* us, const int16_t* them) {
    // Squared activations carry QA twice; one division brings the sum to the bias's scale, QA *
    // QB.
    const int64_t value = output_sum(us, them) / NETWORK_QA + network_weights.output_bias;
    // A value of 46336 (181 * 256) stands for 1.0 and gives 400 centipawns. The product can exceed
    // 32 bits, hence int64_t.
    const int64_t score = value * NETWORK_SCALE / (NETWORK_QA * NETWORK_QB);
    return (int)(score > NETWORK_SCORE_LIMIT    ? NETWORK_SCORE_LIMIT
                 : score < -NETWORK_SCORE_LIMIT ? -NETWORK_SCORE_LIMIT
                                                : score);
}

int network_evaluate(AccumulatorStack& stack, Side side) {
    Accumulator& a = stack.plies[stack.top];
    if (!a.filled) network_fill(stack);
    return network_score_of(a.sums[side], a.sums[side ^ 1]);
}

int network_evaluate_board(Side side) {
    // A local accumulator leaves the thread's stack untouched.
    Accumulator a;
    network_refresh(a);
    return network_score_of(a.sums[side], a.sums[side ^ 1]);
}
