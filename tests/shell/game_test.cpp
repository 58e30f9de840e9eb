#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "search/control.h"
#include "shell/game.h"

namespace {

const bool tables_ready = (init_tables(), true);

void load(const char* fen) { ASSERT_GE(setup_position(fen), 0) << fen; }

// The legal move of the side to move with this coordinate text ("e2e4", "e7e8q").
Move legal_move(const std::string& text) {
    Side s = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[s], s), s);
    Square from = (text[0] - 'a') + 8 * (text[1] - '1');
    Square to = (text[2] - 'a') + 8 * (text[3] - '1');
    PieceKind promotion = NONE;
    if (text.size() > 4) promotion = strchr("*pnk.brq", text[4]) - "*pnk.brq";
    for (int i = 0; i < ply_move_count[0]; i++) {
        Move m = ply_moves[0][i];
        if (move_from(m) == from && move_to(m) == to && move_promotion(m) == promotion) return m;
    }
    return NO_MOVE;
}

// Commits the move and returns its code; the result line, if any, goes to *printed.
int commit_text(const std::string& text, std::string* printed) {
    Move m = legal_move(text);
    EXPECT_NE(m, NO_MOVE) << "no legal move " << text;
    testing::internal::CaptureStdout();
    int code = m ? commit_move(m) : -9;
    fflush(stdout);
    *printed = testing::internal::GetCapturedStdout();
    return code;
}

struct GameCase {
    const char* name;
    const char* fen;
    const char* moves;  // every move but the last must leave the game going on, silently
    int code;
    const char* line;
};

const GameCase kGameCases[] = {
    {"third occurrence of the position after 1.e4 e5", INITIAL_FEN,
     "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", DRAW_REPETITION,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"second occurrence is no draw", INITIAL_FEN, "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8", GAME_ON, ""},
    // After e2e4 the pawn on d4 may take on e3: that position is a different one.
    {"usable en-passant square makes the first position differ",
     "4k1n1/8/8/8/3p4/8/4P3/4K1N1 w - - 0 1", "e2e4 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8 f3g1",
     GAME_ON, ""},
    {"en-passant square nobody can use is ignored", "4k1n1/8/8/8/2p5/8/4P3/4K1N1 w - - 0 1",
     "e2e4 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8 f3g1", DRAW_REPETITION,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"mate on the hundredth reversible ply stands", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8",
     BLACK_MATED, "1-0 {White mates}\n"},
    {"hundredth reversible ply without mate draws", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a2",
     DRAW_FIFTY_MOVES, "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    {"check on the hundredth reversible ply draws", "7k/8/5K2/8/8/8/8/R7 w - - 99 80", "a1a8",
     DRAW_FIFTY_MOVES, "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    {"stalemate on the hundredth reversible ply is the fifty-move draw",
     "7k/8/6K1/8/8/8/8/5Q2 w - - 99 80", "f1f7", DRAW_FIFTY_MOVES,
     "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    {"white mates", "7k/8/6K1/8/8/8/8/R7 w - - 98 80", "a1a8", BLACK_MATED, "1-0 {White mates}\n"},
    {"black mates", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", WHITE_MATED,
     "0-1 {Black mates}\n"},
    {"stalemate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", STALEMATE, "1/2-1/2 {Stalemate}\n"},
    // Bishop against knight still has mates (the knight can shut its own king in), so
    // the interface would reject the claim; bishop against bishop of one colour has none.
    {"capture leaves bishop against knight", "4k2n/8/8/8/8/2p5/8/B3K3 w - - 0 1", "a1c3", GAME_ON,
     ""},
    {"capture leaves bishops of one colour", "4k3/8/7b/8/8/2n5/8/B3K3 w - - 0 1", "a1c3",
     DRAW_MATERIAL, "1/2-1/2 {Insufficient material}\n"},
    {"capture leaves bare kings", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", DRAW_MATERIAL,
     "1/2-1/2 {Insufficient material}\n"},
    {"two bishops can mate", "4k3/8/8/8/8/8/2p5/BB2K3 w - - 0 1", "b1c2", GAME_ON, ""},
    {"knight alone, clock still short", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 20", "g1f3", DRAW_MATERIAL,
     "1/2-1/2 {Insufficient material}\n"},
    {"knight alone, clock past 3: no material test", "4k3/8/8/8/8/8/8/4K1N1 w - - 10 20",
     "g1f3 e8d7 f3g1 d7e8", GAME_ON, ""},
};

TEST(CommitMove, EndsTheGameByEachRule) {
    for (const GameCase& c : kGameCases) {
        load(c.fen);
        std::istringstream moves(c.moves);
        std::string text, printed;
        std::string last;
        int code = -9;
        while (moves >> text) {
            if (!last.empty()) {
                ASSERT_EQ(code, GAME_ON) << c.name << ": ended early at " << last;
                ASSERT_EQ(printed, "") << c.name << ": " << last;
            }
            code = commit_text(text, &printed);
            last = text;
        }
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(printed, c.line) << c.name;
    }
}

TEST(CommitMove, TakesTheParsedMoveWithItsGameCode) {
    // Fool's mate: the parser only finds the move; committing it ends the game.
    load("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
    char buffer[] = "Qh4#";
    Move m;
    ASSERT_EQ(move_from_text(buffer, BLACK, &m), 0);
    EXPECT_EQ(board.side_to_move, BLACK);
    testing::internal::CaptureStdout();
    int result = commit_move(m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0-1 {Black mates}\n");
    EXPECT_EQ(result, BLACK_MATED - 1);
}

TEST(CommitMove, RecordsThePositionAndAgesTheSearchTables) {
    load(INITIAL_FEN);
    for (int i = 0; i < MAX_PLY; i++) ordering.killer_move[i] = 1000 + i;
    for (int& h : ordering.history_count) h = 7;
    std::string printed;
    ASSERT_EQ(commit_text("e2e4", &printed), GAME_ON);
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_EQ(game_ply(board.game_counter), 1);
    EXPECT_EQ(board.key_history[1], history_key(BLACK));
    for (int i = 0; i + 1 < MAX_PLY; i++)
        ASSERT_EQ(ordering.killer_move[i], 1001 + i) << "killer at ply " << i;
    // The last entry keeps its value.
    EXPECT_EQ(ordering.killer_move[MAX_PLY - 1], 1000 + MAX_PLY - 1);
    for (int h : ordering.history_count) ASSERT_EQ(h, 0);
    // Ply 0 is left holding the legal moves of the side now to move.
    EXPECT_EQ(ply_move_count[0], 20);
}

TEST(CommitMove, RefusesMovesAtTheLastPly) {
    // 992 full moves with black to move is ply 1983.
    load("4k3/8/8/8/8/8/8/4K1N1 b - - 0 992");
    ASSERT_EQ(game_ply(board.game_counter), GAME_PLY_LIMIT);
    Position before = board;
    Move m = legal_move("e8d7");
    ASSERT_NE(m, NO_MOVE);
    EXPECT_EQ(commit_move(m), -1);
    EXPECT_EQ(board.game_counter, before.game_counter);
    EXPECT_EQ(board.side_to_move, before.side_to_move);
    EXPECT_EQ(board.position_key, before.position_key);

    // One ply earlier the move is still played, and reaches the last ply.
    load("4k3/8/8/8/8/8/8/4K1N1 w - - 10 992");
    std::string printed;
    EXPECT_EQ(commit_text("g1f3", &printed), GAME_ON);
    EXPECT_EQ(game_ply(board.game_counter), GAME_PLY_LIMIT);
    EXPECT_EQ(fifty_clock(board.game_counter), 11);
}

struct ScanCase {
    const char* name;
    int ply, clock, count;
    int matches[4];  // plies whose entry holds the key, -1 ends
    int code;
};

const ScanCase kScanCases[] = {
    {"two earlier occurrences", 10, 8, 2, {6, 2, -1}, DRAW_REPETITION},
    {"one is not enough", 10, 8, 2, {6, -1}, GAME_ON},
    {"clock 3: only the material test", 10, 3, 1, {8, -1}, GAME_ON},
    {"clock 4 reaches ply - 4", 10, 4, 2, {8, 6, -1}, DRAW_REPETITION},
    {"entries beyond the clock do not count", 10, 4, 2, {8, 4, -1}, GAME_ON},
    {"the previous ply is never compared", 10, 8, 1, {9, -1}, GAME_ON},
    {"clock longer than the game stops at entry 0", 4, 50, 2, {2, 0, -1}, DRAW_REPETITION},
    {"nothing below entry 0", 4, 50, 3, {3, 2, 0, -1}, GAME_ON},
    {"clock 99", 100, 99, 2, {-1}, GAME_ON},
    {"clock 100", 100, 100, 2, {-1}, DRAW_FIFTY_MOVES},
};

TEST(DrawState, ScansTheReversiblePlies) {
    const uint64_t key = 0x0123456789abcdefull;
    for (const ScanCase& c : kScanCases) {
        load("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");  // mating material: no material draw
        for (int p = 0; p <= c.ply; p++) board.key_history[p] = 0xfeed0000u + p;
        for (int i = 0; c.matches[i] >= 0; i++) board.key_history[c.matches[i]] = key;
        board.game_counter = c.clock * CLOCK_UNIT + c.ply;
        EXPECT_EQ(draw_state(key, c.count), c.code) << c.name;
    }
}

struct MaterialCase {
    const char* fen;
    int code;
};

const MaterialCase kMaterialCases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", DRAW_MATERIAL},     // bare kings
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", DRAW_MATERIAL},   // one bishop
    {"4kn2/8/8/8/8/8/8/4K3 w - - 3 1", DRAW_MATERIAL},    // one knight, clock 3
    {"4kn2/8/8/8/8/8/8/4K3 w - - 4 1", GAME_ON},          // clock 4: not tested
    {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", GAME_ON},        // bishop against knight can mate
    {"4k1n1/8/8/8/8/8/8/1N2K3 w - - 0 1", GAME_ON},       // knight against knight too
    {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", GAME_ON},       // bishops on unlike colours
    {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", DRAW_MATERIAL},  // bishops on one colour
    {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", GAME_ON},        // two minor pieces
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", GAME_ON},         // a pawn
    {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", GAME_ON},          // a rook
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", GAME_ON},          // a queen
};

TEST(DrawState, InsufficientMaterial) {
    for (const MaterialCase& c : kMaterialCases) {
        load(c.fen);
        EXPECT_EQ(draw_state(0, 2), c.code) << c.fen;
    }
}

}  // namespace
