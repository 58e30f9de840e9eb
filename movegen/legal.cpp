// Every legal move of a side. Legality is built into generation: pins are found once,
// the king's targets are tested against the opponent's attacks, castling and en passant
// carry their own tests, and a side in check is handed to the evasion generator. No
// move needs a test after it is played.
#include "movegen/legal.h"

#include "board/attacks.h"
#include "movegen/evasions.h"
#include "movegen/pins.h"

namespace {

// Whether the king of side on its home square may castle with the rook on the corner
// `rook` (three files to its right, or four to its left): the king's path must be empty
// (the rook's rank attacks reaching the square next to the king prove it) and the two
// squares the king crosses and lands on unattacked. The king's own square needs no test:
// a side in check never castles. The knight's square on the long side may be attacked,
// only empty.
inline bool castling_path_free(Side side, Square home, Square rook, Bitboard occ) {
    const Square cross = rook > home ? home + 1 : home - 1;
    const Square land = rook > home ? home + 2 : home - 2;
    return (rank_attacks(rook, occ) & square_bit[cross]) && !(occ & square_bit[cross]) &&
           !square_attacked(cross, side) && !square_attacked(land, side);
}

inline Square king_home(Side side) { return side == WHITE ? KING_HOME_WHITE : KING_HOME_BLACK; }

// Castling for the rook just listed.
inline void add_castling(Move*& out, Side side, Square rook, Bitboard occ, int rights) {
    const Square home = king_home(side);
    if ((rights & castle_short_right(side)) && rook == home + 3 &&
        castling_path_free(side, home, rook, occ))
        *out++ = with_to(move_base(home, KING, side), home + 2);
    if ((rights & castle_long_right(side)) && rook == home - 4 &&
        castling_path_free(side, home, rook, occ))
        *out++ = with_to(move_base(home, KING, side), home - 2);
}

// Whether the castling of side's king to `to` is legal: the right, the king on its home
// square and out of check, its own rook on the corner, and the path as above.
bool castling_legal(Side side, Square from, Square to, Bitboard checkers, Bitboard occ) {
    const Square home = king_home(side);
    if (from != home || checkers) return false;
    const bool short_side = to == home + 2;
    if (!short_side && to != home - 2) return false;
    const int right = short_side ? castle_short_right(side) : castle_long_right(side);
    const Square rook = short_side ? home + 3 : home - 4;
    if (!(board.castle_ep_flags & right)) return false;
    if (!(board.side_sets[side] & board.piece_sets[ROOK] & square_bit[rook])) return false;
    return castling_path_free(side, home, rook, occ);
}

// Whether the piece's move from `from` to `to` (a capture when `capture`) follows the way
// the piece moves over occupancy occ; castling is judged apart.
bool piece_reaches(PieceKind piece, Side side, Square from, Square to, bool capture, Bitboard occ) {
    const Bitboard to_bit = square_bit[to];
    switch (piece) {
        case PAWN: {
            if (capture) return (pawn_capture_mask[0][side][from] & to_bit) != 0;
            const int step = side == WHITE ? 8 : -8;
            if (to == from + step) return true;
            const int start_rank = side == WHITE ? 1 : 6;
            return to == from + 2 * step && rank_of(from) == start_rank &&
                   !(occ & square_bit[from + step]);
        }
        case KNIGHT: return (knight_attacks[from] & to_bit) != 0;
        case BISHOP: return (bishop_attacks(from, occ) & to_bit) != 0;
        case ROOK: return (rook_attacks(from, occ) & to_bit) != 0;
        case QUEEN: return (queen_attacks(from, occ) & to_bit) != 0;
        case KING: return (king_attacks[from] & to_bit) != 0;
        default: return false;
    }
}

}  // namespace

bool move_is_legal(Move move, Side side, Bitboard checkers) {
    if (move == NO_MOVE || move_side(move) != side) return false;
    const Square from = move_from(move), to = move_to(move);
    const PieceKind piece = move_piece(move), victim = move_captured(move);
    const PieceKind promotion = move_promotion(move);
    if (piece == NONE || piece == EN_PASSANT) return false;
    const Bitboard* p = board.piece_sets;
    const Bitboard own = board.side_sets[side], opp = board.side_sets[side ^ 1];
    const Bitboard occ = own | opp;
    const Bitboard from_bit = square_bit[from], to_bit = square_bit[to];
    if (!(own & p[piece] & from_bit) || (own & to_bit)) return false;

    // What the move takes, and from which square.
    Bitboard taken = 0;
    if (victim == EN_PASSANT) {
        const Square ep = ep_square(board.castle_ep_flags);
        if (piece != PAWN || ep == 0 || ep != to) return false;
        taken = square_bit[to ^ 8];
        if (!(opp & p[PAWN] & taken)) return false;
    } else if (victim == NONE) {
        if (opp & to_bit) return false;
    } else {
        if (victim == KING || !(opp & p[victim] & to_bit)) return false;
        taken = to_bit;
    }

    const bool last_rank = piece == PAWN && rank_of(to) == (side == WHITE ? 7 : 0);
    if (promotion != NONE) {
        if (!last_rank || promotion == PAWN || promotion == KING || promotion == EN_PASSANT)
            return false;
    } else if (last_rank) {
        return false;
    }

    if (piece == KING && !(king_attacks[from] & to_bit))
        return victim == NONE && castling_legal(side, from, to, checkers, occ);
    if (!piece_reaches(piece, side, from, to, victim != NONE, occ)) return false;

    // The board after the move: is any enemy piece still, or now, attacking the king?
    const Square king = piece == KING ? to : board.king_square[side];
    const Bitboard after = (occ ^ from_bit ^ taken) | to_bit;
    const Bitboard enemy = opp & ~taken;
    return !(((rook_attacks(king, after) & (p[ROOK] | p[QUEEN])) |
              (bishop_attacks(king, after) & (p[BISHOP] | p[QUEEN])) |
              (knight_attacks[king] & p[KNIGHT]) | (king_attacks[king] & p[KING]) |
              (pawn_capture_mask[0][side][king] & p[PAWN])) &
             enemy);
}

int gen_legal_moves(int ply, Bitboard checkers, Side side) {
    Move* list = ply_moves[ply];
    Move* out = list;
    ply_move_count[ply] = 0;
    const GenSetup g = gen_setup(side, pin_set(board.king_square[side], side ^ 1));

    if (checkers)
        return gen_check_evasions(checkers, ~g.pinned, side, g.king, list, ply_move_count[ply]);

    // King: each target must be unattacked. With the side not in check the king cannot
    // hide a target square from a slider behind itself, so the board is asked as it is.
    add_safe_king_moves(out, g.king, side, king_attacks[g.king] & g.opp,
                        king_attacks[g.king] & g.empty);

    // Unpinned pawns. Most have nothing to take and do not promote: their pushes are
    // all they list. The pawns that have more are found for all pawns at once.
    const Bitboard pawns = board.piece_sets[PAWN] & g.own;
    const Bitboard promoting = pawns & whole_rank(rank_before_promotion(side));
    const Bitboard busy = pawns_attacking(g, side, pawns, g.opp) | promoting;
    // The empty squares one step ahead of the pawns, and the empty squares two steps
    // ahead of those on their start rank with the square between empty too (the double
    // step passes over the third rank of its side); each pawn picks its own from them.
    const Bitboard single = step_forward(pawns, side) & g.empty;
    const Bitboard passed_over = whole_rank(side == WHITE ? 2 : 5);
    const Bitboard doubles = step_forward(single & passed_over, side) & g.empty;
    const int step = side == WHITE ? 8 : -8;
    for (Bitboard set = pawns & g.free; set;) {
        const Square s = pop_lowest_square(set);
        // The square ahead of s, and the one ahead of that.
        const Bitboard pushes =
            (single & pawn_push_mask[side][s]) | (doubles & pawn_push_mask[side][s + step]);
        if (!((busy >> s) & 1)) {
            add_moves(out, move_base(s, PAWN, side), 0, pushes);
            continue;
        }
        Bitboard captures = pawn_capture_mask[0][side][s] & g.opp;
        if ((promoting >> s) & 1) {
            add_pawn_promotions(out, s, side, captures, pushes);
            continue;
        }
        captures |= en_passant_target(g, s, side, pawn_capture_mask[0][side][s]);
        add_moves(out, move_base(s, PAWN, side), captures, pushes);
    }

    // Pinned pawns, along their pins.
    for (Bitboard set = pawns & g.pinned; set;) {
        const Square s = pop_lowest_square(set);
        const PawnTargets t = pinned_pawn_targets(g, s, side);
        if ((promoting >> s) & 1)
            add_pawn_promotions(out, s, side, t.captures, t.pushes);
        else
            add_moves(out, move_base(s, PAWN, side), t.captures, t.pushes);
    }

    // Knights; a pinned knight can never stay on its line, so it has no moves.
    for (Bitboard set = board.piece_sets[KNIGHT] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = knight_attacks[s];
        add_moves(out, move_base(s, KNIGHT, side), targets & g.opp, targets & g.empty);
    }

    // Rooks, each followed by the castling it enables.
    const int rights = board.castle_ep_flags & castle_rights_of(side);
    for (Bitboard set = board.piece_sets[ROOK] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = rook_attacks(s, g.occ);
        add_moves(out, move_base(s, ROOK, side), targets & g.opp, targets & g.empty);
        if (rights) add_castling(out, side, s, g.occ, rights);
    }

    for (Bitboard set = board.piece_sets[BISHOP] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = bishop_attacks(s, g.occ);
        add_moves(out, move_base(s, BISHOP, side), targets & g.opp, targets & g.empty);
    }

    for (Bitboard set = board.piece_sets[QUEEN] & g.free; set;) {
        const Square s = pop_lowest_square(set);
        const Bitboard targets = queen_attacks(s, g.occ);
        add_moves(out, move_base(s, QUEEN, side), targets & g.opp, targets & g.empty);
    }

    // Pinned sliders, along their pins.
    add_pinned_slider_moves(out, g, side, g.empty);

    ply_move_count[ply] = (int)(out - list);
    return 0;
}
