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

Bitboard pin_set(Square q, Side s) {
    const Bitboard own = board.side_sets[s ^ 1];
    const Bitboard occ = occupancy_of(board);
    const Bitboard* p = board.piece_sets;
    Bitboard pinned = 0;

    // Only sliders standing somewhere on the lines through q can pin; most of the time
    // no such slider exists for one kind of line, and its x-ray lookups are skipped.
    const Bitboard line_sliders = (p[ROOK] | p[QUEEN]) & board.side_sets[s] &
                                  ((0xffull << (q & 56)) | (0x0101010101010101ull << (q & 7)));
    const Bitboard diagonal_sliders = (p[BISHOP] | p[QUEEN]) & board.side_sets[s] &
                                      (diagonal_mask[q] | anti_diagonal_mask[q]);

    // Sliders standing behind exactly one piece on a line through q. The one occupied
    // square that both the slider's and q's attacks reach is the piece between them.
    if (line_sliders) {
        Bitboard pinners = (line_attacks[LAYER_RANK + XRAY][q][rank_key(q, occ)] |
                            line_attacks[LAYER_FILE + XRAY][q][file_key(q, occ)]) &
                           line_sliders;
        if (pinners) {
            const Bitboard from_q = rook_attacks(q, occ);
            while (pinners)
                pinned |= rook_attacks(pop_lowest_square(pinners), occ) & from_q & own & occ;
        }
    }
    if (!diagonal_sliders) return pinned;
    Bitboard pinners = (line_attacks[LAYER_DIAGONAL + XRAY][q][diagonal_key(q, occ)] |
                        line_attacks[LAYER_ANTI_DIAGONAL + XRAY][q][anti_diagonal_key(q, occ)]) &
                       diagonal_sliders;
    if (!pinners) return pinned;
    const Bitboard from_q = bishop_attacks(q, occ);
    while (pinners) pinned |= bishop_attacks(pop_lowest_square(pinners), occ) & from_q & own & occ;
    return pinned;
}
