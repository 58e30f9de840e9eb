#include "search/exchange.h"

#include "search_fixture.h"

namespace {

using search_test::move_of;

struct ExchangeCase {
    const char* fen;
    const char* move;
    int gain;
};

const ExchangeCase kExchangeCases[] = {
    {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 100},       // loose pawn
    {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 190},    // pawn for a defended knight
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},    // queen for a defended pawn
    {"8/8/2k5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100},       // kings never recapture
    {"4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2e7", 500},  // rook behind rook on the file
    {"4k3/8/6n1/4b3/3P4/2Q5/8/4K3 w - - 0 1", "d4e5", 310},  // queen behind the pawn
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},      // en passant counts a pawn
    {"3rk3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},       // the king loses nothing
    {"4k3/8/8/3p4/2P5/1P6/8/4K3 b - - 0 1", "d5c4", 0},      // pawn for pawn, then stop
    {"1k6/8/8/8/1r6/8/1R6/1R4K1 b - - 0 1", "b4b2", 0},      // rook for a defended rook
    {"4k3/8/8/8/8/1q6/1P6/1R2K3 b - - 0 1", "b3b2", -850},   // queen into a rook's file
};

TEST(StaticExchange, PredictsTheOutcomeOfTheSequence) {
    for (const auto& c : kExchangeCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Bitboard white = board.side_sets[WHITE], black = board.side_sets[BLACK];
        EXPECT_EQ(static_exchange(move_of(c.move)), c.gain) << c.fen << " " << c.move;
        EXPECT_EQ(board.side_sets[WHITE], white) << c.fen;
        EXPECT_EQ(board.side_sets[BLACK], black) << c.fen;
    }
}

}  // namespace
