#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "book/book.h"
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

// Plays the knight out and back and the king beside it until the game reaches `ply`.
void shuffle_to_ply(int ply) {
    const char* const cycle[4] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    std::string printed;
    for (int i = game_ply(board.game_counter); i < ply; i++)
        ASSERT_GE(commit_text(cycle[i % 4], &printed), 0) << "ply " << i;
}

TEST(CommitMove, RefusesMovesAtTheLastPly) {
    // Whatever its full-move number, a set-up position starts the count of plies.
    load("4k3/8/8/8/8/8/8/4K1N1 w - - 0 992");
    ASSERT_EQ(game_ply(board.game_counter), 0);
    shuffle_to_ply(GAME_PLY_LIMIT);
    ASSERT_EQ(game_ply(board.game_counter), GAME_PLY_LIMIT);
    ASSERT_EQ(board.side_to_move, BLACK);
    Position before = board;
    Move m = legal_move("d8d7");
    ASSERT_NE(m, NO_MOVE);
    EXPECT_EQ(commit_move(m), -1);
    EXPECT_EQ(board.game_counter, before.game_counter);
    EXPECT_EQ(board.side_to_move, before.side_to_move);
    EXPECT_EQ(board.position_key, before.position_key);
}

// Runs a test in its own empty directory, where the book is read from.
class GameWithBook : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvane-game-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path home_, dir_;
};

void write_book(const std::string& text) {
    std::ofstream out(BOOK_FILE, std::ios::binary);
    out << text;
}

TEST_F(GameWithBook, StartingANewGameLoadsTheBook) {
    write_book("[White \"Quorvane\"]\n1.e4 *\n");
    ASSERT_GE(set_up_game("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    EXPECT_EQ(book_active, 0);
    start_new_game();
    EXPECT_EQ(book_active, 1);
    EXPECT_EQ(game_ply(board.game_counter), 0);
    EXPECT_EQ(take_back(1), -1);  // a fresh record holds no move
}

TEST_F(GameWithBook, SettingUpAGameSwitchesTheBookOff) {
    write_book("[White \"Quorvane\"]\n1.e4 *\n");
    load_book();
    ASSERT_EQ(book_active, 1);
    // The board alone leaves the book as it is; a refused game does too.
    ASSERT_EQ(setup_position(INITIAL_FEN), 0);
    EXPECT_EQ(book_active, 1);
    EXPECT_EQ(set_up_game("4k3/8/8/8/8/8/4K3 w - - 0 1"), -1);
    EXPECT_EQ(book_active, 1);
    EXPECT_EQ(set_up_game(INITIAL_FEN), 0);
    EXPECT_EQ(book_active, 0);
}

}  // namespace
