// Check evasions: exactly the legal replies, in their order (king captures, king steps,
// captures of the checker, en passant of a checking pawn, blocks square by square).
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
    {"7k/8/8/b7/8/8/1PP5/1N1QK3 w - - 0 1",
     "e1f1 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4", 1},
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

TEST(CheckEvasions, ListTheLegalRepliesInOrder) {
    for (const auto& c : kEvasionCases) {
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
