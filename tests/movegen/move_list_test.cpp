// Move registration: the captured kind by the board lookup (the en-passant marker for an
// empty square) and the promotion order queen, knight, rook, bishop.
#include <gtest/gtest.h>

#include "movegen_fixture.h"

namespace {

const bool tables_ready = (init_tables(), true);

TEST(MoveList, PieceAtNamesKindsOfBothColoursAndMarksEmptySquares) {
    ASSERT_GE(setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(piece_at(square_of("b1")), KNIGHT);
    EXPECT_EQ(piece_at(square_of("b8")), KNIGHT);
    EXPECT_EQ(piece_at(square_of("e1")), KING);
    EXPECT_EQ(piece_at(square_of("e8")), KING);
    EXPECT_EQ(piece_at(square_of("e4")), EN_PASSANT);
}

TEST(MoveList, RegistrationComposesWholeMoves) {
    ASSERT_GE(setup_position("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), 0);
    Move list[16];
    Move* out = list;
    add_moves(out, move_base(square_of("b7"), PAWN, WHITE), 0, 0);
    EXPECT_EQ(out - list, 0);
    // A capture onto an empty square can only be en passant, and says so.
    add_moves(out, move_base(square_of("e5"), PAWN, WHITE), square_bit[square_of("d6")], 0);
    ASSERT_EQ(out - list, 1);
    EXPECT_EQ(move_captured(list[0]), EN_PASSANT);

    out = list;
    add_pawn_promotions(out, square_of("b7"), WHITE, square_bit[square_of("a8")],
                        square_bit[square_of("b8")]);
    ASSERT_EQ(out - list, 8);
    const PieceKind order[4] = {QUEEN, KNIGHT, ROOK, BISHOP};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(move_promotion(list[i]), order[i % 4]) << i;
        EXPECT_EQ(move_captured(list[i]), i < 4 ? ROOK : NONE) << i;
        EXPECT_EQ(move_to(list[i]), square_of(i < 4 ? "a8" : "b8")) << i;
        EXPECT_EQ(move_piece(list[i]), PAWN) << i;
        EXPECT_EQ(move_side(list[i]), WHITE) << i;
    }
    // A black promotion from e2 to e1 is one exact integer.
    out = list;
    add_pawn_promotions(out, square_of("e2"), BLACK, 0, square_bit[square_of("e1")]);
    EXPECT_EQ(list[0], 12 + 4 * 64 + 7 * 4096 + 1 * 32768 + 262144);
}

}  // namespace
