#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"

namespace {

const bool tables_ready = (init_tables(), true);

Square sq(const char* n) { return (n[0] - 'a') + 8 * (n[1] - '1'); }
Bitboard bit(const char* n) { return Bitboard(1) << sq(n); }

struct PinCase {
    const char* fen;
    const char* king;
    Side pinners;
    Bitboard pinned;
};

const PinCase kPinCases[] = {
    {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", BLACK, bit("e2")},  // knight on the file
    {"4r2k/8/8/8/8/8/4n3/4K3 w - - 0 1", "e1", BLACK, 0},          // own piece of the slider
    {"4r2k/8/8/8/8/4N3/4N3/4K3 w - - 0 1", "e1", BLACK, 0},        // two pieces between
    {"7k/b7/8/8/8/8/5P2/6K1 w - - 0 1", "g1", BLACK, bit("f2")},   // diagonal pin
    {"7k/8/8/8/8/8/8/rN2K3 w - - 0 1", "e1", BLACK, bit("b1")},    // pinned from afar
    {"7k/8/8/q7/8/8/3B4/4K3 w - - 0 1", "e1", BLACK, bit("d2")},   // queen pins diagonally
    {"k7/8/8/8/q2PK2r/8/8/8 w - - 0 1", "e4", BLACK, bit("d4")},   // rank pin, rook side free
};

TEST(Attacks, PinSet) {
    for (const auto& c : kPinCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        EXPECT_EQ(pin_set(sq(c.king), c.pinners), c.pinned) << c.fen;
    }
}

TEST(Attacks, CheckersAndAttackers) {
    ASSERT_GE(setup_position("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1"), 0);
    EXPECT_EQ(square_attackers(sq("e1"), WHITE), 0u);
    EXPECT_EQ(king_checkers(sq("e1"), WHITE), 0u);

    // A pawn checks the king but is no square attacker.
    ASSERT_GE(setup_position("7k/8/8/8/8/8/3p4/4K3 w - - 0 1"), 0);
    EXPECT_EQ(king_checkers(sq("e1"), WHITE), bit("d2"));
    EXPECT_EQ(square_attackers(sq("e1"), WHITE), 0u);

    ASSERT_GE(setup_position("7k/8/8/8/8/2n5/8/4K2r w - - 0 1"), 0);
    EXPECT_EQ(king_checkers(sq("e1"), WHITE), bit("h1"));
    EXPECT_EQ(square_attackers(sq("b1"), WHITE), bit("c3"));
}

TEST(Attacks, SquareAttacked) {
    // The enemy king attacks, though it never checks.
    ASSERT_GE(setup_position("8/8/8/8/8/8/3k4/6K1 w - - 0 1"), 0);
    EXPECT_EQ(square_attacked(sq("e1"), WHITE), 1);
    EXPECT_EQ(king_checkers(sq("e1"), WHITE), 0u);
    // The king on e1 still blocks the rank for squares behind it.
    ASSERT_GE(setup_position("7k/8/8/8/8/8/8/r3K3 w - - 0 1"), 0);
    EXPECT_EQ(square_attacked(sq("d1"), WHITE), 1);
    EXPECT_EQ(square_attacked(sq("f1"), WHITE), 0);
    EXPECT_EQ(square_attacked(sq("e2"), WHITE), 0);
    EXPECT_EQ(square_attacked(sq("a2"), BLACK), 0);
    // Pawns attack diagonally forward only.
    ASSERT_GE(setup_position("7k/8/8/8/3p4/8/8/K7 w - - 0 1"), 0);
    EXPECT_EQ(square_attacked(sq("c3"), WHITE), 1);
    EXPECT_EQ(square_attacked(sq("d3"), WHITE), 0);
    EXPECT_EQ(square_attacked(sq("c5"), WHITE), 0);
}

}  // namespace
