// Every legal move of a side. Legality is built into generation: pins are found once,
// the king's targets are tested against the opponent's attacks, castling and en passant
// carry their own tests, and a side in check is handed to the evasion generator. No
// move needs a test after it is played.
#include "movegen/legal.h"

#include "board/attacks.h"
#include "movegen/evasions.h"
#include "movegen/lines.h"
#include "movegen/move_list.h"

namespace {

// Castling for the rook just listed: the king's path must be empty (the rook's rank
// attacks reaching the square next to the king prove it) and the two squares the king
// crosses and lands on unattacked. The king's own square needs no test: a side in check
// never comes here. The knight's square on the long side may be attacked, only empty.
inline void add_castling(Move* list, int& count, Side side, Square rook, Bitboard occ,
                         int rights) {
    const Square home = side == WHITE ? 4 : 60;
    const Square short_corner = home + 3, long_corner = home - 4;
    if ((rights & castle_short_right(side)) && rook == short_corner) {
        const Square f = home + 1, g = home + 2;
        if ((rank_attacks(rook, occ) & square_bit[f]) && !(occ & square_bit[f]) &&
            !square_attacked(f, side) && !square_attacked(g, side))
            list[count++] = with_to(move_base(home, KING, side), g);
    }
    if ((rights & castle_long_right(side)) && rook == long_corner) {
        const Square d = home - 1, c = home - 2;
        if ((rank_attacks(rook, occ) & square_bit[d]) && !(occ & square_bit[d]) &&
            !square_attacked(d, side) && !square_attacked(c, side))
            list[count++] = with_to(move_base(home, KING, side), c);
    }
}

}  // namespace

int gen_legal_moves(int ply, Bitboard checkers, Side side) {
    Move* list = ply_moves[ply];
    int count = 0;
    ply_move_count[ply] = 0;

    const Bitboard own = board.side_sets[side];
    const Bitboard opp = board.side_sets[side ^ 1];
    const Bitboard occ = own | opp;
    const Bitboard empty = ~occ;
    const Square king = board.king_square[side];
    const Bitboard pinned = pin_set(king, side ^ 1);
    const Bitboard free = own & ~pinned;

    if (checkers)
        return gen_check_evasions(checkers, ~pinned, side, king, list, ply_move_count[ply]);

    // King: each target must be unattacked. With the side not in check the king cannot
    // hide a target square from a slider behind itself, so the board is asked as it is.
    add_safe_king_moves(list, count, king, side, king_attacks[king] & opp, king_attacks[king] & empty);

    const Bitboard pawns = board.piece_sets[PAWN] & own;
    const int ep = ep_square(board.castle_ep_flags);
    const int start_rank = side == WHITE ? 1 : 6;
    const int promoting_rank = rank_before_promotion(side);
    const int step = side == WHITE ? 8 : -8;

    // Unpinned pawns.
    for (Bitboard set = pawns & free; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard pushes = pawn_push_mask[side][s] & empty;
        Bitboard captures = pawn_capture_mask[0][side][s] & opp;
        if (pushes && rank_of(s) == start_rank)
            pushes |= pawn_push_mask[side][s + step] & empty;
        if (rank_of(s) == promoting_rank) {
            add_pawn_promotions(list, count, s, side, captures, pushes);
            continue;
        }
        if (ep && (pawn_capture_mask[0][side][s] & square_bit[ep]) &&
            en_passant_legal(s, ep, side, king, occ))
            captures |= square_bit[ep];
        add_moves(list, count, move_base(s, PAWN, side), captures, pushes);
    }

    // Pinned pawns move only along the pin: forward on a file, by the one capture on
    // the pin's diagonal (the pinner itself, or en passant onto that diagonal).
    for (Bitboard set = pawns & pinned; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard pushes = 0, captures = 0;
        const PinLine line = pin_line(s, king);
        switch (line) {
            case PIN_RANK:
                continue;
            case PIN_FILE:
                pushes = pawn_push_mask[side][s] & empty;
                if (pushes && rank_of(s) == start_rank)
                    pushes |= pawn_push_mask[side][s + step] & empty;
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
            add_pawn_promotions(list, count, s, side, captures, pushes);
        else
            add_moves(list, count, move_base(s, PAWN, side), captures, pushes);
    }

    // Knights; a pinned knight can never stay on its line, so it has no moves.
    for (Bitboard set = board.piece_sets[KNIGHT] & free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = knight_attacks[s];
        add_moves(list, count, move_base(s, KNIGHT, side), targets & opp, targets & empty);
    }

    // Rooks, each followed by the castling it enables.
    const int rights = board.castle_ep_flags & castle_rights_of(side);
    for (Bitboard set = board.piece_sets[ROOK] & free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = rook_attacks(s, occ);
        add_moves(list, count, move_base(s, ROOK, side), targets & opp, targets & empty);
        if (rights) add_castling(list, count, side, s, occ, rights);
    }

    for (Bitboard set = board.piece_sets[BISHOP] & free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = bishop_attacks(s, occ);
        add_moves(list, count, move_base(s, BISHOP, side), targets & opp, targets & empty);
    }

    for (Bitboard set = board.piece_sets[QUEEN] & free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = queen_attacks(s, occ);
        add_moves(list, count, move_base(s, QUEEN, side), targets & opp, targets & empty);
    }

    // Pinned sliders keep to the pin line when they move along it: between the king
    // and the pinner, or onto the pinner. A bishop pinned on a rank or file and a rook
    // pinned on a diagonal are frozen.
    const Bitboard sliders = board.piece_sets[BISHOP] | board.piece_sets[ROOK] |
                             board.piece_sets[QUEEN];
    for (Bitboard set = sliders & pinned; set;) {
        const Square s = pop_lowest_square(set);
        const PieceKind kind = piece_at(s);
        const Bitboard targets = pinned_slider_targets(kind, s, king, occ);
        add_moves(list, count, move_base(s, kind, side), targets & opp, targets & empty);
    }

    ply_move_count[ply] = count;
    return 0;
}
