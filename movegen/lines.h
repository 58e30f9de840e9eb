// Geometry the generators share: which line a piece shares with its king, the attacks
// along that one line, and the king's steps to unattacked squares.
#pragma once
#include "board/attacks.h"
#include "movegen/move_list.h"

// Which line joins two squares that share one: a pinned piece or a distant checker, and
// its king. The diagonal is told from the anti-diagonal by the king's diagonal mask, not
// by the distance between the squares: a1 and h8 are seven steps of 9 apart, but their
// distance, 63, is also a multiple of 7.
enum PinLine { PIN_RANK, PIN_FILE, PIN_DIAGONAL, PIN_ANTI_DIAGONAL };

inline PinLine pin_line(Square s, Square king) {
    if (((s ^ king) & 56) == 0) return PIN_RANK;
    if (((s ^ king) & 7) == 0) return PIN_FILE;
    if (diagonal_mask[king] & square_bit[s]) return PIN_DIAGONAL;
    return PIN_ANTI_DIAGONAL;
}

// The attack set of q along one line only.
inline Bitboard attacks_along(PinLine line, Square q, Bitboard occ) {
    switch (line) {
        case PIN_RANK: return rank_attacks(q, occ);
        case PIN_FILE: return file_attacks(q, occ);
        case PIN_DIAGONAL: return diagonal_attacks(q, occ);
        default: return anti_diagonal_attacks(q, occ);
    }
}

// Where a pinned slider of `kind` on s may go: along its pin line when it moves along
// that kind of line (between the king and the pinner, or onto the pinner), else nowhere.
// A bishop pinned on a rank or file and a rook pinned on a diagonal are frozen.
inline Bitboard pinned_slider_targets(PieceKind kind, Square s, Square king, Bitboard occ) {
    const PinLine line = pin_line(s, king);
    const bool straight = line == PIN_RANK || line == PIN_FILE;
    if (straight ? !moves_on_lines(kind) : !moves_on_diagonals(kind)) return 0;
    return attacks_along(line, s, occ);
}

// Whether the pawn of `side` on s may take en passant onto ep. The capture empties two
// squares and fills a third in one move, which no pin test sees whole: with both pawns
// gone a rank can open between our king and an enemy rook or queen, and a record may
// name a square whose capture opens a diagonal onto the king, or whose capture blocks a
// check. So the board after the capture is asked directly whether any enemy piece still
// attacks the king; this also settles whether the capture answers a check.
inline bool en_passant_legal(Square s, Square ep, Side side, Square king, Bitboard occ) {
    const Bitboard taken = square_bit[ep ^ 8];
    const Bitboard after = (occ ^ square_bit[s] ^ taken) | square_bit[ep];
    const Bitboard enemy = board.side_sets[side ^ 1] & ~taken;
    const Bitboard* p = board.piece_sets;
    return !(((rook_attacks(king, after) & (p[ROOK] | p[QUEEN])) |
              (bishop_attacks(king, after) & (p[BISHOP] | p[QUEEN])) |
              (knight_attacks[king] & p[KNIGHT]) | (pawn_capture_mask[0][side][king] & p[PAWN])) &
             enemy);
}

// Appends the king's captures, then its quiet steps, to the targets no enemy piece
// attacks over the board as it stands (the caller lifts the king first where a check
// along a line would otherwise be hidden behind it).
inline void add_safe_king_moves(Move*& out, Square king, Side side, Bitboard capture_targets,
                                Bitboard quiet_targets) {
    const Move base = move_base(king, KING, side);
    while (capture_targets) {
        const Square t = pop_lowest_square(capture_targets);
        if (!square_attacked(t, side)) *out++ = with_captured(with_to(base, t), piece_at(t));
    }
    while (quiet_targets) {
        const Square t = pop_lowest_square(quiet_targets);
        if (!square_attacked(t, side)) *out++ = with_to(base, t);
    }
}
