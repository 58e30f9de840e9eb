// Construction of the start-up tables. Everything here runs once, before the main loop;
// speed matters little, clarity a lot, so rays are walked square by square.
#include "board/tables.h"

#include <cstring>

int8_t low_bit16[65536];
uint8_t bit_count16[65536];
uint64_t zobrist_keys[ZOBRIST_KEY_COUNT];
Bitboard square_bit[64];
Bitboard diagonal_mask[64];
Bitboard anti_diagonal_mask[64];
Bitboard rank_mask[64];
Bitboard file_mask[64];
Bitboard rook_lines[64];
Bitboard bishop_lines[64];
Bitboard between_squares[64][64];
Bitboard line_attacks[8][64][128];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard pawn_push_mask[2][64];
Bitboard pawn_capture_mask[3][2][64];
Bitboard pawn_file_ahead[2][64];
Bitboard pawn_passed_mask[2][64];
Bitboard pawn_neighbour_mask[2][64];
int pawn_rank_bonus[2][64];
int castle_keep_mask[64];
int knight_square_bonus[64];
int king_square_bonus[64];

namespace {

// The key generator: a linear congruential, an xorshift and an add-with-carry generator
// summed. The fixed seeds make every key, and so every search, reproducible.
uint32_t lcg_state, xorshift_state, awc_current, awc_previous, awc_carry;

void seed_key_generator() {
    lcg_state = xorshift_state = awc_current = awc_previous = 30903;
    awc_carry = 0;
}

uint32_t next_random32() {
    lcg_state = lcg_state * 69069u + 1u;
    xorshift_state ^= xorshift_state << 13;
    xorshift_state ^= xorshift_state >> 17;
    xorshift_state ^= xorshift_state << 5;
    uint32_t t = 2u * awc_current + awc_previous + awc_carry;
    awc_carry = ((awc_previous >> 2) + (awc_carry >> 2) + (awc_current >> 3)) >> 30;
    awc_previous = awc_current;
    awc_current = t;
    return lcg_state + xorshift_state + t;
}

enum LineKind { RANK_LINE, FILE_LINE, DIAGONAL_LINE, ANTI_DIAGONAL_LINE };

// What line_ray collects in each direction.
enum RayMode { RAY_EMPTY = 1, RAY_FIRST_BLOCKER = 2, RAY_SECOND_BLOCKER = 3 };

// Whether one step of `step` from `from` to `to` stays on the line, i.e. does not run off
// the board or wrap around to the other edge.
bool step_stays_on_line(int step, Square to) {
    if (to < 0 || to > 63) return false;
    switch (step) {
        case 1:
        case 9: return file_of(to) != 0;
        case -1:
        case -9: return file_of(to) != 7;
        case 7: return file_of(to) != 7;
        case -7: return file_of(to) != 0;
        default: return true;  // +8, -8: only the board's ends stop a file
    }
}

// Walks both directions of the line through q over occ. Mode 0 or RAY_EMPTY gives the
// empty squares before the first occupied one, RAY_FIRST_BLOCKER the first occupied
// squares, RAY_SECOND_BLOCKER the second ones (the pieces behind the first blockers).
Bitboard line_ray(LineKind kind, Square q, int mode, Bitboard occ) {
    static const int steps[4] = {1, 8, 9, 7};
    Bitboard result = 0;
    for (int sign = 1; sign >= -1; sign -= 2) {
        int step = steps[kind] * sign;
        int blockers = 0;
        for (Square t = q + step; step_stays_on_line(step, t); t += step) {
            Bitboard b = Bitboard(1) << t;
            if (occ & b) {
                blockers++;
                if ((blockers == 1 && mode == RAY_FIRST_BLOCKER) ||
                    (blockers == 2 && mode == RAY_SECOND_BLOCKER))
                    result |= b;
                if (blockers == 2) break;
            } else if (blockers == 0 && mode <= RAY_EMPTY) {
                result |= b;
            }
        }
    }
    return result;
}

int line_key(LineKind kind, Square q, Bitboard occ) {
    switch (kind) {
        case RANK_LINE: return rank_key(q, occ);
        case FILE_LINE: return file_key(q, occ);
        case DIAGONAL_LINE: return diagonal_key(q, occ);
        default: return anti_diagonal_key(q, occ);
    }
}

// Fills the attack layer of the line kind and its x-ray layer for every square and every
// occupancy of the line. Occupancies that differ only on the end squares share a key;
// the last one written, with every end square occupied, keeps the x-ray entry.
void build_line_table(LineKind kind) {
    int layer = kind;
    for (Square q = 0; q < 64; q++) {
        Bitboard mask = line_ray(kind, q, 0, 0) | square_bit[q];
        Square line_squares[8];
        int n = 0;
        for (Bitboard m = mask; m; m &= m - 1) line_squares[n++] = lowest_square(m);
        for (int j = 0; j < (1 << n); j++) {
            Bitboard occ = 0;
            for (int k = 0; k < n; k++)
                if (j & (1 << k)) occ |= square_bit[line_squares[k]];
            int key = line_key(kind, q, occ);
            line_attacks[layer][q][key] =
                line_ray(kind, q, RAY_EMPTY, occ) | line_ray(kind, q, RAY_FIRST_BLOCKER, occ);
            line_attacks[layer + XRAY][q][key] = line_ray(kind, q, RAY_SECOND_BLOCKER, occ);
        }
    }
}

// Steps whose file changes by more than two would have wrapped around the board edge.
void build_step_table(Bitboard* table, const int* steps) {
    for (Square q = 0; q < 64; q++)
        for (int i = 0; i < 8; i++) {
            Square t = q + steps[i];
            int df = file_of(t) - file_of(q);
            if (t >= 0 && t <= 63 && df * df <= 4) table[q] |= square_bit[t];
        }
}

void build_pawn_tables(Side s) {
    static const int pawn_rank_factor[8] = {0, 0, 1, 8, 16, 32, 64, 128};
    for (Square q = 0; q < 64; q++) {
        int f = file_of(q), r = rank_of(q);
        pawn_rank_bonus[s][q] = pawn_rank_factor[s == WHITE ? r : 7 - r];
        for (Square t = 0; t < 64; t++) {
            int df = file_of(t) - f;
            if (df < -1 || df > 1) continue;
            bool ahead = s == WHITE ? rank_of(t) > r : rank_of(t) < r;
            int dr = rank_of(t) - r;
            if (ahead) {
                pawn_passed_mask[s][q] |= square_bit[t];
                if (df == 0) pawn_file_ahead[s][q] |= square_bit[t];
            } else if (df != 0 && dr >= -1 && dr <= 1) {
                pawn_neighbour_mask[s][q] |= square_bit[t];
            }
        }
        Square front = s == WHITE ? q + 8 : q - 8;
        if (front < 0 || front > 63) continue;
        pawn_push_mask[s][q] = square_bit[front];
        if (f > 0) {  // the capture towards the a-file
            Square t = s == WHITE ? q + 7 : q - 9;
            pawn_capture_mask[0][s][q] |= square_bit[t];
            pawn_capture_mask[s == WHITE ? 2 : 1][s][q] |= square_bit[t];
        }
        if (f < 7) {  // the capture towards the h-file
            Square t = s == WHITE ? q + 9 : q - 7;
            pawn_capture_mask[0][s][q] |= square_bit[t];
            pawn_capture_mask[s == WHITE ? 1 : 2][s][q] |= square_bit[t];
        }
    }
}

}  // namespace

void init_tables() {
    for (int i = 0; i < 65536; i++) {
        int low = -1, count = 0;
        for (int b = 15; b >= 0; b--)
            if (i & (1 << b)) {
                low = b;
                count++;
            }
        low_bit16[i] = (int8_t)low;
        bit_count16[i] = (uint8_t)count;
    }
    seed_key_generator();
    for (int i = 0; i < ZOBRIST_KEY_COUNT; i++) {
        uint64_t high = next_random32();
        uint64_t low = next_random32();
        zobrist_keys[i] = (high << 32) | low;
    }
    for (Square q = 0; q < 64; q++) square_bit[q] = Bitboard(1) << q;
    // The pawn and step tables are built by OR-ing squares in, so they start empty.
    memset(pawn_push_mask, 0, sizeof pawn_push_mask);
    memset(pawn_passed_mask, 0, sizeof pawn_passed_mask);
    memset(pawn_file_ahead, 0, sizeof pawn_file_ahead);
    memset(pawn_neighbour_mask, 0, sizeof pawn_neighbour_mask);
    memset(pawn_capture_mask, 0, sizeof pawn_capture_mask);
    for (Square q = 0; q < 64; q++) {
        diagonal_mask[q] = line_ray(DIAGONAL_LINE, q, 0, 0) | square_bit[q];
        anti_diagonal_mask[q] = line_ray(ANTI_DIAGONAL_LINE, q, 0, 0) | square_bit[q];
        rank_mask[q] = Bitboard(0xff) << (q & 56);
        file_mask[q] = Bitboard(0x0101010101010101) << (q & 7);
        rook_lines[q] = rank_mask[q] | file_mask[q];
        bishop_lines[q] = diagonal_mask[q] | anti_diagonal_mask[q];
    }
    // Walk the eight directions from every square, collecting what lies behind.
    memset(between_squares, 0, sizeof between_squares);
    static const int file_steps[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int rank_steps[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    for (Square q = 0; q < 64; q++) {
        for (int d = 0; d < 8; d++) {
            Bitboard passed = 0;
            int f = file_of(q) + file_steps[d], r = rank_of(q) + rank_steps[d];
            for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += file_steps[d], r += rank_steps[d]) {
                between_squares[q][r * 8 + f] = passed;
                passed |= square_bit[r * 8 + f];
            }
        }
    }
    // A rook leaving or lost on its corner takes that corner's castling right with it.
    for (Square q = 0; q < 64; q++) castle_keep_mask[q] = CASTLE_EP_FIELDS;
    castle_keep_mask[0] = CASTLE_EP_FIELDS & ~castle_long_right(WHITE);
    castle_keep_mask[7] = CASTLE_EP_FIELDS & ~castle_short_right(WHITE);
    castle_keep_mask[56] = CASTLE_EP_FIELDS & ~castle_long_right(BLACK);
    castle_keep_mask[63] = CASTLE_EP_FIELDS & ~castle_short_right(BLACK);
    memset(king_attacks, 0, sizeof king_attacks);
    memset(knight_attacks, 0, sizeof knight_attacks);
    build_line_table(RANK_LINE);
    build_line_table(FILE_LINE);
    build_line_table(DIAGONAL_LINE);
    build_line_table(ANTI_DIAGONAL_LINE);
    static const int knight_steps[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
    static const int king_steps[8] = {-9, -1, 7, 8, 9, 1, -7, -8};
    build_step_table(knight_attacks, knight_steps);
    build_step_table(king_attacks, king_steps);
    build_pawn_tables(WHITE);
    build_pawn_tables(BLACK);
}

void init_square_bonus_tables() {
    for (Square q = 0; q < 64; q++) {
        int n = pop_count(knight_attacks[q]);
        knight_square_bonus[q] = 6 * n - 6;
        king_square_bonus[q] = (n / 2) * 2;
    }
}
