#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"

namespace {

const bool tables_ready = (init_tables(), true);

Square sq(const char* n) { return (n[0] - 'a') + 8 * (n[1] - '1'); }

TEST(Fen, InitialRecord) {
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    EXPECT_EQ(board.side_sets[WHITE], 0xffffull);
    EXPECT_EQ(board.side_sets[BLACK], 0xffffull << 48);
    EXPECT_EQ(board.piece_sets[PAWN], 0xff00ull | (0xffull << 48));
    EXPECT_EQ(board.king_square[WHITE], 4);
    EXPECT_EQ(board.king_square[BLACK], 60);
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS);
    EXPECT_EQ(board.game_counter, 0);
    EXPECT_EQ(board.material_balance, 0);
    EXPECT_EQ(board.side_to_move, WHITE);
    // The usual form of the record gives the same position.
    const uint64_t key = board.position_key;
    ASSERT_EQ(setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(board.position_key, key);
}

TEST(Fen, CountersAndHistory) {
    for (uint64_t& k : board.key_history) k = 0xabcdef;
    // The plies count from the position set up: 1 with black to move, whatever the
    // full-move number.
    EXPECT_EQ(setup_position("8/8/8/8/8/8/8/K6k b - - 37 80"), 1);
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_EQ(board.game_counter, 37 * CLOCK_UNIT + 1);
    EXPECT_EQ(board.first_move_number, 80);
    EXPECT_EQ(board.key_history[0], 0u);
    EXPECT_EQ(board.key_history[1], history_key(BLACK));  // the set-up position itself
    EXPECT_EQ(board.key_history[2], 0xabcdefu);           // later entries stay

    // Placement and side alone: no rights, no en-passant square, clock 0.
    EXPECT_EQ(setup_position("4k3/8/8/8/8/8/8/4K3 b"), 1);
    EXPECT_EQ(board.castle_ep_flags, 0);
    EXPECT_EQ(board.game_counter, 1);
    EXPECT_EQ(setup_position("4k3/8/8/8/8/8/8/4K3"), 0);  // no side field: white
    EXPECT_EQ(board.side_to_move, WHITE);
}

TEST(Fen, RightsAndEnPassant) {
    ASSERT_EQ(setup_position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), 1);
    EXPECT_EQ(board.castle_ep_flags, CASTLE_RIGHTS + 20);
    // Rights whose king or rook is not at home are dropped.
    ASSERT_GE(setup_position("r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, CASTLE_SHORT_WHITE | CASTLE_LONG_BLACK);
    // An en-passant square needs the enemy pawn just past it, on the right rank.
    ASSERT_GE(setup_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, sq("d6"));
    ASSERT_GE(setup_position("4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, 0);
    ASSERT_GE(setup_position("4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, 0);
    // ...which came from its start square, so that square is empty.
    ASSERT_GE(setup_position("4k3/3b4/8/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, 0);
    ASSERT_GE(setup_position("4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, 0);
    ASSERT_GE(setup_position("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1"), 1);
    EXPECT_EQ(board.castle_ep_flags, sq("d3"));
    ASSERT_GE(setup_position("4k3/8/8/8/3Pp3/8/3N4/4K3 b - d3 0 1"), 1);
    EXPECT_EQ(board.castle_ep_flags, 0);
    // A letter given twice is still one right.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K2R w KK - 0 1"), 0);
    EXPECT_EQ(board.castle_ep_flags, 64);
}

TEST(Fen, MaterialAndKings) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/QR2K3 w - - 0 1"), 0);
    EXPECT_EQ(board.material_balance, 1450);
    EXPECT_EQ(board.king_square[WHITE], sq("e1"));
    EXPECT_EQ(board.king_square[BLACK], sq("e8"));
}

// A record that cannot be played from safely leaves the previous position whole.
TEST(Fen, RefusedRecordsChangeNothing) {
    const char* bad[] = {
        "",
        "/",
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",  // a ninth rank
        "4k3/8/8/8/8/8/8/4K3K w - - 0 1",   // ninth square on a rank
        "4k3/8/8/8/8/8/8/4K29 w",           // bad digit
        "4k3/8/8/8/8/8/8/3.K3 w",           // bad character
        "4k3/8/8/8/8/8/8/3*K3 w",
        "4k3/8/8/8/8/8/8/8 w",                 // no white king
        "4k3/8/8/8/8/8/8/3KK3 w",              // two white kings
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",      // side not to move in check
        "8/8/8/8/8/8/3k4/4K3 w",               // kings side by side
        "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 w",  // material no game can reach
        "4k3/8/8/8/8/8/8/4K3 w - - -5 1",      // negative clock
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",       // no side to move
        "4k3/8/8/8/8/8/8/4K3 W - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 white - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 bw - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 e2e4",  // words after the last field
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 0",
        "4k2K w - - 0 1",  // a single rank
        "rnbqkbnr w - - 0 1",
        "8 w - - 0 1",
        "4k3/8/8/8/8/8/4K3 w - - 0 1",     // seven ranks
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",  // a pawn on the first rank
        "3pk3/8/8/8/8/8/8/4K3 w - - 0 1",  // a pawn on the last rank
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    ASSERT_EQ(setup_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20"), 1);
    static Position before;
    before = board;
    for (const char* record : bad) {
        EXPECT_EQ(setup_position(record), -1) << record;
        EXPECT_EQ(memcmp(&before, &board, sizeof board), 0) << record;
    }
    std::string digits(200, '1'), longtext(300, 'p');
    EXPECT_EQ(setup_position(digits.c_str()), -1);
    EXPECT_EQ(setup_position(longtext.c_str()), -1);
    EXPECT_EQ(setup_position((std::string(INITIAL_FEN) + " " + std::string(300, 'x')).c_str()), -1);
    // Blanks, tabs and line ends around the fields are no words.
    EXPECT_EQ(setup_position((std::string(INITIAL_FEN) + " \t\r\n").c_str()), 0);
}

// The full-move number is only a count: every record takes it, the game's plies start
// from the position set up, and the number written back goes on from the record's.
TEST(Fen, AnyFullMoveNumberIsACount) {
    const struct {
        const char* record;
        int ply;
        const char* after_e2e3_or_e8e7;  // the record after one move of the side to move
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 992", 0, "4k3/8/8/8/8/4P3/8/4K3 b - - 0 992"},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 7 992", 1, "8/4k3/8/8/8/8/4P3/4K3 w - - 8 993"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 993", 0, "4k3/8/8/8/8/4P3/8/4K3 b - - 0 993"},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 5000", 1, "8/4k3/8/8/8/8/4P3/4K3 w - - 1 5001"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 0", 0, "4k3/8/8/8/8/4P3/8/4K3 b - - 0 1"},
        // Beyond any game: held at a billion.
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 99999999999999999999", 1,
         "8/4k3/8/8/8/8/4P3/4K3 w - - 1 1000000001"},
    };
    char out[128];
    for (const auto& c : cases) {
        ASSERT_EQ(setup_position(c.record), c.ply) << c.record;
        const Side s = board.side_to_move;
        const Move m = s == WHITE ? move_base(sq("e2"), PAWN, WHITE) | (sq("e3") << 6)
                                  : move_base(sq("e8"), KING, BLACK) | (sq("e7") << 6);
        make_move(s, m);
        board.side_to_move ^= 1;
        position_to_fen(out, sizeof out);
        EXPECT_STREQ(out, c.after_e2e3_or_e8e7) << c.record;
    }
}

TEST(Fen, SetupKeyEqualsKeyReachedByMoves) {
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    make_move(WHITE, move_base(sq("g1"), KNIGHT, WHITE) | (sq("f3") << 6));
    make_move(BLACK, move_base(sq("e7"), PAWN, BLACK) | (sq("e5") << 6));
    const uint64_t played = board.position_key;
    const int balance = board.material_balance;
    ASSERT_GE(setup_position("rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq e6 0 2"), 0);
    EXPECT_EQ(board.position_key, played);
    EXPECT_EQ(board.material_balance, balance);
}

TEST(Fen, WritesTheRecordBack) {
    const char* records[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "8/8/8/8/8/8/8/K6k b - - 37 80",
    };
    char out[128];
    for (const char* r : records) {
        ASSERT_GE(setup_position(r), 0) << r;
        position_to_fen(out, sizeof out);
        EXPECT_STREQ(out, r);
    }
}

// Chess960 records in both castling forms: what each reads as, and how the board writes
// itself back in X-FEN (K and Q for the outermost rooks, a file for an inner one) and in
// Shredder's form (the files always).
struct Chess960Record {
    const char* fen;
    const char* xfen;
    const char* shredder;
};

const Chess960Record kChess960Records[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"},
    // Rights on one side only, and the king between its rooks on b and c.
    {"1rk4r/8/8/8/8/8/8/4K3 b q - 0 1", "1rk4r/8/8/8/8/8/8/4K3 b q - 0 1",
     "1rk4r/8/8/8/8/8/8/4K3 b b - 0 1"},
    // A second rook beyond the castling one: X-FEN names the inner rook by its file.
    {"4k3/8/8/8/8/8/8/R2RK2R w HD - 0 1", "4k3/8/8/8/8/8/8/R2RK2R w KD - 0 1",
     "4k3/8/8/8/8/8/8/R2RK2R w HD - 0 1"},
    {"r2rk1rr/8/8/8/8/8/8/4K3 b dg - 0 1", "r2rk1rr/8/8/8/8/8/8/4K3 b gd - 0 1",
     "r2rk1rr/8/8/8/8/8/8/4K3 b gd - 0 1"},
    // Letters naming no rook of that side are dropped.
    {"4k3/8/8/8/8/8/8/R3K3 w KQkqB - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
     "4k3/8/8/8/8/8/8/R3K3 w A - 0 1"},
};

TEST(Fen, Chess960CastlingFieldsRoundTrip) {
    char out[128];
    for (const auto& r : kChess960Records) {
        ASSERT_GE(setup_position(r.fen, true), 0) << r.fen;
        const uint64_t key = board.position_key;
        position_to_fen(out, sizeof out, FEN_CASTLING_XFEN);
        EXPECT_STREQ(out, r.xfen);
        position_to_fen(out, sizeof out, FEN_CASTLING_SHREDDER);
        EXPECT_STREQ(out, r.shredder);
        // Each form reads back as the same position.
        for (const char* again : {r.xfen, r.shredder}) {
            ASSERT_GE(setup_position(again, true), 0) << again;
            EXPECT_EQ(board.position_key, key) << again;
            position_to_fen(out, sizeof out, FEN_CASTLING_SHREDDER);
            EXPECT_STREQ(out, r.shredder) << again;
        }
    }
    setup_position(INITIAL_FEN, false);
}

// The key tells apart rights of different rooks on the same placement, and a Chess960
// position with rights from the same standard one (whose castling is written otherwise);
// standard chess keeps its keys.
TEST(Fen, Chess960KeysKnowTheRooksFiles) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R2RK2R w KQ - 0 1", false), 0);
    const uint64_t standard = history_key(WHITE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R2RK2R w HA - 0 1", true), 0);
    const uint64_t corners = history_key(WHITE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R2RK2R w HD - 0 1", true), 0);
    const uint64_t inner = history_key(WHITE);
    EXPECT_NE(standard, corners);
    EXPECT_NE(corners, inner);
    EXPECT_NE(standard, inner);
    // Without rights there is nothing to tell apart.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R2RK2R w - - 0 1", true), 0);
    const uint64_t none960 = history_key(WHITE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R2RK2R w - - 0 1", false), 0);
    EXPECT_EQ(history_key(WHITE), none960);
}

}  // namespace
