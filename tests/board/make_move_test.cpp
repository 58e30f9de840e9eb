/*
 * Sets up positions from FEN text on one global board, plays moves with make_move and compares the
 * sets, key, material, flags and counters with values worked out by hand. Some moves are first
 * played and taken back, to show that the undo record restores the whole board, and then played
 * again so that the result can be examined. All tests share the board, so each sets up its own
 * position first. The last test takes the guess of likely_key_after before the move and compares
 * it with what make_move then produces.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board_ok.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"

namespace {

const bool tables_ready = (init_tables(), true);

// Files count from 0 at a and ranks from 0 at 1, eight squares to a rank: e3 gives 4 + 8 * 2 = 20.
// The text is not checked.
Square sq(const char* n) { return (n[0] - 'a') + 8 * (n[1] - '1'); }

Move mv(const char* from, const char* to, PieceKind piece, Side side, PieceKind captured = NONE,
        PieceKind promotion = NONE) {
    return with_promotion(
        with_captured(with_to(move_base(sq(from), piece, side), sq(to)), captured), promotion);
}

// Plays a move and takes it back by the undo record, and checks that the board is
// exactly as before.
void play_and_take_back(Side s, Move m) {
    static Position before;
    before = board;
    // The record must be taken before make_move changes the board. The board ends where it began,
    // so callers play the move again when they want to look at its result.
    const MoveUndo undo = undo_record();
    make_move(s, m);
    take_back_move(s, m, undo);
    EXPECT_EQ(memcmp(&before, &board, sizeof board), 0) << "move " << m;
}

TEST(MakeMove, DoubleStepsSetTheEnPassantSquare) {
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    make_move(WHITE, mv("e2", "e4", PAWN, WHITE));
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS + sq("e3"));
    EXPECT_EQ(fifty_clock(board.game_counter), 0);
    EXPECT_EQ(game_ply(board.game_counter), 1);
    make_move(BLACK, mv("d7", "d5", PAWN, BLACK));
    // 43 is d6, 3 + 8 * 5, the square the pawn passed over; it replaces e3 and is not added to it.
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS + 43);
    make_move(WHITE, mv("g1", "f3", KNIGHT, WHITE));
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS);
    EXPECT_EQ(fifty_clock(board.game_counter), 1);
}

TEST(MakeMove, EnPassantTakesThePawnBeside) {
    ASSERT_GE(setup_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    const uint64_t key = board.position_key;
    const Move m = mv("e5", "d6", PAWN, WHITE, EN_PASSANT);
    play_and_take_back(WHITE, m);
    make_move(WHITE, m);
    // The captured pawn stood on d5 and not on the target square d6, so Black is left with the
    // king alone. One pawn against none makes the balance 100.
    EXPECT_EQ(board.side_sets[BLACK], Bitboard(1) << sq("e8"));
    EXPECT_EQ(board.piece_sets[PAWN], Bitboard(1) << sq("d6"));
    EXPECT_EQ(board.material_balance, 100);
    // Three piece terms are the whole difference between the keys, so using up the en-passant
    // square d6 must not change position_key.
    EXPECT_EQ(board.position_key, key ^ piece_key(BLACK, PAWN, sq("d5")) ^
                                      piece_key(WHITE, PAWN, sq("e5")) ^
                                      piece_key(WHITE, PAWN, sq("d6")));
}

TEST(MakeMove, CastlingMovesTheRookAndDropsBothRights) {
    ASSERT_GE(setup_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10"), 0);
    const Move m = mv("e1", "g1", KING, WHITE);
    play_and_take_back(WHITE, m);
    make_move(WHITE, m);
    EXPECT_TRUE(board.piece_sets[ROOK] & (Bitboard(1) << sq("f1")));
    EXPECT_FALSE(board.piece_sets[ROOK] & (Bitboard(1) << sq("h1")));
    EXPECT_EQ(board.king_square[WHITE], sq("g1"));
    EXPECT_EQ(board.castle_ep_flags, CASTLE_SHORT_BLACK | CASTLE_LONG_BLACK);
    EXPECT_EQ(fifty_clock(board.game_counter), 6);  // the clock keeps running
    ASSERT_GE(setup_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 10"), 0);
    const Move long_castle = mv("e8", "c8", KING, BLACK);
    play_and_take_back(BLACK, long_castle);
    make_move(BLACK, long_castle);
    EXPECT_TRUE(board.piece_sets[ROOK] & (Bitboard(1) << sq("d8")));
    EXPECT_EQ(board.castle_ep_flags, CASTLE_SHORT_WHITE | CASTLE_LONG_WHITE);
}

TEST(MakeMove, RookMovesAndCapturesRemoveOneRight) {
    ASSERT_GE(setup_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), 0);
    make_move(WHITE, mv("a1", "a2", ROOK, WHITE));
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS - CASTLE_LONG_WHITE);
    ASSERT_GE(setup_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), 0);
    make_move(WHITE, mv("h1", "h8", ROOK, WHITE, ROOK));
    EXPECT_EQ(board.castle_ep_flags,
              CASTLE_LONG_BLACK | CASTLE_LONG_WHITE);  // both short rights went with the rooks
    // With no rights to begin with, the same capture must leave the flags at 0 and not take away
    // rights that are already gone.
    ASSERT_GE(setup_position("4k2r/8/8/8/8/8/8/4K2R w - - 0 1"), 0);
    make_move(WHITE, mv("h1", "h8", ROOK, WHITE, ROOK));
    EXPECT_EQ(board.castle_ep_flags, 0);
}

TEST(MakeMove, PromotionWithCapture) {
    ASSERT_GE(setup_position("4k2r/6P1/8/8/8/8/8/4K3 w k - 0 1"), 0);
    const Move m = mv("g7", "h8", PAWN, WHITE, ROOK, QUEEN);
    const int before = board.material_balance;
    play_and_take_back(WHITE, m);
    make_move(WHITE, m);
    EXPECT_EQ(board.material_balance, before + 500 + 950 - 100);
    EXPECT_EQ(board.piece_sets[QUEEN], Bitboard(1) << sq("h8"));
    EXPECT_EQ(board.piece_sets[PAWN], 0u);
    EXPECT_EQ(board.castle_ep_flags, 0);
    // A black promotion from e2 to e1, as packed.
    EXPECT_EQ(mv("e2", "e1", PAWN, BLACK, NONE, QUEEN), 12 + 4 * 64 + 7 * 4096 + 32768 + 262144);
}

TEST(MakeMove, HistoryKeyCoversSideRightsAndEnPassant) {
    ASSERT_GE(setup_position("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1"), 0);
    const uint64_t piece_only = board.position_key;
    const uint64_t base = history_key(BLACK);
    EXPECT_NE(base, history_key(WHITE));
    // First only the en-passant square is removed, then only White's short right, so each change
    // of the history key has a single cause. Writing the flags directly leaves position_key as it
    // was.
    board.castle_ep_flags = CASTLE_RIGHTS;
    EXPECT_NE(base, history_key(BLACK));
    board.castle_ep_flags = CASTLE_RIGHTS - CASTLE_SHORT_WHITE + sq("e3");
    EXPECT_NE(base, history_key(BLACK));
    EXPECT_EQ(board.position_key, piece_only);
}

// Chess960 castling lands king and rook on the usual squares from wherever they start,
// including the squares they leave, drops both rights of the side, keeps the key equal to
// a fresh set-up's, and takes back exactly.
struct Chess960CastlingCase {
    const char* fen;
    const char* king;
    const char* rook;
    const char* after;
};

// In the first row the king already stands on g1 and only the rook moves, to f1. In the third the
// king lands on the rook's square g1, in the fourth the rook lands on the king's square f1, and in
// the last the rook stays on d8 while the king goes to c8.
const Chess960CastlingCase kChess960Castlings[] = {
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1", "h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1", "a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1"},
    {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", "e1", "g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
    {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", "f1", "h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1", "a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
    {"3rk2r/8/8/8/8/8/8/4K3 b hd - 3 7", "e8", "d8", "2kr3r/8/8/8/8/8/8/4K3 w - - 4 8"},
};

TEST(MakeMove, Chess960CastlingPlacesKingAndRook) {
    char out[128];
    for (const auto& c : kChess960Castlings) {
        ASSERT_GE(setup_position(c.fen, true), 0) << c.fen;
        const Side s = board.side_to_move;
        // The target is the castling rook's own square, and CASTLING_MARK in the promotion slot
        // tells the move from an ordinary king move.
        const Move m = mv(c.king, c.rook, KING, s, NONE, CASTLING_MARK);
        play_and_take_back(s, m);
        make_move(s, m);
        // make_move leaves side_to_move alone, so it is switched by hand before the board is
        // checked and written out as FEN.
        board.side_to_move ^= 1;
        EXPECT_EQ(board_fault(), nullptr) << c.fen << ": " << board_fault();
        EXPECT_EQ(board.castle_ep_flags & castle_rights_of(s), 0) << c.fen;
        position_to_fen(out, sizeof out);
        EXPECT_STREQ(out, c.after) << c.fen;
        // The pieces' part of the key is a fresh set-up's (the rules' part stays the
        // game's own, from the rights it started with).
        const uint64_t pieces = board.position_key ^ board.castling.key;
        const std::string again = out;
        setup_position(again.c_str(), true);
        EXPECT_EQ(pieces, board.position_key ^ board.castling.key) << c.fen;
    }
    setup_position(INITIAL_FEN, false);
}

}  // namespace

// The guessed key is the real one for steps and captures that touch no castling right
// and make no en-passant square, the moves most of a tree is made of.
TEST(MakeMove, LikelyKeyIsExactForOrdinaryMoves) {
    struct Case {
        const char* fen;
        Move move;
    };
    // The first two moves touch neither king nor rook and so keep all four rights, and the rook on
    // a8 in the last case has no right to lose. Taking en passant is included because it uses up
    // such a square but makes none.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/5N2/8/R3K2R w KQkq - 0 1", mv("f3", "g5", KNIGHT, WHITE)},
        {"r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq - 0 1", mv("e2", "e3", PAWN, WHITE)},
        {"4k3/8/8/3n4/8/1B6/8/4K3 w - - 0 1", mv("b3", "d5", BISHOP, WHITE, KNIGHT)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", mv("e5", "d6", PAWN, WHITE, EN_PASSANT)},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", mv("e1", "d2", KING, WHITE, PAWN)},
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", mv("a8", "a2", ROOK, BLACK)},
    };
    for (const Case& c : cases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Side s = board.side_to_move;
        const LikelyKey guess = likely_key_after(s, c.move);
        make_move(s, c.move);
        EXPECT_EQ(guess.position_key, board.position_key) << c.fen;
        EXPECT_EQ(guess.castle_ep_flags, board.castle_ep_flags) << c.fen;
    }
}
