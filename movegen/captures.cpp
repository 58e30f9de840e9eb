// The legal captures and queen promotions of a side, for the capture-only search. The
// legality rules are those of the full generator; only the choice of moves and the
// order of the piece groups (bishops before rooks) differ.
#include "movegen/captures.h"

#include "board/attacks.h"
#include "movegen/evasions.h"
#include "movegen/move_list.h"

namespace {

enum PinLine { PIN_RANK, PIN_FILE, PIN_DIAGONAL, PIN_ANTI_DIAGONAL };

// The line a pinned piece shares with its king (see the full generator).
inline PinLine pin_line(Square s, Square king) {
    if (((s ^ king) & 56) == 0) return PIN_RANK;
    if (((s ^ king) & 7) == 0) return PIN_FILE;
    if ((s - king) % 7 != 0) return PIN_DIAGONAL;
    return PIN_ANTI_DIAGONAL;
}

// A pawn reaching the last rank here always becomes a queen: the capture-only search
// looks for material, and the under-promotions only matter in the full search.
inline Move queen_promotion_base(Square from, Side side) {
    return with_promotion(move_base(from, PAWN, side), QUEEN);
}

}  // namespace

int gen_capture_moves(int ply, Bitboard checkers, Side side) {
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

    // In check every legal reply counts, so that the search can see a mate.
    if (checkers)
        return gen_check_evasions(checkers, ~pinned, side, king, list, ply_move_count[ply]);

    {
        Bitboard captures = king_attacks[king] & opp;
        const Move base = move_base(king, KING, side);
        while (captures) {
            Square t = pop_lowest_square(captures);
            if (!square_attacked(side, t))
                list[count++] = with_captured(with_to(base, t), piece_at(t));
        }
    }

    const Bitboard pawns = board.piece_sets[PAWN] & own;
    const int ep = ep_square(board.castle_ep_flags);
    const int last_rank = side == WHITE ? 6 : 1;  // the rank before promotion

    for (Bitboard set = pawns & free; set;) {
        const Square s = pop_lowest_square(set);
        Bitboard captures = pawn_capture_mask[0][side][s] & opp;
        if (rank_of(s) == last_rank) {
            add_moves(list, count, queen_promotion_base(s, side), captures,
                      pawn_push_mask[side][s] & empty);
            continue;
        }
        if (ep && (pawn_capture_mask[0][side][s] & square_bit[ep])) {
            // Two pawns leave the rank at once: the capture must not open it between
            // our king and an enemy rook or queen.
            const Bitboard after = occ ^ square_bit[ep ^ 8];
            const Bitboard nearest = rank_attacks(s, after) & after;
            const Bitboard rank_sliders =
                (board.piece_sets[ROOK] | board.piece_sets[QUEEN]) & opp;
            if (!((nearest & square_bit[king]) && (nearest & rank_sliders)))
                captures |= square_bit[ep];
        }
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
                Bitboard targets = opp;
                if (ep && rank_of(ep) == (side == WHITE ? 5 : 2)) targets |= square_bit[ep];
                captures = targets & pawn_capture_mask[layer][side][s];
                break;
            }
        }
        if (rank_of(s) == last_rank)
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
        Bitboard targets = 0;
        switch (pin_line(s, king)) {
            case PIN_RANK:
                if (moves_on_lines(kind)) targets = rank_attacks(s, occ);
                break;
            case PIN_FILE:
                if (moves_on_lines(kind)) targets = file_attacks(s, occ);
                break;
            case PIN_DIAGONAL:
                if (moves_on_diagonals(kind)) targets = diagonal_attacks(s, occ);
                break;
            case PIN_ANTI_DIAGONAL:
                if (moves_on_diagonals(kind)) targets = anti_diagonal_attacks(s, occ);
                break;
        }
        add_moves(list, count, move_base(s, kind, side), targets & opp, 0);
    }

    ply_move_count[ply] = count;
    return 0;
}
