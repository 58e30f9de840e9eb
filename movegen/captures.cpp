// The legal captures and queen promotions of a side, for the capture-only search. The
// legality rules are those of the full generator; only the choice of moves and the
// order of the piece groups (bishops before rooks) differ.
#include "movegen/captures.h"

#include "board/attacks.h"
#include "movegen/evasions.h"
#include "movegen/pins.h"

namespace {

// A pawn reaching the last rank here always becomes a queen: the capture-only search
// looks for material, and the under-promotions only matter in the full search.
inline Move queen_promotion_base(Square from, Side side) {
    return with_promotion(move_base(from, PAWN, side), QUEEN);
}

// The enemy pieces a slider on s takes along its diagonals, or along its rank and file.
// A line with no enemy piece anywhere on it holds no capture, and it often has none, so
// its attack lookup is skipped.
inline Bitboard diagonal_captures(Square s, Bitboard occ, Bitboard opp) {
    Bitboard reach = 0;
    if (diagonal_mask[s] & opp) reach |= diagonal_attacks(s, occ);
    if (anti_diagonal_mask[s] & opp) reach |= anti_diagonal_attacks(s, occ);
    return reach & opp;
}

inline Bitboard straight_captures(Square s, Bitboard occ, Bitboard opp) {
    Bitboard reach = 0;
    if ((0xffull << (s & 56)) & opp) reach |= rank_attacks(s, occ);
    if ((FILE_A << (s & 7)) & opp) reach |= file_attacks(s, occ);
    return reach & opp;
}

}  // namespace

int gen_capture_moves(int ply, Bitboard checkers, Side side) {
    return gen_capture_moves_pinned(ply, checkers, side,
                                    pin_set(board.king_square[side], side ^ 1));
}

int gen_capture_moves_pinned(int ply, Bitboard checkers, Side side, Bitboard pinned) {
    Move* list = ply_moves[ply];
    Move* out = list;
    ply_move_count[ply] = 0;
    const GenSetup g = gen_setup(side, pinned);

    // In check every legal reply counts, so that the search can see a mate.
    if (checkers)
        return gen_check_evasions(checkers, ~pinned, side, g.king, list, ply_move_count[ply]);

    add_safe_king_moves(out, g.king, side, king_attacks[g.king] & g.opp, 0);

    // Most pawns have nothing to take. Only those with a capture target (en passant
    // included) or on the rank before promotion are walked, in the same ascending order,
    // so the list is the one a walk over every pawn gives.
    const Bitboard pawns = board.piece_sets[PAWN] & g.own;
    const Bitboard promoting = pawns & whole_rank(rank_before_promotion(side));
    for (Bitboard set = (pawns_attacking(g, side, pawns, g.opp) | promoting) & g.free; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard captures = pawn_capture_mask[0][side][s] & g.opp;
        if ((promoting >> s) & 1) {
            add_moves(out, queen_promotion_base(s, side), captures,
                      pawn_push_mask[side][s] & g.empty);
            continue;
        }
        captures |= en_passant_target(g, s, side, pawn_capture_mask[0][side][s]);
        add_moves(out, move_base(s, PAWN, side), captures, 0);
    }

    for (Bitboard set = pawns & g.pinned; set;) {
        const Square s = pop_lowest_square(set);
        const PawnTargets t = pinned_pawn_targets(g, s, side);
        if ((promoting >> s) & 1)
            add_moves(out, queen_promotion_base(s, side), t.captures, t.pushes);
        else
            add_moves(out, move_base(s, PAWN, side), t.captures, 0);
    }

    for (Bitboard set = board.piece_sets[KNIGHT] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(out, move_base(s, KNIGHT, side), knight_attacks[s] & g.opp, 0);
    }
    for (Bitboard set = board.piece_sets[BISHOP] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(out, move_base(s, BISHOP, side), diagonal_captures(s, g.occ, g.opp), 0);
    }
    for (Bitboard set = board.piece_sets[ROOK] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(out, move_base(s, ROOK, side), straight_captures(s, g.occ, g.opp), 0);
    }
    for (Bitboard set = board.piece_sets[QUEEN] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(out, move_base(s, QUEEN, side),
                  diagonal_captures(s, g.occ, g.opp) | straight_captures(s, g.occ, g.opp), 0);
    }

    // A pinned slider moving along its pin line can only capture the pinner.
    add_pinned_slider_moves(out, g, side, 0);

    ply_move_count[ply] = (int)(out - list);
    return 0;
}
