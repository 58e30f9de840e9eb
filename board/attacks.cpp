#include "board/attacks.h"

#include "board/tables.h"

Bitboard square_attackers(Square q, Side s) {
    const Bitboard occ = occupancy_of(board);
    const Bitboard* p = board.piece_sets;
    Bitboard result = (rook_attacks(q, occ) & (p[ROOK] | p[QUEEN])) |
                      (bishop_attacks(q, occ) & (p[BISHOP] | p[QUEEN])) |
                      (knight_attacks[q] & p[KNIGHT]);
    return result & board.side_sets[s ^ 1];
}

Bitboard king_checkers(Square q, Side s) {
    // A pawn of the other side attacks q from exactly the squares a pawn of side s on q
    // would capture on.
    return square_attackers(q, s) |
           (pawn_capture_mask[0][s][q] & board.side_sets[s ^ 1] & board.piece_sets[PAWN]);
}
