// The legal captures and queen promotions of a side, for the capture-only search. The
// legality rules are those of the full generator; only the choice of moves and the
// order of the piece groups (bishops before rooks) differ.
#include "movegen/captures.h"

#include "board/attacks.h"
#include "movegen/evasions.h"
#include "movegen/lines.h"
#include "movegen/move_list.h"

namespace {

// A pawn reaching the last rank here always becomes a queen: the capture-only search
// looks for material, and the under-promotions only matter in the full search.
inline Move queen_promotion_base(Square from, Side side) {
    return with_promotion(move_base(from, PAWN, side), QUEEN);
}

}  // namespace

int gen_capture_moves(int ply, Bitboard checkers, Side side) {
    return gen_capture_moves_pinned(ply, checkers, side,
                                    pin_set(board.king_square[side], side ^ 1));
}

int gen_capture_moves_pinned(int ply, Bitboard checkers, Side side, Bitboard pinned) {
    Move* list = ply_moves[ply];
    int count = 0;
    ply_move_count[ply] = 0;

    const Bitboard own = board.side_sets[side];
    const Bitboard opp = board.side_sets[side ^ 1];
    const Bitboard occ = own | opp;
    const Bitboard empty = ~occ;
    const Square king = board.king_square[side];
    const Bitboard free = own & ~pinned;

    // In check every legal reply counts, so that the search can see a mate.
    if (checkers)
        return gen_check_evasions(checkers, ~pinned, side, king, list, ply_move_count[ply]);

    add_safe_king_moves(list, count, king, side, king_attacks[king] & opp, 0);

    const Bitboard pawns = board.piece_sets[PAWN] & own;
    const int ep = ep_square(board.castle_ep_flags);
    const int promoting_rank = rank_before_promotion(side);

    for (Bitboard set = pawns & free; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard captures = pawn_capture_mask[0][side][s] & opp;
        if (rank_of(s) == promoting_rank) {
            add_moves(list, count, queen_promotion_base(s, side), captures,
                      pawn_push_mask[side][s] & empty);
            continue;
        }
        if (ep && (pawn_capture_mask[0][side][s] & square_bit[ep]) &&
            en_passant_legal(s, ep, side, king, occ))
            captures |= square_bit[ep];
        add_moves(list, count, move_base(s, PAWN, side), captures, 0);
    }

    for (Bitboard set = pawns & pinned; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard pushes = 0, captures = 0;
        const PinLine line = pin_line(s, king);
        switch (line) {
            case PIN_RANK:
                continue;
            case PIN_FILE:
                pushes = pawn_push_mask[side][s] & empty;
                break;
            case PIN_DIAGONAL:
            case PIN_ANTI_DIAGONAL: {
                const int layer = line == PIN_DIAGONAL ? 1 : 2;
                const Bitboard along_pin = pawn_capture_mask[layer][side][s];
                captures = opp & along_pin;
                if (ep && (along_pin & square_bit[ep]) && en_passant_legal(s, ep, side, king, occ))
                    captures |= square_bit[ep];
                break;
            }
        }
        if (rank_of(s) == promoting_rank)
            add_moves(list, count, queen_promotion_base(s, side), captures, pushes);
        else
            add_moves(list, count, move_base(s, PAWN, side), captures, 0);
    }

    for (Bitboard set = board.piece_sets[KNIGHT] & free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(list, count, move_base(s, KNIGHT, side), knight_attacks[s] & opp, 0);
    }
    for (Bitboard set = board.piece_sets[BISHOP] & free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(list, count, move_base(s, BISHOP, side), bishop_attacks(s, occ) & opp, 0);
    }
    for (Bitboard set = board.piece_sets[ROOK] & free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(list, count, move_base(s, ROOK, side), rook_attacks(s, occ) & opp, 0);
    }
    for (Bitboard set = board.piece_sets[QUEEN] & free; set;) {
        const Square s = pop_lowest_square(set);
        add_moves(list, count, move_base(s, QUEEN, side), queen_attacks(s, occ) & opp, 0);
    }

    // A pinned slider moving along its pin line can only capture the pinner.
    const Bitboard sliders = board.piece_sets[BISHOP] | board.piece_sets[ROOK] |
                             board.piece_sets[QUEEN];
    for (Bitboard set = sliders & pinned; set;) {
        const Square s = pop_lowest_square(set);
        const PieceKind kind = piece_at(s);
        const Bitboard targets = pinned_slider_targets(kind, s, king, occ);
        add_moves(list, count, move_base(s, kind, side), targets & opp, 0);
    }

    ply_move_count[ply] = count;
    return 0;
}
