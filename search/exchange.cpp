// Static exchange evaluation: the swap list of a capture sequence on one square, played
// out on local copies of the side sets so the board is never touched.
#include "search/exchange.h"

#include "board/tables.h"

namespace {

// The cheapest attacker goes first; kings are never among the attackers.
constexpr PieceKind ATTACKERS_CHEAPEST_FIRST[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

// Every captured piece leaves the board for good, so a sequence has fewer captures than
// there are pieces.
constexpr int SWAP_LIMIT = 34;

}  // namespace

int static_exchange(Move move) {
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
    while (attackers) {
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
        if (kind == NONE) break;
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
