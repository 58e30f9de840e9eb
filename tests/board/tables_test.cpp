/*
 * Compares the precomputed board tables with values worked out by hand: bit tables, hash keys,
 * step and line attacks, x-ray layers, pawn masks, castling masks and square bonuses. The helper
 * squares() turns square names into the expected sets. The closing tests cover the occupancy keys,
 * which pick the entry within a line attack table, first on single squares and then over every
 * occupancy of every file and diagonal. Both table builders run before the tests, which otherwise
 * only read the tables.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/tables.h"

namespace {

const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    // Sets bit file + 8 * rank, so a1 is bit 0 and h8 is bit 63; naming a square twice changes
    // nothing.
    for (const char* n : names) b |= Bitboard(1) << ((n[0] - 'a') + 8 * (n[1] - '1'));
    return b;
}

Square sq(const char* n) { return (n[0] - 'a') + 8 * (n[1] - '1'); }

TEST(Tables, BitTables) {
    EXPECT_EQ(low_bit16[0], -1);
    EXPECT_EQ(low_bit16[0x8000], 15);
    EXPECT_EQ(low_bit16[0x0c00], 10);
    EXPECT_EQ(bit_count16[0xFFFF], 16);
    EXPECT_EQ(bit_count16[0x0101], 2);
    EXPECT_EQ(lowest_square(squares({"h8"})), 63);
    // a3, a5 and h8 are bits 16, 32 and 63, so these cases land in the second, third and fourth
    // 16-bit words of the board.
    EXPECT_EQ(lowest_square(squares({"a3", "a6"})), 16);
    EXPECT_EQ(lowest_square(squares({"a5"})), 32);
    EXPECT_EQ(lowest_square(0), -1);
    EXPECT_EQ(pop_count(~Bitboard(0)), 64);
}

// The keys follow from the generator's fixed seeds; a change here changes every search.
TEST(Tables, ZobristKeysAreThoseOfTheSeededGenerator) {
    EXPECT_EQ(zobrist_keys[0], 0x6cffd86dd32ded93ull);
    EXPECT_EQ(zobrist_keys[1], 0x11845f27f978ec1eull);
    EXPECT_EQ(zobrist_keys[2], 0x0ff198e588ca1580ull);
    EXPECT_EQ(zobrist_keys[1023], 0x6bc9af8b1b20ab37ull);
    EXPECT_EQ(zobrist_keys[4095], 0xa677ab2dac495082ull);
    // Keys are combined by XOR, so two equal ones would cancel each other; a duplicate would make
    // this set smaller than 4096.
    std::set<uint64_t> distinct(zobrist_keys, zobrist_keys + 4096);
    EXPECT_EQ(distinct.size(), 4096u);
    init_tables();  // building again gives the same keys
    EXPECT_EQ(zobrist_keys[0], 0x6cffd86dd32ded93ull);
}

TEST(Tables, StepTablesNeverWrap) {
    // Plain offsets from a1 would also reach g1 (0 + 6) and h2 (0 + 15), which lie across the
    // board edge. The expected sets leave such squares out.
    EXPECT_EQ(knight_attacks[sq("a1")], squares({"b3", "c2"}));
    EXPECT_EQ(king_attacks[sq("h8")], squares({"g8", "g7", "h7"}));
    EXPECT_EQ(knight_attacks[sq("h4")], squares({"g2", "f3", "f5", "g6"}));
    EXPECT_EQ(king_attacks[sq("a4")], squares({"a3", "b3", "b4", "b5", "a5"}));
}

TEST(Tables, LineAttacksAndXrays) {
    Bitboard occ = squares({"a1", "d1", "a5"});
    // Line attacks run up to and include the first occupied square, whichever side holds it; the
    // slider's own square is not part of the result.
    EXPECT_EQ(rank_attacks(sq("a1"), occ), squares({"b1", "c1", "d1"}));
    EXPECT_EQ(file_attacks(sq("a1"), occ), squares({"a2", "a3", "a4", "a5"}));
    // End squares the key cannot see count as occupied in the x-ray layers.
    occ = squares({"e1", "d1"});
    // The x-ray layer gives the second occupied square in each direction, the one behind the first
    // blocker. To the left d1 blocks and a1, an end square, counts as the next piece. To the right
    // h1 is itself the first blocker, so nothing lies behind it.
    EXPECT_EQ(line_attacks[LAYER_RANK + XRAY][sq("e1")][rank_key(sq("e1"), occ)], squares({"a1"}));
    occ = squares({"e1", "d1", "b1", "g1"});
    EXPECT_EQ(line_attacks[LAYER_RANK + XRAY][sq("e1")][rank_key(sq("e1"), occ)],
              squares({"b1", "h1"}));
    occ = squares({"d4", "f6", "g7", "b2"});
    EXPECT_EQ(diagonal_attacks(sq("d4"), occ), squares({"e5", "f6", "c3", "b2"}));
    EXPECT_EQ(line_attacks[LAYER_DIAGONAL + XRAY][sq("d4")][diagonal_key(sq("d4"), occ)],
              squares({"g7", "a1"}));
    occ = squares({"d4", "b6", "g1"});
    EXPECT_EQ(anti_diagonal_attacks(sq("d4"), occ), squares({"c5", "b6", "e3", "f2", "g1"}));
    occ = squares({"e4", "e6", "e2"});
    EXPECT_EQ(file_attacks(sq("e4"), occ), squares({"e5", "e6", "e3", "e2"}));
    EXPECT_EQ(queen_attacks(sq("a1"), squares({"a1"})) & squares({"h8", "h1", "a8"}),
              squares({"h8", "h1", "a8"}));
    EXPECT_EQ(diagonal_mask[sq("c1")], squares({"c1", "d2", "e3", "f4", "g5", "h6"}));
    EXPECT_EQ(anti_diagonal_mask[sq("c1")], squares({"c1", "b2", "a3"}));
    EXPECT_EQ(rank_mask[sq("c2")], squares({"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}));
    EXPECT_EQ(file_mask[sq("c2")], squares({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
    EXPECT_EQ(rook_lines[sq("c1")], rank_mask[sq("c1")] | file_mask[sq("c1")]);
    EXPECT_EQ(bishop_lines[sq("c1")], squares({"c1", "d2", "e3", "f4", "g5", "h6", "b2", "a3"}));
    // Both end squares are left out, and the order of the two indices makes no difference.
    EXPECT_EQ(between_squares[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between_squares[sq("h8")][sq("a1")], between_squares[sq("a1")][sq("h8")]);
    EXPECT_EQ(between_squares[sq("e1")][sq("e4")], squares({"e2", "e3"}));
    EXPECT_EQ(between_squares[sq("h3")][sq("c3")], squares({"d3", "e3", "f3", "g3"}));
    EXPECT_EQ(between_squares[sq("a1")][sq("b2")], 0u);  // side by side
    EXPECT_EQ(between_squares[sq("a1")][sq("b3")], 0u);  // no common line
    EXPECT_EQ(between_squares[sq("h1")][sq("a8")], squares({"g2", "f3", "e4", "d5", "c6", "b7"}));
}

TEST(Tables, PawnTables) {
    // Index 0 holds both captures and the other two hold one direction each. The direction is
    // mirrored by side: index 1 is a step of +9 for White (a2 to b3) and -9 for Black (h7 to g6),
    // while index 2 is +7 for White (e4 to d5).
    EXPECT_EQ(pawn_capture_mask[0][WHITE][sq("a2")], squares({"b3"}));
    EXPECT_EQ(pawn_capture_mask[1][WHITE][sq("a2")], squares({"b3"}));
    EXPECT_EQ(pawn_capture_mask[2][WHITE][sq("a2")], 0u);
    EXPECT_EQ(pawn_capture_mask[0][BLACK][sq("h7")], squares({"g6"}));
    EXPECT_EQ(pawn_capture_mask[1][BLACK][sq("h7")], squares({"g6"}));
    EXPECT_EQ(pawn_capture_mask[2][WHITE][sq("e4")], squares({"d5"}));
    // The squares beside the pawn and those diagonally behind it, so the mask depends on the side.
    EXPECT_EQ(pawn_neighbour_mask[WHITE][sq("e4")], squares({"d4", "f4", "d3", "f3"}));
    EXPECT_EQ(pawn_passed_mask[BLACK][sq("e4")],
              squares({"d1", "d2", "d3", "e1", "e2", "e3", "f1", "f2", "f3"}));
    EXPECT_EQ(pawn_file_ahead[WHITE][sq("a6")], squares({"a7", "a8"}));
    EXPECT_EQ(pawn_push_mask[BLACK][sq("c7")], squares({"c6"}));
    EXPECT_EQ(pawn_push_mask[WHITE][sq("c8")], 0u);  // no step off the board
    EXPECT_EQ(pawn_capture_mask[0][WHITE][sq("c8")], 0u);
    EXPECT_EQ(pawn_rank_bonus[WHITE][sq("b7")], 64);
    EXPECT_EQ(pawn_rank_bonus[BLACK][sq("b7")], 0);
    EXPECT_EQ(pawn_rank_bonus[BLACK][sq("b2")], 64);
}

TEST(Tables, CastleMasksAndBonuses) {
    // Each corner clears a single right from 1023: 256 for a1, 64 for h1, 512 for a8 and 128 for
    // h8. The low six bits, which hold the en-passant square, stay set. e1 keeps all ten bits, so
    // this table does not drop rights for a king move.
    EXPECT_EQ(castle_keep_mask[sq("a1")], 767);
    EXPECT_EQ(castle_keep_mask[sq("h1")], 959);
    EXPECT_EQ(castle_keep_mask[sq("a8")], 511);
    EXPECT_EQ(castle_keep_mask[sq("h8")], 895);
    EXPECT_EQ(castle_keep_mask[sq("e1")], 1023);
    EXPECT_EQ(knight_square_bonus[sq("a1")], 6);
    EXPECT_EQ(knight_square_bonus[sq("d4")], 42);
    EXPECT_EQ(king_square_bonus[sq("a1")], 2);
    EXPECT_EQ(king_square_bonus[sq("b1")], 2);
    EXPECT_EQ(king_square_bonus[sq("c1")], 4);
    EXPECT_EQ(king_square_bonus[sq("c3")], 8);
}

// The file key scatters the six inner ranks onto key bits in a fixed pattern.
TEST(Tables, OccupancyKeys) {
    EXPECT_EQ(file_key(sq("e1"), squares({"e2"})), 16);
    EXPECT_EQ(file_key(sq("e1"), squares({"e3"})), 4);
    EXPECT_EQ(file_key(sq("e1"), squares({"e4"})), 64);
    EXPECT_EQ(file_key(sq("e1"), squares({"e5"})), 2);
    EXPECT_EQ(file_key(sq("e1"), squares({"e6"})), 32);
    EXPECT_EQ(file_key(sq("e1"), squares({"e7"})), 8);
    // End squares are left out of the key because a slider reaches them whether or not they are
    // occupied. Six inner squares remain, which gives 64 occupancies per line.
    EXPECT_EQ(file_key(sq("e1"), squares({"e1", "e8", "d4"})), 0);
    EXPECT_EQ(rank_key(sq("a3"), squares({"b3", "h3", "b4"})), 2);
    EXPECT_EQ(diagonal_key(sq("a1"), squares({"c3", "h8"})), 4);
}

// The keys are computed by multiplication; every occupancy of every line must still give
// the key the pattern names: a file's rank r (1..6) on bit FILE_KEY_BIT[r], a diagonal's
// file f (1..6) on bit f, whatever else the board holds.
TEST(Tables, OccupancyKeysOverEveryLineOccupancy) {
    constexpr int FILE_KEY_BIT[8] = {-1, 4, 2, 6, 1, 5, 3, -1};
    const Bitboard noise = 0x9c5a3e71d2b84f06ull;  // squares off the line must not matter
    for (Square q = 0; q < 64; q++) {
        for (int pattern = 0; pattern < 256; pattern++) {
            Bitboard on_file = 0;
            int file_expected = 0;
            for (int r = 0; r < 8; r++) {
                if (!(pattern >> r & 1)) continue;
                on_file |= square_bit[r * 8 + (q & 7)];
                if (FILE_KEY_BIT[r] > 0) file_expected |= 1 << FILE_KEY_BIT[r];
            }
            // Clears the noise on the tested file only, so the pattern alone decides what stands
            // there.
            const Bitboard off_file = noise & ~(0x0101010101010101ull << (q & 7));
            ASSERT_EQ(file_key(q, on_file | off_file), file_expected) << q << " " << pattern;
        }
        for (const Bitboard* masks : {diagonal_mask, anti_diagonal_mask}) {
            const Bitboard line = masks[q];
            // Every subset of the line, walked as the sub-masks of its set.
            Bitboard subset = 0;
            do {
                int expected = 0;
                for (Bitboard b = subset; b; b &= b - 1) expected |= 1 << (__builtin_ctzll(b) & 7);
                // 126 keeps bits 1 to 6 and so drops files a and h. A short diagonal can end on an
                // inner file: c1 on the line c1-h6 still sets bit 2.
                expected &= 126;
                const Bitboard occ = subset | (noise & ~line);
                ASSERT_EQ(masks == diagonal_mask ? diagonal_key(q, occ) : anti_diagonal_key(q, occ),
                          expected)
                    << q;
                // Subtracting the line and masking gives the next larger subset. For a line with
                // bits 2 and 8 the walk is 0, 2, 8, 10 and then 0 again, so the loop ends after
                // the full line has been tested.
                subset = (subset - line) & line;
            } while (subset);
        }
    }
}

}  // namespace
