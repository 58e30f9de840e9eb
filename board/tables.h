// Tables built once at start-up and only read afterwards: bit arithmetic, position keys,
// slider line attacks indexed by 6-bit occupancy keys, step tables, pawn masks, and the
// per-square bonuses of the evaluation. Play walks no rays.
#pragma once
#include "board/types.h"

// Index 0..15 of the lowest set bit of a 16-bit value; entry 0 is -1.
extern int8_t low_bit16[65536];
// Number of set bits of a 16-bit value.
extern uint8_t bit_count16[65536];
// The random keys, and where each kind of key sits among them: piece keys by side, kind
// and square; the keys of castle_ep_flags with white to move from FLAG_KEYS_WHITE, with
// black to move FLAG_KEYS_BLACK; and the depth-and-side keys of the score table from
// DEPTH_KEYS (which reach into black's flag keys for depths of 512 and more).
constexpr int ZOBRIST_KEY_COUNT = 4096;
constexpr int FLAG_KEYS_WHITE = 1024;
constexpr int DEPTH_KEYS = 2048;
constexpr int FLAG_KEYS_BLACK = 3072;
constexpr int piece_key_index(Side s, PieceKind k, Square q) { return s * 512 + k * 64 + q; }
// castle_ep_flags stays below 1024, so the OR is the sum.
constexpr int flag_key_index(Side s, int flags) {
    return (s == WHITE ? FLAG_KEYS_WHITE : FLAG_KEYS_BLACK) | flags;
}
constexpr int depth_key_index(int depth, Side s) { return DEPTH_KEYS + 2 * depth + s; }
extern uint64_t zobrist_keys[ZOBRIST_KEY_COUNT];
extern Bitboard square_bit[64];
// The a1-h8-direction (steps of 9) and a8-h1-direction (steps of 7) diagonals through a
// square, the square included.
extern Bitboard diagonal_mask[64];
extern Bitboard anti_diagonal_mask[64];
// The rank and the file through a square, the square included; the lines a rook moves
// along (rank and file) and a bishop moves along (both diagonals) through it.
extern Bitboard rank_mask[64];
extern Bitboard file_mask[64];
extern Bitboard rook_lines[64];
extern Bitboard bishop_lines[64];
// The squares strictly between two squares on one rank, file or diagonal; empty when the
// two share no line or stand side by side.
extern Bitboard between_squares[64][64];

// Layers of line_attacks: the attack set per line kind, then the x-ray set (the second
// occupied square in each direction) at layer + XRAY.
constexpr int LAYER_RANK = 0;
constexpr int LAYER_FILE = 1;
constexpr int LAYER_DIAGONAL = 2;
constexpr int LAYER_ANTI_DIAGONAL = 3;
constexpr int XRAY = 4;
extern Bitboard line_attacks[8][64][128];

extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];  // castling not included
// The square one step ahead of a pawn of that side.
extern Bitboard pawn_push_mask[2][64];
// Layer 0: both capture squares; layer 1: the one along the a1-h8 direction; layer 2:
// the one along the a8-h1 direction. Layer 0 of side s at q is also where a pawn of
// side s ^ 1 must stand to attack q.
extern Bitboard pawn_capture_mask[3][2][64];
extern Bitboard pawn_file_ahead[2][64];      // squares ahead on the same file
extern Bitboard pawn_passed_mask[2][64];     // ahead on the same and both neighbour files
extern Bitboard pawn_neighbour_mask[2][64];  // neighbour files, same rank or one behind
extern int pawn_rank_bonus[2][64];
// The castling rights that survive a rook leaving or being taken on the square.
extern int castle_keep_mask[64];
extern int knight_square_bonus[64];  // 6 * (knight destinations) - 6
extern int king_square_bonus[64];    // knight destinations rounded down to even

// Builds every table except the two square bonuses. Calling it again builds the same
// tables; the search's tables are their owner's to clear.
void init_tables();
// Builds knight_square_bonus and king_square_bonus; start-up runs it after the book load.
void init_square_bonus_tables();

// Occupancy keys: even numbers 0..126 naming the occupied inner squares of one line.
inline int rank_key(Square q, Bitboard occ) { return (int)((occ >> (q & 56)) & 126); }

// The file key puts the six inner ranks on key bits 4, 2, 6, 1, 5, 3 (ranks 2 to 7 in
// turn). One multiplication gathers them: each inner square of the a-file is carried to
// its key bit in the top byte, and every cross product lands either past bit 63 or below
// bit 55, where no carry can reach the top byte.
constexpr Bitboard INNER_A_FILE = 0x0001010101010100ull;
constexpr uint64_t FILE_KEY_GATHER =
    (1ull << 52) | (1ull << 42) | (1ull << 38) | (1ull << 25) | (1ull << 21) | (1ull << 11);
inline int file_key(Square q, Bitboard occ) {
    return (int)((((occ >> (q & 7)) & INNER_A_FILE) * FILE_KEY_GATHER) >> 56);
}

// A diagonal holds at most one square per file, so the sum of its eight bytes, which one
// multiplication leaves in the top byte, has a bit for each occupied file and no carry.
inline int fold_to_file_key(Bitboard v) { return (int)((v * 0x0101010101010101ull) >> 56) & 126; }
inline int diagonal_key(Square q, Bitboard occ) { return fold_to_file_key(occ & diagonal_mask[q]); }
inline int anti_diagonal_key(Square q, Bitboard occ) {
    return fold_to_file_key(occ & anti_diagonal_mask[q]);
}

// Slider attacks along one line: every square up to and including the first occupied one.
inline Bitboard rank_attacks(Square q, Bitboard occ) {
    return line_attacks[LAYER_RANK][q][rank_key(q, occ)];
}
inline Bitboard file_attacks(Square q, Bitboard occ) {
    return line_attacks[LAYER_FILE][q][file_key(q, occ)];
}
inline Bitboard diagonal_attacks(Square q, Bitboard occ) {
    return line_attacks[LAYER_DIAGONAL][q][diagonal_key(q, occ)];
}
inline Bitboard anti_diagonal_attacks(Square q, Bitboard occ) {
    return line_attacks[LAYER_ANTI_DIAGONAL][q][anti_diagonal_key(q, occ)];
}
inline Bitboard rook_attacks(Square q, Bitboard occ) {
    return rank_attacks(q, occ) | file_attacks(q, occ);
}
inline Bitboard bishop_attacks(Square q, Bitboard occ) {
    return diagonal_attacks(q, occ) | anti_diagonal_attacks(q, occ);
}
inline Bitboard queen_attacks(Square q, Bitboard occ) {
    return rook_attacks(q, occ) | bishop_attacks(q, occ);
}

// Population count. Where the build targets a processor with the instruction (the
// native build), one instruction; otherwise a branch-free bit-slice sum, which needs no
// table loads. The 16-bit tables stay for the cold paths that read them directly.
inline int pop_count(Bitboard b) {
#if defined(__POPCNT__)
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return (int)((b * 0x0101010101010101ull) >> 56);
#endif
}

// Population count by clearing the lowest bit until the set is empty; for cold paths.
inline int count_bits(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

// Lowest set square of a non-empty set: one bit-scan instruction, which every x86-64
// processor has (and every other target of the compiler provides).
inline Square lowest_square_nonempty(Bitboard b) { return __builtin_ctzll(b); }

// Lowest set square; -1 for the empty set.
inline int lowest_square(Bitboard b) { return b ? lowest_square_nonempty(b) : -1; }

// Removes the lowest square from a non-empty set and returns it. Clearing the bit by
// arithmetic rather than through square_bit lets the next step start before the scan
// has finished; every walk over a set goes this way.
inline Square pop_lowest_square(Bitboard& b) {
    Square s = lowest_square_nonempty(b);
    b &= b - 1;
    return s;
}

// The key of the position with side s to move: pieces, side, castling rights and the
// en-passant square. Stored in key_history and used by the best-move table. history_key
// is that of the board; history_key_of that of given pieces' key and flags.
inline uint64_t history_key_of(uint64_t position_key, int32_t castle_ep_flags, Side s) {
    return position_key ^ zobrist_keys[flag_key_index(s, castle_ep_flags)];
}
inline uint64_t history_key(Side s) {
    return history_key_of(board.position_key, board.castle_ep_flags, s);
}

inline uint64_t piece_key(Side s, PieceKind k, Square q) {
    return zobrist_keys[piece_key_index(s, k, q)];
}
