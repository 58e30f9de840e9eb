// Playing a move on the board, and taking it back.
#pragma once
#include "board/board_ok.h"
#include "board/tables.h"

// Plays m for side s (the move's own side field is not read), keeping the sets, king
// squares, key, material, rights, en-passant square and game counter up to date. The
// move is trusted. take_back_move, with the undo record saved before, reverses it.
inline void make_move(Side s, Move m);

// The fields a move changes that cannot be worked out again from the move itself; saved
// by the caller before the move.
struct MoveUndo {
    int32_t castle_ep_flags;
    int32_t game_counter;
    int32_t material_balance;
    uint64_t position_key;
};

// Where the captured piece stood: the destination, except that en passant takes the pawn
// beside it, on the file of `to` and the rank of `from`.
constexpr Square captured_square(Square from, Square to, PieceKind captured) {
    return captured == EN_PASSANT ? (to & 7) | (from & 56) : to;
}

// The rook's jump in castling, from the king's destination: beside a king that lands on
// the g-file the rook goes from h to f, beside one on the c-file from a to d.
constexpr Square castling_rook_from(Square king_to) {
    return file_of(king_to) == 6 ? king_to + 1 : king_to - 2;
}
constexpr Square castling_rook_to(Square king_to) {
    return file_of(king_to) == 6 ? king_to - 1 : king_to + 1;
}

// Moves the castling rook of side s between its two squares, either way (the sets only).
inline void jump_castling_rook(Side s, Square king_to) {
    const Bitboard rook_squares =
        square_bit[castling_rook_from(king_to)] | square_bit[castling_rook_to(king_to)];
    board.side_sets[s] ^= rook_squares;
    board.piece_sets[ROOK] ^= rook_squares;
}

// Castling in a Chess960 game, m written as the king taking its rook: the king goes from
// its square to the g- or c-file and the rook to the f- or d-file, either of which may be
// a square one of them leaves, or the square it already stands on. make_move has moved the
// king's bit from `from` to `to` in the king's and the side's sets, as for any king move;
// this puts both pieces where castling takes them, and on the same sets again reverses
// that, so take_back_move calls it too. Returns the king's square.
inline Square castle_chess960(Side s, Square from, Square rook) {
    const Square king_to = castling_king_target(from, rook);
    const Square rook_to = castling_rook_target(from, rook);
    // The step from `from` to the rook's square, followed by these, leaves the side's set
    // without the two start squares and with the two end squares, which were empty or
    // among the start ones; the king's set moves from `from` to king_to.
    board.side_sets[s] ^= square_bit[king_to] | square_bit[rook_to];
    board.piece_sets[KING] ^= square_bit[rook] ^ square_bit[king_to];
    board.piece_sets[ROOK] ^= square_bit[rook] ^ square_bit[rook_to];
    return king_to;
}

// The position key and castle_ep_flags that side s playing m would most likely leave,
// worked out without playing it: exact for a step or a capture (en passant included) that
// neither makes an en-passant square nor touches a castling right; a promotion, castling
// or a right-changing move gets a wrong guess. For hints only (a prefetch), never for a
// key that must be right: make_move is the one that is exact.
struct LikelyKey {
    uint64_t position_key;
    int32_t castle_ep_flags;
};
inline LikelyKey likely_key_after(Side s, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const PieceKind k = move_piece(m), c = move_captured(m);
    uint64_t key = board.position_key ^ piece_key(s, k, from) ^ piece_key(s, k, to);
    if (c != NONE)
        key ^= piece_key(s ^ 1, c == EN_PASSANT ? PAWN : c, captured_square(from, to, c));
    return {key, board.castle_ep_flags & CASTLE_RIGHTS};
}

// The record to save before make_move (or make_null_move) and hand to its take-back.
inline MoveUndo undo_record() {
    return {board.castle_ep_flags, board.game_counter, board.material_balance, board.position_key};
}

// Takes back m, just played by make_move for side s, from the record saved before it:
// the sets and king square are moved back, the recorded fields stored back.
inline void take_back_move(Side s, Move m, const MoveUndo& undo);

// The material a piece of kind k of side s adds to material_balance (white's sum minus
// black's): its value for white, minus it for black. Read by the move instead of a branch
// on the side.
struct SignedValues {
    int v[2][8];
};
constexpr SignedValues make_signed_values() {
    SignedValues t{};
    for (int k = 0; k < 8; k++) {
        t.v[WHITE][k] = piece_value[k];
        t.v[BLACK][k] = -piece_value[k];
    }
    return t;
}
inline constexpr SignedValues signed_piece_value = make_signed_values();

// Both are defined here so that the searches, which make and take back a move at every
// node, have them inlined. The common moves (a piece steps, or takes on its destination)
// run straight through; en passant, promotion and castling take side branches.
inline __attribute__((always_inline)) void make_move(Side s, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const PieceKind k = move_piece(m), c = move_captured(m);
    const Bitboard to_bit = square_bit[to];
    const Bitboard from_to = square_bit[from] | to_bit;

    board.game_counter += MOVE_STEP;
    board.side_sets[s] ^= from_to;
    board.piece_sets[k] ^= from_to;
    board.position_key ^= piece_key(s, k, from) ^ piece_key(s, k, to);
    // The last move's en-passant square lapses; a right goes when its king or rook moves
    // or the rook is taken.
    int32_t flags = board.castle_ep_flags & CASTLE_RIGHTS;

    if (c != NONE) {
        if (c != EN_PASSANT) {
            board.piece_sets[c] ^= to_bit;
            board.side_sets[s ^ 1] ^= to_bit;
            board.position_key ^= piece_key(s ^ 1, c, to);
            if (c == ROOK && flags) flags &= board.castling.keep_mask[to];
        } else {
            const Bitboard taken_bit = square_bit[captured_square(from, to, c)];
            board.piece_sets[PAWN] ^= taken_bit;
            board.side_sets[s ^ 1] ^= taken_bit;
            board.position_key ^= piece_key(s ^ 1, PAWN, captured_square(from, to, c));
        }
        board.game_counter &= PLY_MASK;
        // The en-passant marker is worth a pawn.
        board.material_balance += signed_piece_value.v[s][c];
    }

    if (k == PAWN) {
        if (((from ^ to) & 8) == 0) {
            // Every other pawn move changes the rank by one and so flips bit 3; a
            // double step leaves it, and the square passed over becomes capturable.
            flags |= from ^ 24;
        } else if ((to & 56) == 0 || (to & 56) == 56) {
            const PieceKind p = move_promotion(m);
            board.piece_sets[PAWN] ^= to_bit;
            board.piece_sets[p] ^= to_bit;
            board.position_key ^= piece_key(s, PAWN, to) ^ piece_key(s, p, to);
            board.material_balance += signed_piece_value.v[s][p] - signed_piece_value.v[s][PAWN];
        }
        board.game_counter &= PLY_MASK;
    } else if (k == KING) {
        board.king_square[s] = to;
        flags &= ~castle_rights_of(s);
        if (is_chess960_castling(m)) {
            const Square king_to = castle_chess960(s, from, to);
            board.king_square[s] = king_to;
            board.position_key ^= piece_key(s, KING, to) ^ piece_key(s, KING, king_to) ^
                                  piece_key(s, ROOK, to) ^
                                  piece_key(s, ROOK, castling_rook_to(king_to));
        } else if (((from ^ to) & 3) == 2) {  // two files: castling, the rook jumps over
            jump_castling_rook(s, to);
            board.position_key ^= piece_key(s, ROOK, castling_rook_from(to)) ^
                                  piece_key(s, ROOK, castling_rook_to(to));
        }
    } else if (k == ROOK && flags) {
        flags &= board.castling.keep_mask[from];
    }
    board.castle_ep_flags = flags;
    require_board_ok("make_move");
}

inline void take_back_move(Side s, Move m, const MoveUndo& undo) {
    const Square from = move_from(m), to = move_to(m);
    const PieceKind k = move_piece(m), c = move_captured(m);
    const Bitboard to_bit = square_bit[to];
    const Bitboard from_to = square_bit[from] | to_bit;

    board.side_sets[s] ^= from_to;
    board.piece_sets[k] ^= from_to;
    if (c != NONE) {
        if (c != EN_PASSANT) {
            board.piece_sets[c] ^= to_bit;
            board.side_sets[s ^ 1] ^= to_bit;
        } else {
            const Bitboard taken_bit = square_bit[captured_square(from, to, c)];
            board.piece_sets[PAWN] ^= taken_bit;
            board.side_sets[s ^ 1] ^= taken_bit;
        }
    }
    if (k == PAWN) {
        if (((from ^ to) & 8) != 0 && ((to & 56) == 0 || (to & 56) == 56)) {
            board.piece_sets[PAWN] ^= to_bit;
            board.piece_sets[move_promotion(m)] ^= to_bit;
        }
    } else if (k == KING) {
        board.king_square[s] = from;
        if (is_chess960_castling(m)) {
            castle_chess960(s, from, to);
        } else if (((from ^ to) & 3) == 2) {
            jump_castling_rook(s, to);
        }
    }
    board.castle_ep_flags = undo.castle_ep_flags;
    board.game_counter = undo.game_counter;
    board.material_balance = undo.material_balance;
    board.position_key = undo.position_key;
    require_board_ok("take_back_move");
}

// Passes the turn: the null move, which moves no piece. The en-passant square lapses and
// the game counter steps on as for any move; the key, the sets and the material stay, and
// the key of the side to move is formed from the side the caller passes. take_null_move
// stores back the two fields from the record saved before the pass.
inline void make_null_move() {
    board.game_counter += MOVE_STEP;
    board.castle_ep_flags &= CASTLE_RIGHTS;
}

inline void take_null_move(const MoveUndo& undo) {
    board.castle_ep_flags = undo.castle_ep_flags;
    board.game_counter = undo.game_counter;
}
