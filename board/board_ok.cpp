/*
 * Checks the global board against itself without changing it and reports the first disagreement as
 * a fixed string. The tests run from the sets up to the castling and en-passant fields, and later
 * ones lean on earlier ones: the sums are taken over sets already known to be disjoint. The
 * checking build wraps this in a function that prints the fault and aborts.
 */
#include "board/board_ok.h"

#include <cstdio>
#include <cstdlib>

#include "board/tables.h"

const char* board_fault() {
    const Bitboard white = board.side_sets[WHITE], black = board.side_sets[BLACK];
    if (white & black) return "a square held by both sides";
    // EN_PASSANT lies between PAWN and QUEEN, so the loops below pass over it; an empty set there
    // adds nothing to them.
    if (board.piece_sets[NONE] | board.piece_sets[EN_PASSANT]) return "a piece of no kind";
    Bitboard kinds = 0;
    for (PieceKind k = PAWN; k <= QUEEN; k++) {
        if (kinds & board.piece_sets[k]) return "a square holding two kinds";
        kinds |= board.piece_sets[k];
    }
    if (kinds != (white | black)) return "the kind sets and the side sets disagree";

    for (Side s = WHITE; s <= BLACK; s++) {
        const Bitboard kings = board.piece_sets[KING] & board.side_sets[s];
        if (count_bits(kings) != 1) return "a side without exactly one king";
        const Square q = board.king_square[s];
        // The range test comes first because q indexes square_bit.
        if (q < 0 || q > 63 || kings != square_bit[q])
            return "king_square is not where the king stands";
    }
    constexpr Bitboard FIRST_AND_LAST_RANKS = 0xff000000000000ffull;
    if (board.piece_sets[PAWN] & FIRST_AND_LAST_RANKS) return "a pawn on the first or last rank";

    uint64_t key = 0;
    int balance = 0;
    for (Side s = WHITE; s <= BLACK; s++)
        for (PieceKind k = PAWN; k <= QUEEN; k++)
            for (Bitboard b = board.piece_sets[k] & board.side_sets[s]; b;) {
                key ^= piece_key(s, k, pop_lowest_square(b));
                // Kings are counted here although place_pieces leaves them out: with one a side,
                // their values cancel.
                balance += s == WHITE ? piece_value[k] : -piece_value[k];
            }
    // set_up_castling mixes castling.key into position_key once and moves leave it there, so the
    // piece keys alone would not match in Chess960.
    if ((key ^ board.castling.key) != board.position_key)
        return "position_key differs from the pieces' keys";
    if (balance != board.material_balance) return "material_balance differs from the pieces";

    const int flags = board.castle_ep_flags;
    if (flags & ~CASTLE_EP_FIELDS) return "castle_ep_flags beyond its fields";
    const CastlingRules& rules = board.castling;
    for (Side s = WHITE; s <= BLACK; s++) {
        if ((flags & castle_rights_of(s)) && board.king_square[s] != rules.king_home[s])
            return "a castling right without its king at home";
    }
    // Bit 0 of the index is the side, and indices from 2 up are the queen side.
    for (int i = 0; i < CASTLE_RIGHT_COUNT; i++) {
        if (!(flags & castle_right_of_index(i))) continue;
        const Square rook = rules.rook_home[i];
        const Bitboard rooks = board.side_sets[i & 1] & board.piece_sets[ROOK];
        if (rook >= 0 && (rooks & square_bit[rook])) continue;
        if (rules.chess960) return "a castling right without its rook at home";
        return i < 2 ? "a king-side right without its rook in the corner"
                     : "a queen-side right without its rook in the corner";
    }
    const Square e = ep_square(flags);
    if (e != 0) {
        // The pawn that passed e stands one step further on: a white pawn above the
        // third rank, a black one below the sixth.
        const Side passer = rank_of(e) == 2 ? WHITE : BLACK;
        const Square pawn = passer == WHITE ? e + 8 : e - 8;
        // This must precede the use of pawn as an index: e = 3 would give pawn = -5.
        if (rank_of(e) != 2 && rank_of(e) != 5)
            return "an en-passant square off the third and sixth ranks";
        if (occupancy_of(board) & square_bit[e]) return "an en-passant square that is occupied";
        if (!(board.side_sets[passer] & board.piece_sets[PAWN] & square_bit[pawn]))
            return "an en-passant square without the pawn that passed it";
    }
    return nullptr;
}

#if defined(QUORVANE_BOARD_CHECKS)
void require_board_ok(const char* where) {
    const char* fault = board_fault();
    if (!fault) return;
    fprintf(stderr, "board check failed after %s: %s\n", where, fault);
    abort();
}
#endif
