// The vocabulary every part of the engine shares: squares, sides, piece kinds, the
// packed move, the game counter and the board state, one per thread.
#pragma once
#include <cstdint>

// 0..63, a1 = 0, b1 = 1, ..., h8 = 63.
using Square = int;
// A set of squares: bit n stands for square n.
using Bitboard = uint64_t;
// 0 white, 1 black; the opponent of s is s ^ 1.
using Side = int;
// A 3-bit code in the order of the letters of piece_letters.
using PieceKind = int;
// A move packed into 22 bits of an int (layout below); 0 is no move.
using Move = int32_t;

constexpr Side WHITE = 0;
constexpr Side BLACK = 1;

constexpr PieceKind NONE = 0;
constexpr PieceKind PAWN = 1;
constexpr PieceKind KNIGHT = 2;
constexpr PieceKind KING = 3;
// Never a piece on the board: the captured kind of an en-passant capture, whose
// destination square is empty.
constexpr PieceKind EN_PASSANT = 4;
constexpr PieceKind BISHOP = 5;
constexpr PieceKind ROOK = 6;
constexpr PieceKind QUEEN = 7;

// Bit 1 of a slider's kind marks rank-and-file movers (rook, queen), bit 0 diagonal
// movers (bishop, queen).
constexpr bool moves_on_lines(PieceKind k) { return k >= BISHOP && (k & 2); }
constexpr bool moves_on_diagonals(PieceKind k) { return k >= BISHOP && (k & 1); }

// Letters of the kinds, indexed by PieceKind; black pieces use the letter + 32.
constexpr char piece_letters[] = "*PNK.BRQ";
// Material worth of each kind; the king counts nothing, the en-passant marker a pawn.
constexpr int piece_value[8] = {0, 100, 290, 0, 100, 310, 500, 950};

constexpr Move NO_MOVE = 0;

constexpr int file_of(Square q) { return q & 7; }
constexpr int rank_of(Square q) { return q >> 3; }
// The rank (0..7) a pawn of side s promotes from: its next step reaches the last rank.
constexpr int rank_before_promotion(Side s) { return s == WHITE ? 6 : 1; }

// Move fields: from 0-5, to 6-11, promotion 12-14, moving kind 15-17, mover's side 18,
// captured kind 19-21.
constexpr Square move_from(Move m) { return m & 63; }
constexpr Square move_to(Move m) { return (m >> 6) & 63; }
constexpr PieceKind move_promotion(Move m) { return (m >> 12) & 7; }
constexpr PieceKind move_piece(Move m) { return (m >> 15) & 7; }
constexpr Side move_side(Move m) { return (m >> 18) & 1; }
constexpr PieceKind move_captured(Move m) { return (m >> 19) & 7; }
// Bits 0-11: the from-to pair that indexes the history counters.
constexpr int move_from_to(Move m) { return m & 4095; }

// Castling in a Chess960 game is written as the king taking its own rook (from the king's
// square to the rook's), which stays unambiguous when the king does not move or moves a
// single file, and is marked by KING in the promotion field, which no pawn move uses.
// Standard chess writes castling as the king's two-file step, unmarked.
constexpr PieceKind CASTLING_MARK = KING;
constexpr bool is_chess960_castling(Move m) { return move_promotion(m) == CASTLING_MARK; }

// The parts of a move from which registration composes the whole code.
constexpr Move move_base(Square from, PieceKind piece, Side side) {
    return from | (piece << 15) | (side << 18);
}
constexpr Move with_to(Move base, Square to) { return base | (to << 6); }
constexpr Move with_captured(Move m, PieceKind c) { return m | (c << 19); }
constexpr Move with_promotion(Move m, PieceKind p) { return m | (p << 12); }

// castle_ep_flags: the en-passant square in bits 0-5 (0 = none), then the rights.
constexpr int EP_SQUARE_MASK = 63;
constexpr int CASTLE_SHORT_WHITE = 64;  // king-side right of side s: 64 << s
constexpr int CASTLE_SHORT_BLACK = 128;
constexpr int CASTLE_LONG_WHITE = 256;  // queen-side right of side s: 256 << s
constexpr int CASTLE_LONG_BLACK = 512;
// All four rights, en-passant square dropped.
constexpr int CASTLE_RIGHTS =
    CASTLE_SHORT_WHITE | CASTLE_SHORT_BLACK | CASTLE_LONG_WHITE | CASTLE_LONG_BLACK;
// Every bit castle_ep_flags uses.
constexpr int CASTLE_EP_FIELDS = CASTLE_RIGHTS | EP_SQUARE_MASK;
constexpr int castle_short_right(Side s) { return CASTLE_SHORT_WHITE << s; }
constexpr int castle_long_right(Side s) { return CASTLE_LONG_WHITE << s; }
constexpr int castle_rights_of(Side s) { return castle_short_right(s) | castle_long_right(s); }
// The king's square while it may still castle in standard chess; the rooks stand three
// files to its right (king side) and four to its left (queen side).
constexpr Square KING_HOME_WHITE = 4;
constexpr Square KING_HOME_BLACK = 60;
// The four rights by index, the order of their bits: white's and black's king-side
// rights, then white's and black's queen-side ones.
constexpr int CASTLE_RIGHT_COUNT = 4;
constexpr int castle_right_index(Side s, bool long_side) { return s + (long_side ? 2 : 0); }
constexpr int castle_right_of_index(int index) { return CASTLE_SHORT_WHITE << index; }
// Wherever king and rook start, castling ends with them on the usual squares: the king
// on the g-file and the rook on the f-file (king side), or c and d (queen side).
constexpr int CASTLE_KING_FILE_SHORT = 6;
constexpr int CASTLE_ROOK_FILE_SHORT = 5;
constexpr int CASTLE_KING_FILE_LONG = 2;
constexpr int CASTLE_ROOK_FILE_LONG = 3;
// Where king and rook land castling with the rook on `rook` (on the king's back rank,
// the side it stands on naming the wing).
constexpr Square castling_king_target(Square king, Square rook) {
    return (king & 56) | (rook > king ? CASTLE_KING_FILE_SHORT : CASTLE_KING_FILE_LONG);
}
constexpr Square castling_rook_target(Square king, Square rook) {
    return (king & 56) | (rook > king ? CASTLE_ROOK_FILE_SHORT : CASTLE_ROOK_FILE_LONG);
}
constexpr Square ep_square(int flags) { return flags & EP_SQUARE_MASK; }

// game_counter: the ply in bits 0-10, the fifty-move clock above. Playing a move adds
// MOVE_STEP; a capture or pawn move then keeps only the ply. The ply counts from the
// position set up (0 with white to move, 1 with black), whatever full-move number its
// record gave: that number is only a count, kept beside it (Position::first_move_number).
constexpr int PLY_MASK = 2047;
constexpr int CLOCK_UNIT = 2048;
constexpr int MOVE_STEP = 2049;
constexpr int game_ply(int counter) { return counter & PLY_MASK; }
constexpr int fifty_clock(int counter) { return counter >> 11; }

// The plies a search line can reach from the root: the move lists and every per-ply
// table have this many rows.
constexpr int MAX_PLY = 64;

// One entry per value of the ply field.
constexpr int KEY_HISTORY_SIZE = 2048;
// The last ply a game can reach. Beyond it a search, which goes up to 63 plies deeper and
// makes moves there, would run out of the 11-bit ply field and of key_history, so the
// game refuses further moves.
constexpr int GAME_PLY_LIMIT = KEY_HISTORY_SIZE - MAX_PLY - 1;

// How a game castles, fixed when its position is set up: where each right's rook and
// each side's king start, what castling needs on the way, and whether the game is
// Chess960 (castling written as the king taking its rook). Standard chess has the kings
// on the e-file and the rooks in the corners.
struct CastlingRules {
    bool chess960;
    Square king_home[2];                         // by Side
    Square rook_home[CASTLE_RIGHT_COUNT];        // by right index; -1 for a right never held
    Bitboard must_be_empty[CASTLE_RIGHT_COUNT];  // squares king and rook cross or reach,
                                                 // their own two left out
    Bitboard king_path[CASTLE_RIGHT_COUNT];      // squares the king crosses or reaches, none
                                                 // of which may be attacked
    int32_t keep_mask[64];  // the castle_ep_flags bits that survive a rook leaving or being
                            // taken on the square
    uint64_t key;           // the rook homes' keys, folded into position_key; 0 in standard chess
};

// A board state. Every thread has its own (`board` below): the protocol thread's is the
// game's, and a search thread's is a copy of it taken when a computation starts, on which
// the search plays its moves and takes them back.
struct Position {
    Side side_to_move;
    Bitboard piece_sets[8];  // by PieceKind, both colours; entries 0 and 4 stay empty
    Bitboard side_sets[2];   // by Side
    Square king_square[2];
    int32_t castle_ep_flags;
    int32_t game_counter;
    int32_t first_move_number;  // the full-move number of ply 0 and 1, from the set-up record
    int32_t material_balance;   // white's piece_value sum minus black's
    uint64_t position_key;      // XOR of the piece keys of all pieces on the board and castling.key
    CastlingRules castling;
    uint64_t key_history[KEY_HISTORY_SIZE];  // history_key of the position at each ply
};

// This thread's position: on the protocol thread the game's. setup_position replaces it; make_move changes it and
// take_back_move (with the undo record) restores it, which the searches and perft do for
// every move they try. Besides those, the game record hands the move to the other side
// and stores the key when a move is played for good, the search stores the key of each
// node in key_history, and the evasion generator lifts the king off its square for a
// moment and puts it back.
inline thread_local Position board;

constexpr Bitboard occupancy_of(const Position& p) { return p.side_sets[0] | p.side_sets[1]; }

// The full-move number of the position: the set-up record's count and a move for every
// two plies since.
constexpr int32_t full_move_number(const Position& p) {
    return p.first_move_number + game_ply(p.game_counter) / 2;
}
