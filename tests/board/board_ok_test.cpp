/*
 * Tests board_fault() on the global board from two sides: positions set up from FEN must report no
 * fault, and boards damaged by hand must report the expected text. Each table row pairs a position
 * with a small edit; the test sets up the position, confirms it is sound, applies the edit and
 * compares the fault. In builds with QUORVANE_BOARD_CHECKS a death test also expects make_move to
 * stop on a damaged board.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/board_ok.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"

namespace {

// The comma operator runs init_tables() during static initialisation, so square_bit and the other
// tables are filled before a test body runs.
const bool tables_ready = (init_tables(), true);

constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(BoardOk, PositionsSetUpHoldTogether) {
    const char* fens[] = {INITIAL_FEN, KIWIPETE, "8/8/8/3pP3/8/8/8/k6K w - d6 0 2",
                          "4k3/8/8/8/4p3/8/8/4K3 w - - 0 1"};
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        EXPECT_EQ(board_fault(), nullptr) << fen << ": " << board_fault();
    }
}

// File plus eight times rank: "e1" gives 4 and "a8" gives 56.
Square sq(const char* n) { return (n[0] - 'a') + 8 * (n[1] - '1'); }

// One corruption per row, applied to the row's position (Kiwipete unless named), and
// the fault the check must name.
struct Corruption {
    const char* what;
    void (*corrupt)();
    const char* fault;
    const char* fen = KIWIPETE;
};

const Corruption corruptions[] = {
    {"key", [] { board.position_key ^= 1; }, "position_key differs from the pieces' keys"},
    {"material", [] { board.material_balance += 100; }, "material_balance differs from the pieces"},
    {"sides overlap", [] { board.side_sets[BLACK] |= square_bit[sq("e1")]; },
     "a square held by both sides"},
    {"kinds overlap", [] { board.piece_sets[KNIGHT] |= square_bit[sq("e4")]; },
     "a square holding two kinds"},
    {"kind without side", [] { board.piece_sets[QUEEN] |= square_bit[sq("d4")]; },
     "the kind sets and the side sets disagree"},
    {"king square", [] { board.king_square[WHITE] = sq("d1"); },
     "king_square is not where the king stands"},
    {"two kings",
     [] {
         // XOR clears a2 in the pawn set and sets it in the king set. Key and material stop
         // matching the pieces as well, so the king count has to be reported ahead of them.
         board.piece_sets[PAWN] ^= square_bit[sq("a2")];
         board.piece_sets[KING] ^= square_bit[sq("a2")];
     },
     "a side without exactly one king"},
    {"pawn on the last rank",
     [] {
         // The a8 rook becomes a pawn. This also breaks the key, the material and the black
         // queen-side right, yet the rank fault is the one expected, so the order of checks in
         // board_fault() matters.
         board.piece_sets[ROOK] ^= square_bit[sq("a8")];
         board.piece_sets[PAWN] ^= square_bit[sq("a8")];
     },
     "a pawn on the first or last rank"},
    {"right without rook", [] { board.castle_ep_flags |= CASTLE_SHORT_WHITE; },
     "a king-side right without its rook in the corner", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1"},
    {"right without king", [] { board.castle_ep_flags |= CASTLE_LONG_BLACK; },
     "a castling right without its king at home", "r4k1r/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
    {"en passant without pawn", [] { board.castle_ep_flags |= sq("a3"); },
     "an en-passant square without the pawn that passed it"},
};

TEST(BoardOk, EachCorruptionIsCaught) {
    for (const Corruption& c : corruptions) {
        ASSERT_GE(setup_position(c.fen), 0) << c.what;
        ASSERT_EQ(board_fault(), nullptr) << c.what;
        c.corrupt();
        const char* fault = board_fault();
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_STREQ(fault, c.fault) << c.what;
    }
}

#if defined(QUORVANE_BOARD_CHECKS)
// In the builds with the checks on, a move made on a corrupted board stops the program.
TEST(BoardOkDeathTest, MakeMoveStopsOnACorruptedBoard) {
    ASSERT_GE(setup_position(INITIAL_FEN), 0);
    board.material_balance += 100;
    const Move e2e4 = with_to(move_base(sq("e2"), PAWN, WHITE), sq("e4"));
    EXPECT_DEATH(make_move(WHITE, e2e4), "board check failed after make_move");
}
#endif

}  // namespace
