// Static exchange evaluation: the swap list of a capture sequence on one square, played
// out on local copies of the side sets so the board is never touched.
#include "search/exchange.h"

#include "board/tables.h"

namespace {

// The cheapest attacker goes first; kings are never among these (see king_takes_last).
constexpr PieceKind ATTACKERS_CHEAPEST_FIRST[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

// Every captured piece leaves the board for good, so a sequence has fewer captures than
// there are pieces.
constexpr int SWAP_LIMIT = 34;

// The pawns, knights and sliders of `side` attacking `to`, the sliders' reaches from the
// square through the current occupancy given.
inline Bitboard other_attackers(Side side, Square to, const Bitboard* sides,
                                Bitboard diagonal_reach, Bitboard line_reach) {
    const Bitboard* kinds = board.piece_sets;
    return sides[side] & ((pawn_capture_mask[0][side ^ 1][to] & kinds[PAWN]) |
                          (knight_attacks[to] & kinds[KNIGHT]) |
                          (diagonal_reach & (kinds[BISHOP] | kinds[QUEEN])) |
                          (line_reach & (kinds[ROOK] | kinds[QUEEN])));
}

// Whether the king of `side` may take on `to` as the last capture: it attacks the square
// and nothing of the other side does, other_attackers (pawns, knights and sliders through
// the current occupancy) nor the other king.
inline bool king_takes_last(KingExchange king, Side side, Square to, const Bitboard* sides,
                            Bitboard other_attackers) {
    if (king != KING_RECAPTURES_LAST) return false;
    const Bitboard kings = board.piece_sets[KING];
    return (king_attacks[to] & kings & sides[side]) &&
           !(king_attacks[to] & kings & sides[side ^ 1]) && !other_attackers;
}

}  // namespace

int static_exchange(Move move, KingExchange king) {
    Bitboard sides[2] = {board.side_sets[0], board.side_sets[1]};
    const Bitboard* kinds = board.piece_sets;
    const Bitboard diagonal_movers = kinds[BISHOP] | kinds[QUEEN];
    const Bitboard line_movers = kinds[ROOK] | kinds[QUEEN];
    const Square from = move_from(move);
    const Square to = move_to(move);
    const PieceKind mover = move_piece(move);
    Side capturing = move_side(move);

    Bitboard occupied = sides[0] | sides[1];
    Bitboard attackers = (pawn_capture_mask[0][BLACK][to] & sides[WHITE] & kinds[PAWN]) |
                         (pawn_capture_mask[0][WHITE][to] & sides[BLACK] & kinds[PAWN]) |
                         (knight_attacks[to] & kinds[KNIGHT]) |
                         (bishop_attacks(to, occupied) & diagonal_movers) |
                         (rook_attacks(to, occupied) & line_movers);

    int gain[SWAP_LIMIT];
    gain[1] = piece_value[move_captured(move)];
    int on_square = piece_value[mover];

    sides[capturing] ^= square_bit[from];
    occupied = sides[0] | sides[1];
    // A piece that leaves along a line can open it for a slider of either side behind it;
    // a knight or king leaves no line open.
    if (mover == PAWN || mover == BISHOP || mover == ROOK || mover == QUEEN) {
        if (rank_of(from) == rank_of(to) || file_of(from) == file_of(to))
            attackers |= rook_attacks(to, occupied) & line_movers;
        else
            attackers |= bishop_attacks(to, occupied) & diagonal_movers;
    }
    attackers &= occupied;

    int n = 1;
    capturing ^= 1;
    for (;;) {
        Bitboard own = attackers & sides[capturing];
        PieceKind kind = NONE;
        Bitboard candidates = 0;
        for (PieceKind k : ATTACKERS_CHEAPEST_FIRST) {
            candidates = own & kinds[k];
            if (candidates) {
                kind = k;
                break;
            }
        }
        if (kind == NONE) {
            // Nothing can take the king back, so its capture ends the sequence.
            if (king_takes_last(king, capturing, to, sides, attackers & sides[capturing ^ 1])) {
                gain[n + 1] = on_square - gain[n];
                n++;
            }
            break;
        }
        sides[capturing] ^= square_bit[lowest_square(candidates)];
        occupied = sides[0] | sides[1];
        if (kind == PAWN || kind == BISHOP || kind == QUEEN)
            attackers |= bishop_attacks(to, occupied) & diagonal_movers;
        if (kind == ROOK || kind == QUEEN) attackers |= rook_attacks(to, occupied) & line_movers;
        attackers &= occupied;
        gain[n + 1] = on_square - gain[n];
        n++;
        on_square = piece_value[kind];
        capturing ^= 1;
    }

    // Either side may stop instead of recapturing, so each side keeps the better of
    // standing still and going on.
    for (int i = n - 1; i >= 1; i--) {
        int go_on = gain[i + 1];
        gain[i] = -(-gain[i] > go_on ? -gain[i] : go_on);
    }
    return gain[1];
}

// Only the sign matters here, so the swap list is never built. With `balance` the material
// the mover is ahead by after the latest capture, each side to recapture would stop rather
// than make things worse for itself, and the sequence can end early:
// - the mover is settled safe once it stays level or ahead even after losing the piece now
//   on the square (the opponent then either stops or recaptures into a position the mover
//   may stop in);
// - it is settled lost once it stays behind even after taking back the piece the
//   opponent has just put on the square;
// - when the side to recapture has no attacker left, the balance stands; by the two rules
//   above it is level or better for the mover after its own capture and worse after the
//   opponent's, so the side that captured last has the answer its way.
// The attackers are the same as in the full swap list: after the first capture every
// piece that leaves the square's lines uncovers exactly the sliders of its own line kind,
// so the set is always every pawn, knight and slider reaching the square through the
// current occupancy. The king's own moves never get this far (it is worth nothing on the
// square, so taking with it never loses); a king recaptures only last, when the other
// side has nothing left on the square, and its capture then stands. Those reaches are
// looked up only when no pawn or knight answers first.
bool exchange_loses(Move move, KingExchange king) {
    int balance = piece_value[move_captured(move)];
    int on_square = piece_value[move_piece(move)];
    if (balance >= on_square) return false;

    const Side mover_side = move_side(move);
    const Square to = move_to(move);
    const Bitboard* kinds = board.piece_sets;
    Bitboard sides[2] = {board.side_sets[0], board.side_sets[1]};
    sides[mover_side] ^= square_bit[move_from(move)];
    // The squares seen from the target along diagonals and along ranks and files, each
    // looked up again only after a piece of that line kind has left.
    Bitboard diagonal_reach = 0, line_reach = 0;
    bool diagonal_known = false, line_known = false;

    Side capturing = mover_side;
    for (;;) {
        capturing ^= 1;
        const Bitboard own = sides[capturing];
        // The cheapest attacker of the side to recapture, the lowest square among equals.
        PieceKind kind;
        Bitboard candidates = pawn_capture_mask[0][capturing ^ 1][to] & own & kinds[PAWN];
        if (candidates) {
            kind = PAWN;
        } else if ((candidates = knight_attacks[to] & own & kinds[KNIGHT])) {
            kind = KNIGHT;
        } else {
            const Bitboard occupied = sides[0] | sides[1];
            if (!diagonal_known) {
                diagonal_reach = bishop_attacks(to, occupied);
                diagonal_known = true;
            }
            if ((candidates = diagonal_reach & own & kinds[BISHOP])) {
                kind = BISHOP;
            } else {
                if (!line_known) {
                    line_reach = rook_attacks(to, occupied);
                    line_known = true;
                }
                if ((candidates = line_reach & own & kinds[ROOK]))
                    kind = ROOK;
                else if ((candidates = (diagonal_reach | line_reach) & own & kinds[QUEEN]))
                    kind = QUEEN;
                else if (king_takes_last(
                             king, capturing, to, sides,
                             other_attackers(capturing ^ 1, to, sides, diagonal_reach, line_reach)))
                    // The king's capture stands, with the balance on its side's way.
                    return capturing != mover_side;
                else
                    return capturing == mover_side;  // the last capture stands
            }
        }
        sides[capturing] ^= square_bit[lowest_square_nonempty(candidates)];
        if (kind == PAWN || kind == BISHOP || kind == QUEEN) diagonal_known = false;
        if (kind == ROOK || kind == QUEEN) line_known = false;

        if (capturing == mover_side) {
            balance += on_square;
            on_square = piece_value[kind];
            if (balance - on_square >= 0) return false;
        } else {
            balance -= on_square;
            on_square = piece_value[kind];
            if (balance + on_square < 0) return true;
        }
    }
}
