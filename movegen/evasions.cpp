// The legal replies to a check: king moves to safe squares, then (single check only)
// captures of the checker, en passant that takes the checker or blocks, and blocks
// square by square.
#include "movegen/evasions.h"

#include "board/attacks.h"
#include "movegen/lines.h"
#include "movegen/move_list.h"

namespace {

// The squares strictly between the king and a distant checking slider: the attack
// sets of both ends along the one line they share meet exactly there.
inline Bitboard squares_between(Square king, Square checker, Bitboard occ) {
    const PinLine line = pin_line(checker, king);
    return attacks_along(line, king, occ) & attacks_along(line, checker, occ) & ~occ;
}

// The line and diagonal movers that reach q over occ. Most of the lines through q hold
// no such mover, and a line is only looked along when one stands on it.
inline Bitboard sliders_reaching(Square q, Bitboard occ, Bitboard line_movers,
                                 Bitboard diagonal_movers) {
    Bitboard found = 0;
    const Bitboard on_rank = line_movers & (0xffull << (q & 56));
    if (on_rank) found |= rank_attacks(q, occ) & on_rank;
    const Bitboard on_file = line_movers & (0x0101010101010101ull << (q & 7));
    if (on_file) found |= file_attacks(q, occ) & on_file;
    const Bitboard on_diagonal = diagonal_movers & diagonal_mask[q];
    if (on_diagonal) found |= diagonal_attacks(q, occ) & on_diagonal;
    const Bitboard on_anti_diagonal = diagonal_movers & anti_diagonal_mask[q];
    if (on_anti_diagonal) found |= anti_diagonal_attacks(q, occ) & on_anti_diagonal;
    return found;
}

}  // namespace

int gen_check_evasions(Bitboard checkers, Bitboard unpinned, Side side, Square king, Move* list,
                       int& count_ref) {
    Move* out = list + count_ref;
    const Bitboard own = board.side_sets[side];
    const Bitboard opp = board.side_sets[side ^ 1];
    const Bitboard occ = own | opp;
    const Bitboard empty = ~occ;

    int checks = 0;
    for (Bitboard c = checkers; c; c &= c - 1) checks++;

    // King moves with the king lifted off the board: a slider's check runs on through
    // the king's square, so stepping back along the checking line is no escape.
    {
        board.side_sets[side] ^= square_bit[king];
        add_safe_king_moves(out, king, side, king_attacks[king] & opp, king_attacks[king] & empty);
        board.side_sets[side] ^= square_bit[king];
    }

    // Two checkers cannot both be captured or blocked by one move.
    if (checks > 1) {
        count_ref = (int)(out - list);
        return checks;
    }

    const Square checker = lowest_square(checkers);
    const Bitboard movable = own & unpinned;
    const Bitboard pawns = board.piece_sets[PAWN];
    const Bitboard knights = board.piece_sets[KNIGHT];
    const Bitboard diagonal_movers = (board.piece_sets[BISHOP] | board.piece_sets[QUEEN]) & movable;
    const Bitboard line_movers = (board.piece_sets[ROOK] | board.piece_sets[QUEEN]) & movable;
    const int promoting_rank = rank_before_promotion(side);

    // Captures of the checker by every piece that reaches it, the king excepted.
    {
        Bitboard capturers = sliders_reaching(checker, occ, line_movers, diagonal_movers) |
                             (((pawn_capture_mask[0][side ^ 1][checker] & pawns) |
                               (knight_attacks[checker] & knights)) &
                              movable);
        const PieceKind taken = piece_at(checker);
        while (capturers) {
            const Square c = pop_lowest_square(capturers);
            const PieceKind kind = piece_at(c);
            if (kind == PAWN && rank_of(c) == promoting_rank)
                add_pawn_promotions(out, c, side, checkers, 0);
            else
                *out++ = with_captured(with_to(move_base(c, kind, side), checker), taken);
        }
    }

    // En passant answers a check when it takes the checking pawn that has just made its
    // double step, or when its destination blocks the checking line; the board after
    // the capture tells both, and also whether taking the pawn off opens another line.
    const Square ep = ep_square(board.castle_ep_flags);
    if (ep) {
        Bitboard takers = pawn_capture_mask[0][side ^ 1][ep] & pawns & movable;
        while (takers) {
            const Square p = pop_lowest_square(takers);
            if (en_passant_legal(p, ep, side, king, occ))
                add_moves(out, move_base(p, PAWN, side), square_bit[ep], 0);
        }
    }

    // A knight's check or a contact check cannot be blocked.
    if ((knight_attacks[king] | king_attacks[king]) & checkers) {
        count_ref = (int)(out - list);
        return 1;
    }

    const int step = side == WHITE ? 8 : -8;
    const int double_step_rank = side == WHITE ? 3 : 4;
    Bitboard blocks = squares_between(king, checker, occ);
    while (blocks) {
        const Square x = pop_lowest_square(blocks);
        Bitboard movers = sliders_reaching(x, occ, line_movers, diagonal_movers) |
                          (knight_attacks[x] & knights & movable);
        while (movers) {
            const Square m = pop_lowest_square(movers);
            *out++ = with_to(move_base(m, piece_at(m), side), x);
        }
        const int b = x - step;
        if (b < 0 || b > 63) continue;
        if (pawns & movable & square_bit[b]) {
            if (rank_of(b) == promoting_rank)
                add_pawn_promotions(out, b, side, 0, square_bit[x]);
            else
                *out++ = with_to(move_base(b, PAWN, side), x);
        } else if (rank_of(x) == double_step_rank && (empty & square_bit[b]) &&
                   (pawns & movable & square_bit[b - step])) {
            *out++ = with_to(move_base(b - step, PAWN, side), x);
        }
    }

    count_ref = (int)(out - list);
    return 1;
}
