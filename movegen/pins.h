// What the full generator and the capture generator share: the sets a generation starts
// from, and the targets of pinned pawns and pinned sliders. Each generator decides which
// of those targets it lists; the walks over the pieces, and so the list order, stay in
// the generators.
#pragma once
#include "movegen/lines.h"
#include "movegen/move_list.h"

// The sets every generation of a side reads, worked out once at its start.
struct GenSetup {
    Bitboard own, opp, occ, empty;
    Square king;
    Bitboard pinned;  // own pieces pinned to the king
    Bitboard free;    // own pieces not pinned
    int ep;           // the en-passant square, 0 for none
};

inline GenSetup gen_setup(Side side, Bitboard pinned) {
    GenSetup g;
    g.own = board.side_sets[side];
    g.opp = board.side_sets[side ^ 1];
    g.occ = g.own | g.opp;
    g.empty = ~g.occ;
    g.king = board.king_square[side];
    g.pinned = pinned;
    g.free = g.own & ~pinned;
    g.ep = ep_square(board.castle_ep_flags);
    return g;
}

// The en-passant square as a target of the pawn on s when the pawn's capture squares in
// `reach` hold it and the capture is legal; else the empty set.
inline Bitboard en_passant_target(const GenSetup& g, Square s, Side side, Bitboard reach) {
    if (g.ep && (reach & square_bit[g.ep]) && en_passant_legal(s, g.ep, side, g.king, g.occ))
        return square_bit[g.ep];
    return 0;
}

// The squares of rank r (0..7).
constexpr Bitboard whole_rank(int r) { return 0xffull << (8 * r); }

constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;

// The pawns of `side` among `pawns` that could take something: a piece of `targets` on
// one of their capture squares, or the en-passant square. The targets are shifted back
// to the squares of the pawns that reach them; a target on the a-file has no square to
// its west and one on the h-file none to its east, so those are dropped before the shift
// that would wrap them round the board.
inline Bitboard pawns_attacking(const GenSetup& g, Side side, Bitboard pawns, Bitboard targets) {
    const Bitboard from_west = side == WHITE ? (targets & ~FILE_A) >> 9 : (targets & ~FILE_A) << 7;
    const Bitboard from_east = side == WHITE ? (targets & ~FILE_H) >> 7 : (targets & ~FILE_H) << 9;
    const Bitboard en_passant = g.ep ? pawn_capture_mask[0][side ^ 1][g.ep] : 0;
    return pawns & (from_west | from_east | en_passant);
}

// The squares one step ahead of each square of b, as a pawn of `side` steps.
inline Bitboard step_forward(Bitboard b, Side side) { return side == WHITE ? b << 8 : b >> 8; }

// The rank (0..7) a pawn of side s makes its double step from.
constexpr int pawn_start_rank(Side s) { return s == WHITE ? 1 : 6; }

// The pushes of a pawn on s, the double step included from its start rank.
inline Bitboard pawn_pushes(const GenSetup& g, Square s, Side side) {
    Bitboard pushes = pawn_push_mask[side][s] & g.empty;
    if (pushes && rank_of(s) == pawn_start_rank(side))
        pushes |= step_forward(pushes, side) & g.empty;
    return pushes;
}

// A pinned pawn moves only along the pin: forward on a file, by the one capture on the
// pin's diagonal (the pinner itself, or en passant onto that diagonal); on a rank it is
// frozen.
struct PawnTargets {
    Bitboard pushes, captures;
};

inline PawnTargets pinned_pawn_targets(const GenSetup& g, Square s, Side side) {
    const PinLine line = pin_line(s, g.king);
    switch (line) {
        case PIN_RANK: return {0, 0};
        case PIN_FILE: return {pawn_pushes(g, s, side), 0};
        default: {
            const int layer = line == PIN_DIAGONAL ? 1 : 2;
            const Bitboard along_pin = pawn_capture_mask[layer][side][s];
            return {0, (g.opp & along_pin) | en_passant_target(g, s, side, along_pin)};
        }
    }
}

// Appends the moves of the pinned sliders, lowest square first: each keeps to its pin
// line (pinned_slider_targets), listing its captures and then its quiet targets within
// quiet_mask (the empty squares, or none for a capture-only list).
inline void add_pinned_slider_moves(Move*& out, const GenSetup& g, Side side, Bitboard quiet_mask) {
    const Bitboard sliders =
        board.piece_sets[BISHOP] | board.piece_sets[ROOK] | board.piece_sets[QUEEN];
    for (Bitboard set = sliders & g.pinned; set;) {
        const Square s = pop_lowest_square(set);
        const PieceKind kind = piece_at(s);
        const Bitboard targets = pinned_slider_targets(kind, s, g.king, g.occ);
        add_moves(out, move_base(s, kind, side), targets & g.opp, targets & quiet_mask);
    }
}
