// The searches break ties by a move's place in its list, so the exact order of every list
// is part of the engine's behaviour: a generator that yields the same moves in another
// order changes the search tree. Each case walks the legal tree of a position a few plies
// deep and folds every list both generators produce there, whole move codes (captured
// kind and promotion included) in list order, into one digest per generator. The digests
// were recorded from the generators as they stand; a change of order, of a captured kind
// or of a single move anywhere in the walk changes them.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/make_move.h"
#include "movegen/captures.h"
#include "movegen/legal.h"
#include "movegen_fixture.h"

namespace {

const bool tables_ready = (init_tables(), true);

struct Digests {
    uint64_t full, captures;
};

// FNV-1a over the list length and the move codes.
uint64_t fold(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; i++) h = (h ^ ((v >> (8 * i)) & 255)) * 0x100000001b3ull;
    return h;
}

uint64_t fold_list(uint64_t h, int ply) {
    h = fold(h, (uint32_t)ply_move_count[ply]);
    for (int i = 0; i < ply_move_count[ply]; i++) h = fold(h, (uint32_t)ply_moves[ply][i]);
    return h;
}

void walk(int ply, int depth, Side side, Bitboard checkers, Digests& d) {
    gen_capture_moves(ply, checkers, side);
    d.captures = fold_list(d.captures, ply);
    gen_legal_moves(ply, checkers, side);
    d.full = fold_list(d.full, ply);
    if (depth == 0) return;
    for (int i = 0; i < ply_move_count[ply]; i++) {
        const Move m = ply_moves[ply][i];
        const MoveUndo undo = undo_record();
        make_move(side, m);
        walk(ply + 1, depth - 1, side ^ 1, move_checkers(side, m), d);
        take_back_move(side, m, undo);
    }
}

struct OrderCase {
    const char* fen;
    int depth;
    uint64_t full, captures;
};

const OrderCase kOrderCases[] = {
    // The opening: double steps, and the first captures and checks a few plies in.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 0x04eed68825fae27eull,
     0x90fb022ee789ee56ull},
    // Castling both ways, pins, en passant, promotions by capture.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3,
     0xd0d5d7d62a900d64ull, 0x3ecea3ff91802c72ull},
    // En passant along a king's rank with a rook beyond, checks by rook and pawn.
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 0xf2a407f519468366ull, 0xbe3529451840f040ull},
    // Promotions and under-promotions on both sides, a side in check at the root.
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 0x41a0b1f921ade546ull,
     0x7138c5e1323ee692ull},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 0x6fa47f2887439a7full,
     0x0b6d8f9b2fc9e931ull},
    // A crowded middle game: pinned pieces of every kind on both sides.
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
     0xfa7b35637709f67dull, 0x8b82ab9c0ee6c268ull},
    // En passant that would expose the king on a diagonal, and pinned pawns near it.
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 5, 0x3bfe9a13531bf0ebull, 0xcde741e60ff89f6full},
};

TEST(ListOrder, EveryListKeepsItsRecordedOrder) {
    for (const auto& c : kOrderCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Side side = board.side_to_move;
        Digests d = {0xcbf29ce484222325ull, 0xcbf29ce484222325ull};
        walk(0, c.depth, side, checkers_to_move(), d);
        EXPECT_EQ(d.full, c.full) << c.fen;
        EXPECT_EQ(d.captures, c.captures) << c.fen;
    }
}

}  // namespace
