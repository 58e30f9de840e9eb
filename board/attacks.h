// Attack queries on the current position. They read the board and the start-up tables,
// always over the present occupancy, and change nothing.
#pragma once
#include "board/tables.h"

// Knights, bishops, rooks and queens of side s ^ 1 that attack q (pawns and kings are
// left out).
Bitboard square_attackers(Square q, Side s);

// The pieces of side s ^ 1 giving check to the king of side s standing on q, pawns
// included. Kings never give check.
Bitboard king_checkers(Square q, Side s);

// 1 when any piece of side s ^ 1, pawns and king included, attacks q; else 0. Tests run
// from the cheapest and stop at the first hit. Defined here: the generators ask it for
// every square a king might step to.
inline int square_attacked(Square q, Side s) {
    const Bitboard e = board.side_sets[s ^ 1];
    const Bitboard occ = occupancy_of(board);
    const Bitboard* p = board.piece_sets;
    if (pawn_capture_mask[0][s][q] & e & p[PAWN]) return 1;
    if (knight_attacks[q] & e & p[KNIGHT]) return 1;
    if (king_attacks[q] & e & p[KING]) return 1;
    // A line is only looked along when a slider that moves on it stands on it.
    const Bitboard line_movers = e & (p[ROOK] | p[QUEEN]);
    const Bitboard on_rank = line_movers & rank_mask[q];
    if (on_rank && (rank_attacks(q, occ) & on_rank)) return 1;
    const Bitboard on_file = line_movers & file_mask[q];
    if (on_file && (file_attacks(q, occ) & on_file)) return 1;
    const Bitboard diagonal_movers = e & (p[BISHOP] | p[QUEEN]);
    const Bitboard on_diagonal = diagonal_movers & diagonal_mask[q];
    if (on_diagonal && (diagonal_attacks(q, occ) & on_diagonal)) return 1;
    const Bitboard on_anti_diagonal = diagonal_movers & anti_diagonal_mask[q];
    if (on_anti_diagonal && (anti_diagonal_attacks(q, occ) & on_anti_diagonal)) return 1;
    return 0;
}

// The pieces of side s ^ 1 that stand alone between q and a slider of side s on a line
// that slider moves along. A piece of side s in between is not reported.
inline Bitboard pin_set(Square q, Side s) {
    const Bitboard own = board.side_sets[s ^ 1];
    const Bitboard occ = occupancy_of(board);
    const Bitboard* p = board.piece_sets;
    Bitboard pinned = 0;

    // Only sliders standing somewhere on the lines through q can pin; most of the time
    // no such slider exists for one kind of line, and its x-ray lookups are skipped.
    const Bitboard line_sliders = (p[ROOK] | p[QUEEN]) & board.side_sets[s] & rook_lines[q];
    const Bitboard diagonal_sliders = (p[BISHOP] | p[QUEEN]) & board.side_sets[s] & bishop_lines[q];

    // Sliders standing behind exactly one piece on a line through q (the x-ray sets hold
    // the second occupied square in each direction); the one occupied square between
    // such a slider and q is the piece it holds.
    Bitboard pinners = 0;
    if (line_sliders)
        pinners = (line_attacks[LAYER_RANK + XRAY][q][rank_key(q, occ)] |
                   line_attacks[LAYER_FILE + XRAY][q][file_key(q, occ)]) &
                  line_sliders;
    if (diagonal_sliders)
        pinners |= (line_attacks[LAYER_DIAGONAL + XRAY][q][diagonal_key(q, occ)] |
                    line_attacks[LAYER_ANTI_DIAGONAL + XRAY][q][anti_diagonal_key(q, occ)]) &
                   diagonal_sliders;
    while (pinners) pinned |= between_squares[q][pop_lowest_square(pinners)] & own & occ;
    return pinned;
}

// The pieces of the movers that reach the king on q along the line through q and square
// t, if the two share one; the line is only looked along when such a mover stands on it.
inline Bitboard line_checkers(Square q, Square t, Bitboard occ, Bitboard line_movers,
                              Bitboard diagonal_movers) {
    if (((q ^ t) & 56) == 0) {
        const Bitboard movers = line_movers & rank_mask[q];
        return movers ? rank_attacks(q, occ) & movers : 0;
    }
    if (((q ^ t) & 7) == 0) {
        const Bitboard movers = line_movers & file_mask[q];
        return movers ? file_attacks(q, occ) & movers : 0;
    }
    const Bitboard bit = square_bit[t];
    if (diagonal_mask[q] & bit) {
        const Bitboard movers = diagonal_movers & diagonal_mask[q];
        return movers ? diagonal_attacks(q, occ) & movers : 0;
    }
    if (anti_diagonal_mask[q] & bit) {
        const Bitboard movers = diagonal_movers & anti_diagonal_mask[q];
        return movers ? anti_diagonal_attacks(q, occ) & movers : 0;
    }
    return 0;
}

// Whether a move that changes no more than its piece's two squares (no en passant, promotion
// or castling) checks the king on q, from the occupancy and the checking side's line and
// diagonal movers as they stand after it: the piece that arrived on `to` (of kind k)
// checks directly, or a line opened through `from` shows a slider behind it.
inline Bitboard plain_move_checkers(Square q, Side checked, PieceKind k, Square from, Square to,
                                    Bitboard occ, Bitboard line_movers, Bitboard diagonal_movers) {
    Bitboard checkers = line_checkers(q, from, occ, line_movers, diagonal_movers);
    if (k == PAWN)
        checkers |= pawn_capture_mask[0][checked][q] & square_bit[to];
    else if (k == KNIGHT)
        checkers |= knight_attacks[q] & square_bit[to];
    else if (k != KING)
        checkers |= line_checkers(q, to, occ, line_movers, diagonal_movers) & square_bit[to];
    return checkers;
}

// True when the move changes more than its piece's two squares: en passant, promotion,
// castling.
constexpr bool special_move(Move m) {
    return move_captured(m) == EN_PASSANT || move_promotion(m) != NONE ||
           (move_piece(m) == KING && ((move_from(m) ^ move_to(m)) & 3) == 2);
}

// The pieces of side s giving check to the other side's king right after s played m
// (already made on the board): the same set as king_checkers of that king, found from
// the move alone. Before the move the other king was not in check, so only the piece
// that arrived and the lines opened through its square of departure can check; moves
// that change more (castling, en passant, promotion) ask the whole board.
inline Bitboard move_checkers(Side s, Move m) {
    const Side other = s ^ 1;
    const Square king = board.king_square[other];
    if (special_move(m)) return king_checkers(king, other);

    const Bitboard* p = board.piece_sets;
    const Bitboard own = board.side_sets[s];
    return plain_move_checkers(king, other, move_piece(m), move_from(m), move_to(m),
                               occupancy_of(board), (p[ROOK] | p[QUEEN]) & own,
                               (p[BISHOP] | p[QUEEN]) & own);
}

// Whether the plain move m of side s (not special_move), not yet made, would give check:
// the sets are those the move will leave, the piece lifted from `from` and standing on
// `to`, whatever it takes there no longer counted.
inline bool plain_move_gives_check(Side s, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const PieceKind k = move_piece(m);
    const Bitboard* p = board.piece_sets;
    const Bitboard from_bit = square_bit[from], to_bit = square_bit[to];
    const Bitboard own = board.side_sets[s] & ~from_bit;
    const Bitboard occ = (occupancy_of(board) & ~from_bit) | to_bit;
    const Bitboard line_movers = ((p[ROOK] | p[QUEEN]) & own) | (moves_on_lines(k) ? to_bit : 0);
    const Bitboard diagonal_movers =
        ((p[BISHOP] | p[QUEEN]) & own) | (moves_on_diagonals(k) ? to_bit : 0);
    return plain_move_checkers(board.king_square[s ^ 1], s ^ 1, k, from, to, occ, line_movers,
                               diagonal_movers) != 0;
}
