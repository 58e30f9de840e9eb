// The per-ply move lists and the promotion registration shared by the generators.
#include "movegen/move_list.h"

thread_local Move ply_moves[MAX_PLY][MOVES_PER_PLY];
thread_local int ply_move_count[MAX_PLY];

// The search tries the queen first and the knight next: a knight promotion is the one
// under-promotion that can do what a queen cannot (give check by a jump).
void add_pawn_promotions(Move*& out, Square from, Side side, Bitboard capture_targets,
                         Bitboard quiet_targets) {
    const Move base = move_base(from, PAWN, side);
    while (capture_targets) {
        Square t = pop_lowest_square(capture_targets);
        Move p = with_captured(with_to(base, t), piece_at(t));
        *out++ = with_promotion(p, QUEEN);
        *out++ = with_promotion(p, KNIGHT);
        *out++ = with_promotion(p, ROOK);
        *out++ = with_promotion(p, BISHOP);
    }
    while (quiet_targets) {
        Square t = pop_lowest_square(quiet_targets);
        Move p = with_to(base, t);
        *out++ = with_promotion(p, QUEEN);
        *out++ = with_promotion(p, KNIGHT);
        *out++ = with_promotion(p, ROOK);
        *out++ = with_promotion(p, BISHOP);
    }
}
