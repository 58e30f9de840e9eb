/*
 * Writes small PGN books into a temporary directory, loads them with load_book and checks the
 * rows, the game counts of each side and the end status it leaves in globals. Loading has to leave
 * the shared board at the initial position, since some tests then play from it. There play_move
 * makes the move, prune_book drops the rows that no longer fit, and choose_book_move draws from
 * the rest. Rows, counts, board, file name and reporting hook outlive a test, so a test that
 * changes the name or the hook puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "board/fen.h"
#include "board/tables.h"
#include "book/book.h"
#include "movegen/notation.h"
#include "game/record.h"

namespace fs = std::filesystem;

namespace {

const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

// Runs each test in its own empty directory, since the book is read from the working
// directory.
class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        // The name joins the run's seed and the test's name, so the tests of one run do not share
        // a directory. One left under the same name by an earlier run is removed first, or an old
        // book could be read.
        dir_ =
            fs::temp_directory_path() /
            ("quorvane-book-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    fs::path home_, dir_;
};

void write_book(const std::string& text) {
    std::ofstream out(BOOK_FILE, std::ios::binary);
    out << text;
}

// The moves of book row g as coordinate text, up to its first empty slot.
std::vector<std::string> row_moves(int g) {
    std::vector<std::string> moves;
    // A full row has no NO_MOVE after its last ply, so the bound is tested first to keep the read
    // inside the row.
    for (int p = 0; p < BOOK_PLIES && book_moves[g][p] != NO_MOVE; p++) {
        char text[8];
        move_to_text(book_moves[g][p], text);
        moves.push_back(text);
    }
    return moves;
}

// book_game_count must always equal the rows of each side, a row of both sides counting
// for each.
void expect_counts_consistent(const char* name) {
    int rows[2] = {0, 0};
    for (int g = 0; g < BOOK_GAMES; g++) {
        const int side = book_game_side[g];
        ASSERT_TRUE(side >= 0 && side <= BOOK_ROW_BOTH) << name << " row " << g;
        if (side == BOOK_ROW_UNUSED) continue;
        // BOOK_ROW_BOTH is neither side, so such a row passes both tests and adds one to each
        // count.
        if (side != BLACK) rows[WHITE]++;
        if (side != WHITE) rows[BLACK]++;
    }
    EXPECT_EQ(book_game_count[WHITE], rows[WHITE]) << name;
    EXPECT_EQ(book_game_count[BLACK], rows[BLACK]) << name;
}

// These are 33 plies, sixteen full moves and 17.Qxb7. A row holds 32, so the last one must not be
// stored.
const char* const kSixteenMoves =
    "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.c3 Nf6 5.d3 d6 6.O-O O-O 7.h3 h6 8.Re1 a6 "
    "9.a4 Ba7 10.Nbd2 Re8 11.Nf1 Be6 12.Bxe6 Rxe6 13.Ng3 d5 14.exd5 Nxd5 15.Nf5 Qf6 "
    "16.Qb3 Rd8 17.Qxb7 *\n";

struct LoadCase {
    const char* name;
    std::string pgn;
    int white_games, black_games;
    std::vector<std::string> first_row;  // moves of row 0
};

// Where no tag names the engine, row 0 is still expected to show the moves while both counts are
// 0, so book_game_side, and not the moves, tells whether a row is in use. A move that cannot be
// read or played keeps what came before it: 1.e4 e5 2.Zz9 leaves two plies and a game that counts.
// If the first move fails, there is no game to count.
const std::vector<LoadCase> kLoadCases = {
    {"white game",
     "[White \"Quorvane 5\"]\n[Black \"Someone\"]\n1.e4 e5 2.Nf3 *\n",
     1,
     0,
     {"e2e4", "e7e5", "g1f3"}},
    {"black game",
     "[White \"Someone\"]\n[Black \"Quorvane 5\"]\n1.e4 e5 2.Nf3 *\n",
     0,
     1,
     {"e2e4", "e7e5", "g1f3"}},
    {"no engine tag",
     "[White \"Someone\"]\n[Black \"Other\"]\n1.e4 e5 2.Nf3 *\n",
     0,
     0,
     {"e2e4", "e7e5", "g1f3"}},
    {"any tag name counts as white", "[Site \"QuorvaneLab\"]\n1.d4 *\n", 1, 0, {"d2d4"}},
    {"the last naming tag decides",
     "[White \"Quorvane\"]\n[Black \"Quorvane\"]\n1.e4 *\n",
     0,
     1,
     {"e2e4"}},
    {"line ends after white's move",
     "[White \"Quorvane\"]\n1.e4 e5 2.Nf3 *\n",
     1,
     0,
     {"e2e4", "e7e5", "g1f3"}},
    {"SAN with castling and captures",
     std::string("[White \"Quorvane\"]\n") + kSixteenMoves,
     1,
     0,
     {}},  // checked separately: 32 plies
    {"broken move ends the line",
     "[White \"Quorvane\"]\n1.e4 e5 2.Zz9 Nc6 3.Bc4 *\n",
     1,
     0,
     {"e2e4", "e7e5"}},
    {"illegal move ends the line",
     "[White \"Quorvane\"]\n1.e4 e5 2.e5 Nc6 *\n",
     1,
     0,
     {"e2e4", "e7e5"}},
    {"first move broken: unusable", "[White \"Quorvane\"]\n1.e9 e5 *\n", 0, 0, {}},
    {"a blank after the move number", "[White \"Quorvane\"]\n1. e4 e5 *\n", 1, 0, {"e2e4", "e7e5"}},
    {"tag without a move line at the end", "[White \"Quorvane\"]\n", 0, 0, {}},
    {"missing final star", "[Black \"Quorvane\"]\n1.e4 e5", 0, 1, {"e2e4", "e7e5"}},
    {"windows line ends", "[White \"Quorvane\"]\r\n1.e4 e5 *\r\n", 1, 0, {"e2e4", "e7e5"}},
};

TEST_F(BookTest, LoadsTheGamesNamingTheEngine) {
    for (const auto& c : kLoadCases) {
        // The cases load one after another in the same process, so each load has to replace the
        // rows and counts of the one before.
        write_book(c.pgn);
        testing::internal::CaptureStdout();
        load_book();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(book_game_count[WHITE], c.white_games) << c.name;
        EXPECT_EQ(book_game_count[BLACK], c.black_games) << c.name;
        EXPECT_EQ(book_active, c.white_games + c.black_games > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(board.side_to_move, WHITE) << c.name;
        EXPECT_EQ(game_ply(board.game_counter), 0) << c.name;
        // An empty list means that the row is not compared, not that it must be empty.
        if (!c.first_row.empty()) {
            EXPECT_EQ(row_moves(0), c.first_row) << c.name;
        }
        expect_counts_consistent(c.name);
    }
}

TEST_F(BookTest, SixteenMovesFillTheRow) {
    write_book(std::string("[White \"Quorvane\"]\n") + kSixteenMoves);
    load_book();
    std::vector<std::string> moves = row_moves(0);
    ASSERT_EQ(moves.size(), 32u);
    EXPECT_EQ(moves[10], "e1g1");  // 6.O-O
    EXPECT_EQ(moves[11], "e8g8");
    EXPECT_EQ(moves[31], "a8d8");  // 16...Rd8, the 32nd ply; 17.Qxb7 lies beyond the row
}

// What the load handed to report_book_word, one "word illegal" entry per call.
std::vector<std::string> reported_words;
// illegal is true for a word that reads as a move but cannot be played there, such as e5 after
// 1.e4 e5, and false for one that cannot be read as a move, such as Zz9.
void keep_book_word(const char* word, bool illegal) {
    reported_words.push_back(std::string(word) + (illegal ? " illegal" : ""));
}

// Plays a move in the game as the opponent's text would.
void play(const char* text) {
    char buf[16];
    snprintf(buf, sizeof buf, "%s", text);
    Move m;
    // The text is read against the current board, so moves have to come in game order. Callers
    // pass short forms such as Nf3 as well as coordinate text such as e2e4.
    ASSERT_EQ(move_from_text(buf, board.side_to_move, &m), 0) << text;
    ASSERT_GE(play_move(m), 0) << text;
    if (book_active) prune_book(m);
}

TEST_F(BookTest, MovesThatDoNotReplayAreHandedToTheFrontEnd) {
    struct Case {
        const char* name;
        std::string pgn;
        std::vector<std::string> words;
        int cut;
    };
    // Only the word that breaks the line is reported: Nc6 after Zz9 is not, since the game is cut
    // there. In the third case two games are cut although no tag names the engine, and each byte
    // beyond ASCII becomes one question mark.
    const Case cases[] = {
        {"no move", "[White \"Quorvane\"]\n1.e4 e5 2.Zz9 Nc6 *\n", {"Zz9"}, 1},
        {"a move not legal here", "[White \"Quorvane\"]\n1.e4 e5 2.e5 *\n", {"e5 illegal"}, 1},
        {"bytes beyond ASCII shown as ?",
         "[White \"Q\"]\n1.e4 \xff\xfe *\n1.\xe9 *\n",
         {"??", "?"},
         2},
        {"a clean book", "[White \"Quorvane\"]\n1.e4 e5 *\n", {}, 0},
        {"the export form", "[White \"Quorvane\"]\n\n1. e4 e5 2. Zz9 Nc6 1-0\n", {"Zz9"}, 1},
        {"a result after white's move is no move", "[White \"Quorvane\"]\n1.e4 1-0\n", {}, 0},
    };
    report_book_word = keep_book_word;
    for (const auto& c : cases) {
        write_book(c.pgn);
        reported_words.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        load_book();
        // The book itself never prints: what to say, and where, is the front end's.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(reported_words, c.words) << c.name;
        EXPECT_EQ(book_games_cut, c.cut) << c.name;
    }
    // The hook is a global, so it is cleared here; otherwise later loads would go on adding to
    // reported_words.
    report_book_word = nullptr;
}

// The standard export form, and what other programs write, next to the book's own form:
// each file holds one game naming the engine as white, whose row must hold these moves.
struct FormCase {
    const char* name;
    std::string movetext;
    std::vector<std::string> row;
};

const std::vector<std::string> kOpening = {"e2e4", "e7e5", "g1f3", "b8c6"};

// A word that straddles the end of a read: "Nf3" begins on the read's last byte.
std::string word_across_reads() {
    std::string text = "1. e4 e5";
    text += std::string(BOOK_LINE_SIZE - 3 - text.size(), ' ');
    return text + "2. Nf3 Nc6 *\n";
}

// The parts to be skipped hold moves and results that would change the row if they were read: the
// brace comment contains 1-0 and an open parenthesis, the line after % contains 2. d4 exd4, and
// one variation sits inside another. The long game has 35 plies, of which the row keeps the first
// 32, up to 16...Rd8.
const std::vector<FormCase> kFormCases = {
    {"the book's own form", "1.e4 e5 2.Nf3 Nc6 *\n", kOpening},
    {"numbers with a blank", "1. e4 e5 2. Nf3 Nc6 *\n", kOpening},
    {"black's move number", "1. e4 1... e5 2. Nf3 2...Nc6 *\n", kOpening},
    {"comments", "1. e4 {the king's pawn} e5 2. Nf3 {over\n[two lines] 1-0 (} Nc6 *\n", kOpening},
    {"a comment to the line end", "1. e4 e5 ; 2. d4 1-0\n2. Nf3 Nc6 *\n", kOpening},
    {"variations", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) 2. Nf3 Nc6 *\n", kOpening},
    {"NAGs and suffixes", "1. e4! $1 e5?! $6 2. Nf3!! $14 Nc6 ?? *\n", kOpening},
    {"white wins", "1. e4 e5 2. Nf3 Nc6 1-0\n", kOpening},
    {"black wins", "1. e4 e5 2. Nf3 Nc6 0-1\n", kOpening},
    {"a draw", "1. e4 e5 2. Nf3 Nc6 1/2-1/2\n", kOpening},
    {"no result at the end of the file", "1. e4 e5\n2. Nf3 Nc6", kOpening},
    {"an escape line", "1. e4 e5\n% 2. d4 exd4\n2. Nf3 Nc6 *\n", kOpening},
    {"a word across two reads", word_across_reads(), kOpening},
    {"moves after the result belong to no game", "1. e4 e5 1-0 2. Nf3 Nc6\n", {"e2e4", "e7e5"}},
    {"wrapped at 80 columns, longer than a row",
     "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d3 d6 6. O-O O-O 7. h3 h6 8. Re1 a6\n"
     "9. a4 Ba7 10. Nbd2 Re8 11. Nf1 Be6 12. Bxe6 Rxe6 13. Ng3 d5 14. exd5 Nxd5 15. Nf5\n"
     "Qf6 16. Qb3 Rd8 17. Qxb7 Nf4 18. Qxa6 1-0\n",
     {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "c2c3", "g8f6", "d2d3", "d7d6", "e1g1",
      "e8g8", "h2h3", "h7h6", "f1e1", "a7a6", "a2a4", "c5a7", "b1d2", "f8e8", "d2f1", "c8e6",
      "c4e6", "e8e6", "f1g3", "d6d5", "e4d5", "f6d5", "g3f5", "d8f6", "d1b3", "a8d8"}},
};

TEST_F(BookTest, ReadsTheStandardExportForm) {
    for (const auto& c : kFormCases) {
        // The tags as an export writes them, a blank line, the movetext, a blank line;
        // then a second game, which only counts when the first ended where it should.
        write_book("[Event \"?\"]\n[White \"Quorvane\"]\n[Black \"Someone\"]\n\n" + c.movetext +
                   "\n\n[Black \"Quorvane\"]\n\n1. d4 d5 *\n");
        reported_words.clear();
        report_book_word = keep_book_word;
        load_book();
        report_book_word = nullptr;
        EXPECT_EQ(row_moves(0), c.row) << c.name;
        EXPECT_EQ(book_game_count[WHITE], 1) << c.name;
        EXPECT_EQ(book_game_count[BLACK], 1) << c.name;
        // The black game is looked up by its side, so the test does not depend on which row
        // load_book gave it.
        int black_row = 0;
        while (black_row < BOOK_GAMES && book_game_side[black_row] != BLACK) black_row++;
        ASSERT_LT(black_row, BOOK_GAMES) << c.name;
        EXPECT_EQ(row_moves(black_row), (std::vector<std::string>{"d2d4", "d7d5"})) << c.name;
        EXPECT_EQ(reported_words, std::vector<std::string>{}) << c.name;
        EXPECT_EQ(book_games_cut, 0) << c.name;
        expect_counts_consistent(c.name);
    }
}

// The default book holds the engine's games, named by a tag; a file the user names holds
// the user's choice of games, and every one of them is read.
TEST_F(BookTest, AFileTheUserNamesGivesEveryGame) {
    // By default only the first two games count, one for White and one for Black. Under a name the
    // user gives, the game between Someone and Other and the one without tags also load, as rows
    // of both sides, which makes 1 + 2 = 3 for each side. The game with a FEN tag adds nothing in
    // either case.
    const std::string pgn =
        "[White \"Quorvane\"]\n1. e4 e5 *\n"
        "[Black \"Quorvane\"]\n1. d4 d5 *\n"
        "[White \"Someone\"]\n[Black \"Other\"]\n\n1. c4 c5 2. Nc3 1/2-1/2\n"
        "\n1. Nf3 *\n"
        // From a set-up position: its moves are no line from the initial one, even where
        // they would replay there.
        "[White \"Someone\"]\n[SetUp \"1\"]\n"
        "[FEN \"rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2\"]\n\n"
        "2. e4 e5 *\n";
    struct Case {
        const char* file;
        int white, black;
    };
    const Case cases[] = {{BOOK_FILE, 1, 1}, {"games.pgn", 3, 3}, {"./quorvanebook.pgn", 3, 3}};
    for (const auto& c : cases) {
        {
            std::ofstream out(c.file, std::ios::binary);
            out << pgn;
        }
        snprintf(book_file_name, sizeof book_file_name, "%s", c.file);
        load_book();
        EXPECT_EQ(book_game_count[WHITE], c.white) << c.file;
        EXPECT_EQ(book_game_count[BLACK], c.black) << c.file;
        expect_counts_consistent(c.file);
    }
    // A game of both sides follows the game as either side plays it.
    play("c4");
    EXPECT_EQ(book_game_count[WHITE], 1);
    EXPECT_EQ(book_game_count[BLACK], 1);
    char text[8];
    move_to_text(choose_book_move(), text);
    EXPECT_STREQ(text, "c7c5");
    play("c5");
    move_to_text(choose_book_move(), text);
    EXPECT_STREQ(text, "b1c3");
    play("Nc3");
    // 2.Nc3 is the game's last move, so its one row goes and both counts drop to 0 together.
    EXPECT_EQ(book_game_count[WHITE] + book_game_count[BLACK], 0);
    expect_counts_consistent("after 2.Nc3");
    snprintf(book_file_name, sizeof book_file_name, "%s", BOOK_FILE);
}

// The shipped book reads exactly as the reader of the book's own form read it: the same
// games, sides and moves, whose digest is pinned here.
TEST_F(BookTest, TheShippedBookReadsAsBefore) {
    fs::copy_file(home_ / ".." / "data" / BOOK_FILE, BOOK_FILE);
    load_book();
    EXPECT_EQ(book_game_count[WHITE], 13);
    EXPECT_EQ(book_game_count[BLACK], 14);
    EXPECT_EQ(book_games_cut, 0);
    uint64_t digest = 14695981039346656037ull;
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (book_game_side[g] == BOOK_ROW_UNUSED) continue;
        std::string row = std::to_string(book_game_side[g]);
        for (const std::string& m : row_moves(g)) row += " " + m;
        // Each byte is mixed in by an exclusive or and a multiplication, so order counts as well
        // as content. The cast keeps a byte above 127 from being widened as a negative number, and
        // the newline marks where a row ends.
        for (char ch : row + "\n") digest = (digest ^ (unsigned char)ch) * 1099511628211ull;
    }
    EXPECT_EQ(digest, 3108433058980479307ull);
}

TEST_F(BookTest, OnlyARegularFileIsRead) {
    ASSERT_EQ(mkfifo("fifo.pgn", 0600), 0);  // no writer: opening it would wait for one
    fs::create_directory("folder.pgn");
    const char* refused[] = {"/dev/zero", "/dev/null", "fifo.pgn", "folder.pgn"};
    for (const char* path : refused) {
        snprintf(book_file_name, sizeof book_file_name, "%s", path);
        load_book();
        EXPECT_EQ(book_end, BOOK_NOT_REGULAR) << path;
        EXPECT_STREQ(book_end_path, path);
        EXPECT_STREQ(book_end_text(), "not a regular file");
        EXPECT_EQ(book_active, 0) << path;
    }
    snprintf(book_file_name, sizeof book_file_name, "%s", "missing.pgn");
    load_book();
    EXPECT_EQ(book_end, BOOK_READ_WHOLE);  // a missing book is no trouble
    EXPECT_EQ(book_end_text(), nullptr);
    snprintf(book_file_name, sizeof book_file_name, "%s", BOOK_FILE);
}

TEST_F(BookTest, ReadingStopsAtBinaryContentOrTheByteBound) {
    const std::string game = "[White \"Quorvane\"]\n1.e4 *\n";
    const std::string black = "[Black \"Quorvane\"]\n1.d4 d5 *\n";
    // One filler line is 203 bytes long and is a comment in braces, so it adds length without
    // moves. huge grows to at least BOOK_BYTES - 1, which leaves room for no more than the first
    // bracket of the black game inside the bound.
    std::string filler = "{" + std::string(200, 'c') + "}\n";
    std::string huge = game;
    while ((long)huge.size() < BOOK_BYTES - 1) huge += filler;
    struct Case {
        const char* name;
        std::string pgn;
        BookEnd end;
        int white, black;
    };
    // The NUL needs the explicit length 1, as the literal alone would end at it. \x01 is split
    // from d5 because d and 5 are hexadecimal digits and would become part of the escape. A
    // control byte stops the reading at once: neither the game it stands in nor the good one after
    // it counts, while the earlier white game stays.
    const Case cases[] = {
        {"NUL after a game", game + std::string("\0", 1) + black, BOOK_BINARY, 1, 0},
        {"control byte inside a move line",
         game +
             "[Black \"Quorvane\"]\n1.d4 \x01"
             "d5 *\n" +
             black,
         BOOK_BINARY, 1, 0},
        {"DEL", game + "\x7f" + black, BOOK_BINARY, 1, 0},
        {"tabs and both line ends are text", "[White\t\"Quorvane\"]\r\n1.e4 *\r\n" + black,
         BOOK_READ_WHOLE, 1, 1},
        {"beyond the byte bound", huge + black, BOOK_TOO_LONG, 1, 0},
    };
    for (const auto& c : cases) {
        write_book(c.pgn);
        load_book();
        EXPECT_EQ(book_end, c.end) << c.name;
        EXPECT_EQ(book_game_count[WHITE], c.white) << c.name;
        EXPECT_EQ(book_game_count[BLACK], c.black) << c.name;
        expect_counts_consistent(c.name);
    }
    // A book that fits the bound exactly is read whole.
    std::string exact = game;
    while ((long)(exact.size() + filler.size()) < BOOK_BYTES) exact += filler;
    // The loop stops with 1 to 203 bytes to go; the blanks take all but one of them and the
    // newline takes the last.
    exact += std::string(BOOK_BYTES - (long)exact.size() - 1, ' ') + "\n";
    ASSERT_EQ((long)exact.size(), BOOK_BYTES);
    write_book(exact);
    load_book();
    EXPECT_EQ(book_end, BOOK_READ_WHOLE);
}

TEST_F(BookTest, AMatingGameIsReadWithoutAResultLine) {
    write_book("[Black \"Quorvane\"]\n1.f3 e5 2.g4 Qh4# *\n");
    testing::internal::CaptureStdout();
    load_book();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(row_moves(0).size(), 4u);
    EXPECT_EQ(book_active, 1);
}

TEST_F(BookTest, MissingFileIsAnEmptyBook) {
    // Set beforehand so that the test shows load_book clearing the flag and not just finding it at
    // 0.
    book_active = 1;
    load_book();
    EXPECT_EQ(book_active, 0);
    EXPECT_EQ(book_game_count[WHITE] + book_game_count[BLACK], 0);
    EXPECT_EQ(choose_book_move(), NO_MOVE);
}

TEST_F(BookTest, HostileFilesLoadWhatTheyCan) {
    std::string many;
    // 1100 games are 76 more than the 1024 expected to load; the surplus must be dropped without
    // spoiling the counts.
    for (int i = 0; i < 1100; i++) many += "[Black \"Quorvane\"]\n1.e4 e5 *\n";
    std::string long_line = "[White \"Quorvane\"]\n1.e4 e5";
    // After 2.Nf3 Nf6 the move 3.Nf3 is not legal, so this game ends at four plies but still
    // counts. Together with 1.d4 it makes the two white games expected.
    for (int i = 2; i < 80; i++) long_line += " " + std::to_string(i) + ".Nf3 Nf6";
    long_line += " *\n[White \"" + std::string(600, 'Q') + "\"]\n[White \"Quorvane\"]\n1.d4 *\n";
    std::string binary;
    for (int i = 0; i < 20000; i++) binary += (char)((i * 7919 + i / 13) & 255);
    std::string spaces = "[White \"Quorvane\"]\n1.e4      e5 2.Nf3 *\n1\n1.\n1.......\n";
    std::string star_first = "[White \"Quorvane\"]\n1.*\n[White \"Quorvane\"]\n* 1.e4\n";
    struct Hostile {
        const char* name;
        std::string text;
        int white, black;
    };
    // A count of -1 is not checked. For such content the test asks only that rows and counts agree
    // and that the board is back at ply 0.
    const Hostile cases[] = {
        {"more than 1024 games", many, 0, 1024},
        {"line longer than the buffer", long_line, 2, 0},
        {"binary content", binary, -1, -1},
        {"odd spacing and empty number words", spaces, -1, -1},
        {"stars", star_first, -1, -1},
    };
    for (const auto& c : cases) {
        write_book(c.text);
        testing::internal::CaptureStdout();
        load_book();
        testing::internal::GetCapturedStdout();
        if (c.white >= 0) {
            EXPECT_EQ(book_game_count[WHITE], c.white) << c.name;
        }
        if (c.black >= 0) {
            EXPECT_EQ(book_game_count[BLACK], c.black) << c.name;
        }
        EXPECT_EQ(game_ply(board.game_counter), 0) << c.name;
        expect_counts_consistent(c.name);
    }
}

TEST_F(BookTest, PruningKeepsTheGamesThatFollowAndGoOn) {
    write_book(
        "[White \"Quorvane\"]\n1.e4 e5 2.Nf3 *\n"
        "[White \"Quorvane\"]\n1.e4 c5 2.Nf3 *\n"
        "[White \"Quorvane\"]\n1.d4 d5 *\n"
        "[Black \"Quorvane\"]\n1.e4 e5 *\n"
        "[Black \"Quorvane\"]\n1.e4 c5 2.Nf3 d6 *\n");
    load_book();
    ASSERT_EQ(book_game_count[WHITE], 3);
    ASSERT_EQ(book_game_count[BLACK], 2);
    play("e4");
    EXPECT_EQ(book_game_count[WHITE], 2);
    EXPECT_EQ(book_game_count[BLACK], 2);
    play("e5");
    // The white e5 game goes on with Nf3; the black e5 game has nothing after e5.
    EXPECT_EQ(book_game_count[WHITE], 1);
    EXPECT_EQ(book_game_count[BLACK], 0);
    expect_counts_consistent("after 1.e4 e5");
    char text[8];
    move_to_text(choose_book_move(), text);
    EXPECT_STREQ(text, "g1f3");
    EXPECT_EQ(book_active, 1);
    play("Nf3");
    EXPECT_EQ(book_game_count[WHITE], 0);
    // Nf3 was that game's last move, so no row can supply another: choose_book_move answers
    // NO_MOVE and the book is off.
    EXPECT_EQ(choose_book_move(), NO_MOVE);
    EXPECT_EQ(book_active, 0);
}

TEST_F(BookTest, ThirtyTwoPliesThenDropped) {
    write_book(std::string("[Black \"Quorvane\"]\n") + kSixteenMoves);
    load_book();
    ASSERT_EQ(book_game_count[BLACK], 1);
    std::vector<std::string> moves = row_moves(0);
    // After 31 plies the row still has one move to give, so it counts. The 32nd uses up the row,
    // and the game is dropped although the file goes on with 17.Qxb7.
    for (int p = 0; p < 31; p++) {
        play(moves[p].c_str());
        ASSERT_EQ(book_game_count[BLACK], 1) << "ply " << p + 1;
    }
    play(moves[31].c_str());
    EXPECT_EQ(book_game_count[BLACK], 0);
}

TEST_F(BookTest, ChoiceIsUniformOverRemainingGames) {
    struct ChoiceCase {
        const char* name;
        std::string pgn;
        const char* move;
        double share;
    };
    // The draw is uniform over games, not over different moves: with two games on e4 and one on d4
    // the share of e4 is 2/3, not 1/2.
    const ChoiceCase cases[] = {
        {"two games, one each", "[White \"Quorvane\"]\n1.e4 *\n[White \"Quorvane\"]\n1.d4 *\n",
         "e2e4", 0.5},
        {"two of three share e4",
         "[White \"Quorvane\"]\n1.e4 e5 *\n[White \"Quorvane\"]\n1.d4 *\n"
         "[White \"Quorvane\"]\n1.e4 c5 *\n",
         "e2e4", 2.0 / 3.0},
    };
    srand(20240601);
    for (const auto& c : cases) {
        write_book(c.pgn);
        load_book();
        const int draws = 3000;
        int hits = 0;
        for (int i = 0; i < draws; i++) {
            char text[8];
            move_to_text(choose_book_move(), text);
            hits += std::string(text) == c.move;
        }
        // With 3000 draws the standard deviation of the share is about 0.009, so a margin of 0.05
        // is more than five of them, yet well below the gap of 0.17 between 2/3 and 1/2.
        EXPECT_NEAR((double)hits / draws, c.share, 0.05) << c.name;
    }
}

}  // namespace
