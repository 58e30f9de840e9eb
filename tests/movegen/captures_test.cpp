// The capture generator: captures and queen promotions only, bishops before rooks, the
// same legality rules as the full generator, and every evasion when in check.
#include <gtest/gtest.h>

#include <string>

#include "movegen/captures.h"
#include "movegen/legal.h"
#include "movegen_fixture.h"

namespace {

const bool tables_ready = (init_tables(), true);

struct CaptureCase {
    const char* fen;
    const char* moves;
};

const CaptureCase kCaptureCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    // Queen promotions only, the capture before the push.
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q b7b8q"},
    // Pinned on the diagonal: the pinner may be taken, the push is never listed.
    {"7b/6P1/8/4K3/8/8/8/k7 w - - 0 1", "g7h8q"},
    // Group order: pawns, then bishops, then rooks.
    {"k7/8/7n/3p4/4P3/8/8/2B1K2R w - - 0 1", "e4d5 c1h6 h1h6"},
    // The king takes the loose knight, not the one the bishop defends.
    {"k7/8/8/8/8/7b/8/3nKn2 w - - 0 1", "e1d1"},
    // En passant, except when it would open the king's rank to a rook.
    {"7k/8/8/K2pP2b/8/8/8/8 w - d6 0 1", "e5d6"},
    {"7k/8/8/K2pP2r/8/8/8/8 w - d6 0 1", ""},
    // ...or the diagonal through the taken pawn onto the king.
    {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", ""},
    // A rook pinned on its file takes the pinner and nothing else.
    {"4r2k/8/8/8/8/8/1p2R3/4K3 w - - 0 1", "e2e8"},
};

TEST(CaptureMoves, ListOnlyCapturesAndQueenPromotions) {
    for (const auto& c : kCaptureCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        EXPECT_EQ(gen_capture_moves(0, checkers_to_move(), board.side_to_move), 0) << c.fen;
        EXPECT_EQ(list_text(0), c.moves) << c.fen;
    }
}

// A capture-only node in check must see every reply, or it would miss a mate.
TEST(CaptureMoves, InCheckListEveryLegalReply) {
    const char* fens[] = {
        "7k/8/8/b7/8/8/1PP5/1N1QK3 w - - 0 1", "r6k/1P6/8/8/8/8/8/K7 w - - 0 1",
        "4k3/8/8/8/8/1R1n4/8/r3K3 w - - 0 1",  "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
        "5b2/8/8/3pP3/8/K7/8/7k w - d6 0 1",   "7K/8/8/8/8/5N2/8/b6k w - - 0 1",
        "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        const Bitboard checkers = checkers_to_move();
        ASSERT_NE(checkers, 0u) << fen;
        const int legal = gen_legal_moves(0, checkers, board.side_to_move);
        const std::string legal_list = list_text(0);
        EXPECT_EQ(gen_capture_moves(0, checkers, board.side_to_move), legal) << fen;
        EXPECT_EQ(list_text(0), legal_list) << fen;
    }
}

}  // namespace
