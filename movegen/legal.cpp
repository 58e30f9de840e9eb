// Every legal move of a side. Legality is built into generation: pins are found once,
// the king's targets are tested against the opponent's attacks, castling and en passant
// carry their own tests, and a side in check is handed to the evasion generator. No
// move needs a test after it is played.
#include "movegen/legal.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "movegen/evasions.h"
#include "movegen/pins.h"

namespace {

// Castling in a Chess960 game for the rook just listed, when it is the rook of one of the
// side's rights: every square king and rook cross or reach is empty but for the two of
// them, and none that the king crosses or reaches is attacked. Those squares are judged
// with king and rook lifted off the back rank as well, so that the rook cannot hide the
// king's landing square from an enemy rook or queen beyond it, even when the king stands
// there already (a pinned castling rook always leaves that square attacked). The king
// stands out of check here.
inline void add_chess960_castling(Move*& out, Side side, Square rook, Bitboard occ, int rights) {
    const CastlingRules& rules = board.castling;
    const Square king = board.king_square[side];
    const Bitboard lifted = occ ^ square_bit[king] ^ square_bit[rook];
    const Bitboard rank_movers = board.side_sets[side ^ 1] &
                                 (board.piece_sets[ROOK] | board.piece_sets[QUEEN]) &
                                 rank_mask[king];
    for (int index = side; index < CASTLE_RIGHT_COUNT; index += 2) {
        if (!(rights & castle_right_of_index(index)) || rules.rook_home[index] != rook) continue;
        if (occ & rules.must_be_empty[index]) continue;
        bool safe = true;
        const Bitboard landing = square_bit[castling_king_target(king, rook)];
        for (Bitboard path = rules.king_path[index] | landing; path && safe;) {
            const Square q = pop_lowest_square(path);
            safe = !square_attacked(q, side) && !(rank_attacks(q, lifted) & rank_movers);
        }
        if (safe)
            *out++ = with_promotion(with_to(move_base(king, KING, side), rook), CASTLING_MARK);
    }
}

// Castling for the rook just listed: the king's path must be empty (the rook's rank
// attacks reaching the square next to the king prove it) and the two squares the king
// crosses and lands on unattacked. The king's own square needs no test: a side in check
// never comes here. The knight's square on the long side may be attacked, only empty.
inline void add_castling(Move*& out, Side side, Square rook, Bitboard occ, int rights) {
    if (board.castling.chess960) {
        add_chess960_castling(out, side, rook, occ, rights);
        return;
    }
    const Square home = side == WHITE ? KING_HOME_WHITE : KING_HOME_BLACK;
    const Square short_corner = home + 3, long_corner = home - 4;
    if ((rights & castle_short_right(side)) && rook == short_corner) {
        const Square f = home + 1, g = home + 2;
        if ((rank_attacks(rook, occ) & square_bit[f]) && !(occ & square_bit[f]) &&
            !square_attacked(f, side) && !square_attacked(g, side))
            *out++ = with_to(move_base(home, KING, side), g);
    }
    if ((rights & castle_long_right(side)) && rook == long_corner) {
        const Square d = home - 1, c = home - 2;
        if ((rank_attacks(rook, occ) & square_bit[d]) && !(occ & square_bit[d]) &&
            !square_attacked(d, side) && !square_attacked(c, side))
            *out++ = with_to(move_base(home, KING, side), c);
    }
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

bool castling_move_legal(Side side, Move m) {
    const Square king = board.king_square[side];
    if (move_piece(m) != KING || move_side(m) != side || move_from(m) != king ||
        move_captured(m) != NONE)
        return false;
    const bool chess960 = board.castling.chess960;
    if (is_chess960_castling(m) != chess960) return false;
    const Square to = move_to(m);
    if (!chess960 && (rank_of(to) != rank_of(king) || (file_of(to) != 2 && file_of(to) != 6)))
        return false;
    // The rook that castling moves: Chess960's move names it, the standard one lands the
    // king beside its corner. Then the castling the generator lists for that rook.
    const Square rook = chess960 ? to : castling_rook_from(to);
    if (!(board.side_sets[side] & board.piece_sets[ROOK] & square_bit[rook])) return false;
    Move listed[2];
    Move* out = listed;
    const int rights = board.castle_ep_flags & castle_rights_of(side);
    if (rights) add_castling(out, side, rook, occupancy_of(board), rights);
    for (const Move* l = listed; l < out; l++)
        if (*l == m) return true;
    return false;
}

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
    if (!(own & p[piece] & from_bit)) return false;
    // Castling, the king's two-file step or Chess960's king taking its own rook: as the
    // generator lists it, never out of check.
    if (piece == KING && (is_chess960_castling(move) || !(king_attacks[from] & to_bit)))
        return !checkers && castling_move_legal(side, move);
    if (own & to_bit) return false;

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
