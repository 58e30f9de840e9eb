// Check evasions: exactly the legal replies, in their order (king captures, king steps,
// captures of the checker, en passant that takes the checker or blocks, blocks square
// by square).
#include <gtest/gtest.h>

#include "movegen/legal.h"
#include "movegen_fixture.h"

namespace {

const bool tables_ready = (init_tables(), true);

struct EvasionCase {
    const char* fen;
    const char* moves;
    int result;
};

const EvasionCase kEvasionCases[] = {
    // Bishop check from a5: king steps, then blocks on d2, c3 and b4 in square order,
    // pieces before the pawn step, the double step where the square between is empty.
    {"7k/8/8/b7/8/8/1PP5/1N1QK3 w - - 0 1", "e1f1 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4", 1},
    // The lifted king: f1 stays on the rook's rank, so only the second rank is open.
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2 e1e2 e1f2", 1},
    // Double check: king moves only, and the result counts the checkers.
    {"4k3/8/8/8/8/1R1n4/8/r3K3 w - - 0 1", "e1d2 e1e2", 2},
    // Taking the checker with a pawn that promotes gives all four promotions.
    {"r6k/1P6/8/8/8/8/8/K7 w - - 0 1", "a1b1 a1b2 b7a8q b7a8n b7a8r b7a8b", 1},
    // The checking pawn just made its double step: it can be taken en passant.
    {"7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e4d5 e4d3 e4e3 e4f3 e4d4 e4f4 e4f5 e5d6", 1},
    // The double step discovered a bishop check: en passant does not answer it.
    {"4b2k/8/8/2Pp4/K7/8/8/8 w - d6 0 1", "a4a3 a4b3 a4b4 a4a5 c5c6", 1},
    // A pinned knight neither blocks nor captures.
    {"4r2k/8/8/8/8/8/4N3/r3K3 w - - 0 1", "e1d2 e1f2", 1},
    // A knight check cannot be blocked; the knight may be taken.
    {"4k3/3R4/8/8/8/3n4/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2 e1e2 d7d3", 1},
};

// A check from each of the eight directions, kings in the corners and on the edges,
// both long diagonals from both ends. Each list holds exactly the legal moves (checked
// against another engine's perft), in the generator's order.
const EvasionCase kDirectionCases[] = {
    // From the south-west along a1-h8: the knight blocks on d4 and e5.
    {"7K/8/8/8/8/5N2/8/b6k w - - 0 1", "h8h7 h8g8 f3d4 f3e5", 1},
    // ...with pawns: a step onto c3, a double step onto d4.
    {"7K/8/8/8/8/8/2PP4/b6k w - - 0 1", "h8h7 h8g8 c2c3 d2d4", 1},
    // From the north-east along the same diagonal, a queen checking the a1 corner.
    {"7q/8/8/8/8/5N2/8/K6k w - - 0 1", "a1b1 a1a2 f3d4 f3e5", 1},
    // Black in the h8 corner: a rook blocks on c3, a pawn steps onto d4.
    {"7k/8/8/2rp4/8/8/8/Q6K b - - 0 1", "h8h7 h8g8 c5c3 d5d4", 1},
    // Black in the a1 corner: a pawn double step onto e5, a step onto f6.
    {"7B/4pp2/8/8/8/8/8/k6K b - - 0 1", "a1b1 a1a2 e7e5 f7f6", 1},
    // From the south-east along a8-h1: the rook takes, blocks on e4; pawns step in.
    {"K6k/8/8/2P5/3P4/8/8/4R2b w - - 0 1", "a8a7 a8b8 e1h1 e1e4 d4d5 c5c6", 1},
    // From the north-west along the same diagonal to the h1 corner.
    {"b6k/8/8/8/8/8/5P2/3Q3K w - - 0 1", "h1g1 h1h2 d1f3 f2f3 d1d5", 1},
    // From the west, king on the h-file: the knight takes or blocks.
    {"7k/8/8/8/r6K/8/1N6/8 w - - 0 1", "h4g3 h4h3 h4g5 h4h5 b2a4 b2c4", 1},
    // From the east, king on the a-file: the bishop blocks on e5.
    {"6k1/8/8/K6q/8/2B5/8/8 w - - 0 1", "a5a4 a5b4 a5a6 a5b6 c3e5", 1},
    // From the south, black king in the a8 corner: knight and bishop block.
    {"k7/8/8/8/2n5/4b3/8/R6K b - - 0 1", "a8b7 a8b8 c4a3 c4a5 e3a7", 1},
    // From the north, king on the first rank: a rook and a knight block.
    {"3r3k/8/8/5N2/R7/8/8/3K4 w - - 0 1", "d1c1 d1e1 d1c2 d1e2 a4d4 f5d4 f5d6", 1},
    // En passant that blocks a bishop's check; the record's square is all it takes.
    {"5b2/8/8/3pP3/8/K7/8/7k w - d6 0 1", "a3a2 a3b2 a3b3 a3a4 e5d6", 1},
};

TEST(CheckEvasions, ListTheLegalRepliesInOrder) {
    for (const auto& c : kEvasionCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Bitboard checkers = checkers_to_move();
        ASSERT_NE(checkers, 0u) << c.fen;
        EXPECT_EQ(gen_legal_moves(0, checkers, board.side_to_move), c.result) << c.fen;
        EXPECT_EQ(list_text(0), c.moves) << c.fen;
    }
}

TEST(CheckEvasions, BlockEveryDirection) {
    for (const auto& c : kDirectionCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Bitboard checkers = checkers_to_move();
        ASSERT_NE(checkers, 0u) << c.fen;
        EXPECT_EQ(gen_legal_moves(0, checkers, board.side_to_move), c.result) << c.fen;
        EXPECT_EQ(list_text(0), c.moves) << c.fen;
    }
}

TEST(CheckEvasions, EnPassantReplyCarriesItsMarker) {
    ASSERT_GE(setup_position("7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1"), 0);
    gen_legal_moves(0, checkers_to_move(), WHITE);
    const Move last = ply_moves[0][ply_move_count[0] - 1];
    EXPECT_EQ(move_captured(last), EN_PASSANT);
    EXPECT_EQ(move_captured(ply_moves[0][0]), PAWN);  // the king's capture of d5
}

}  // namespace
