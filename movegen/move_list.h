// The move list of every search ply and the routines all generators register moves with.
// Targets are always walked from the lowest square up; that walk fixes the order of every
// list. The routines write at `out` and move it on past what they wrote; a generator
// counts its list once, at the end, from how far `out` has come.
#pragma once
#include "board/tables.h"
constexpr int MOVES_PER_PLY = 256;

// Row p is the move list of ply p; ply 0 is shared by the game and the search root. Each
// thread has its own lists, as it has its own board.
extern thread_local Move ply_moves[MAX_PLY][MOVES_PER_PLY];
extern thread_local int ply_move_count[MAX_PLY];

// The kind on a square, by the fixed order pawn, knight, bishop, rook, queen, king;
// EN_PASSANT (4) for an empty square, which is how a capture onto the empty en-passant
// square gets its marker.
inline PieceKind piece_at(Square q) {
    const Bitboard* p = board.piece_sets;
    if ((p[PAWN] >> q) & 1) return PAWN;
    if ((p[KNIGHT] >> q) & 1) return KNIGHT;
    if ((p[BISHOP] >> q) & 1) return BISHOP;
    if ((p[ROOK] >> q) & 1) return ROOK;
    if ((p[QUEEN] >> q) & 1) return QUEEN;
    if ((p[KING] >> q) & 1) return KING;
    return EN_PASSANT;
}

// Appends base + each capture target (with the kind taken), then base + each quiet target.
// The hottest loops of move generation: the pointer is held in a local while they run,
// and each set loses its lowest bit in the loop step.
inline void add_moves(Move*& out, Move base, Bitboard capture_targets, Bitboard quiet_targets) {
    Move* o = out;
    for (; capture_targets; capture_targets &= capture_targets - 1) {
        const Square t = lowest_square_nonempty(capture_targets);
        *o++ = with_captured(with_to(base, t), piece_at(t));
    }
    for (; quiet_targets; quiet_targets &= quiet_targets - 1)
        *o++ = with_to(base, lowest_square_nonempty(quiet_targets));
    out = o;
}

// Appends the four promotions (queen, knight, rook, bishop) of the pawn on `from` to each
// capture target, then to each quiet target.
void add_pawn_promotions(Move*& out, Square from, Side side, Bitboard capture_targets,
                         Bitboard quiet_targets);
