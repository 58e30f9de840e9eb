// Move notation: SAN and coordinate text matched against the legal moves, and moves
// written back in coordinate notation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/fen.h"
#include "board/tables.h"
#include "movegen/notation.h"

namespace {

struct TablesEnvironment : ::testing::Environment {
    void SetUp() override {
        init_tables();
        init_square_bonus_tables();
    }
};
const auto* const tables_env = ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kCastles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const kCastlesBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char* const kPromotion = "7k/4P3/8/8/8/8/8/4K3 w - - 0 1";

void load(const char* fen) { ASSERT_GE(setup_position(fen), 0) << fen; }

std::string text_of(Move m) {
    char out[6];
    move_to_text(m, out);
    return out;
}

struct TextCase {
    const char* fen;
    const char* text;
    const char* move;     // the move matched, in coordinates, or nullptr when refused
    const char* message;  // the report of a legal move's text that matches no legal move
};

const TextCase kTextCases[] = {
    {kStart, "e4", "e2e4", ""},
    {kStart, "e2e4", "e2e4", ""},
    {kStart, "Pe4", "e2e4", ""},
    {kStart, "Nf3", "g1f3", ""},
    {kStart, "Ng1f3", "g1f3", ""},
    {kStart, "g1f3", "g1f3", ""},
    {kStart, "Nf3+", "g1f3", ""},
    {kStart, "Nf3#", "g1f3", ""},
    {kStart, "e4!", "e2e4", ""},
    // Lower case never names a piece, and Z names nothing: no move at all, no message.
    {kStart, "nf3", nullptr, ""},
    {kStart, "Zf3", nullptr, ""},
    {kStart, "e4?", nullptr, ""},
    {kStart, "0-0", nullptr, ""},
    {kStart, "", nullptr, ""},
    {kStart, "e", nullptr, ""},
    {kStart, "e2e", nullptr, ""},
    {kStart, "e2e9", nullptr, ""},
    // Well formed but no legal move.
    {kStart, "e5", nullptr, "Illegal move: e5\n"},
    {kStart, "O-O", nullptr, "Illegal move: Kg1\n"},
    {kStart, "O-O-O", nullptr, "Illegal move: Kc1\n"},
    {kCastles, "O-O", "e1g1", ""},
    {kCastles, "O-O-O", "e1c1", ""},
    {kCastlesBlack, "O-O", "e8g8", ""},
    {kCastlesBlack, "O-O-O", "e8c8", ""},
    // Castling text is only ever the king's move from its home square: a king beside the
    // target square does not castle.
    {"4k3/8/8/8/8/8/8/5K2 w - - 0 1", "O-O", nullptr, "Illegal move: Kg1\n"},
    {"4k3/8/8/8/8/8/3K4/8 w - - 0 1", "O-O-O", nullptr, "Illegal move: Kc1\n"},
    {"8/3k4/8/8/8/8/8/4K3 b - - 0 1", "O-O-O", nullptr, "Illegal move: Kc8\n"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "O-O", nullptr, "Illegal move: Kg1\n"},
    // Disambiguation by the origin's file or rank.
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "exd5", "e4d5", ""},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "cxd5", "c4d5", ""},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2", ""},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2", ""},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3", ""},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3", ""},
    // Promotions; without a letter the last of the four listed, the bishop, is taken.
    {kPromotion, "e8=Q", "e7e8q", ""},
    {kPromotion, "e7e8q", "e7e8q", ""},
    {kPromotion, "e7e8Q", "e7e8q", ""},
    {kPromotion, "e8=N", "e7e8n", ""},
    {kPromotion, "e8=r", "e7e8r", ""},
    {kPromotion, "e8", "e7e8b", ""},
    {kPromotion, "e7e8", "e7e8b", ""},
    {kPromotion, "e8=", "e7e8b", ""},
    {kPromotion, "e8=K", nullptr, "Illegal move: e8=K\n"},
};

TEST(MoveFromText, MatchesTextAgainstTheLegalMoves) {
    for (const auto& c : kTextCases) {
        load(c.fen);
        Side mover = board.side_to_move;
        Position before;
        std::memcpy(&before, &board, sizeof board);
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        Move m = 12345;
        // Parsing is pure: nothing printed, and the position stays as it was.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int result = move_from_text(buffer, mover, &m);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.text << " in " << c.fen;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.text << " in " << c.fen;
        EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0) << c.text << " in " << c.fen;
        // The report a caller prints for an illegal move names the text as rewritten.
        std::string message =
            result == MOVE_TEXT_ILLEGAL ? "Illegal move: " + std::string(buffer) + "\n" : "";
        EXPECT_EQ(message, c.message) << c.text << " in " << c.fen;
        if (c.move == nullptr) {
            EXPECT_EQ(result, *c.message ? MOVE_TEXT_ILLEGAL : MOVE_TEXT_NONE)
                << c.text << " in " << c.fen;
            EXPECT_EQ(m, NO_MOVE) << c.text << " in " << c.fen;
        } else {
            EXPECT_EQ(result, 0) << c.text << " in " << c.fen;
            EXPECT_EQ(text_of(m), c.move) << c.text << " in " << c.fen;
        }
    }
}

TEST(MoveFromText, RewritesCastlingTextInPlace) {
    load(kStart);
    char buffer[] = "O-O";
    Move m;
    ::testing::internal::CaptureStderr();
    move_from_text(buffer, WHITE, &m);
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buffer, "Kg1");
}

// Any bytes, any length up to the line limit: the parser must stay inside the text and
// leave the position alone unless the text names a legal move.
TEST(MoveFromText, GarbageNeverChangesThePosition) {
    const char* const fens[] = {
        kStart, kCastles, kPromotion,
        "r1bqk2r/ppp2ppp/2n2n2/1B1pp3/1b1PP3/2N2N2/PPP2PPP/R1BQK2R w KQkq d6 0 6"};
    // Half the texts come from the characters the parser looks for, to reach its deeper
    // steps; the rest are arbitrary bytes.
    const char alphabet[] = "abcdefghij012345678950xXO-=+#!?NBRQKPnbrqkp. ";
    std::mt19937 rng(20240521);
    for (int i = 0; i < 40000; i++) {
        const char* fen = fens[i % 4];
        load(fen);
        Position before;
        std::memcpy(&before, &board, sizeof board);
        int length = (i % 7 == 0) ? (int)(rng() % 255) : (int)(rng() % 8);
        // A sentinel after the terminator: a parser reading past the end would see it.
        char buffer[258];
        std::memset(buffer, 'e', sizeof buffer);
        for (int k = 0; k < length; k++) {
            buffer[k] = (i & 1) ? alphabet[rng() % (sizeof alphabet - 1)] : (char)(1 + rng() % 255);
        }
        buffer[length] = 0;
        std::string text = buffer;
        Move m = 12345;
        int result = move_from_text(buffer, board.side_to_move, &m);
        ASSERT_EQ(std::memcmp(&before, &board, sizeof board), 0) << text;
        if (result < 0) {
            ASSERT_EQ(m, NO_MOVE) << text;
        } else {
            ASSERT_NE(m, NO_MOVE) << text;
        }
    }
}

TEST(PieceFromLetter, ReadsBothCases) {
    struct LetterCase {
        char letter;
        int kind;
        Side side;
    };
    const LetterCase cases[] = {
        {'P', PAWN, WHITE},   {'n', KNIGHT, BLACK}, {'N', KNIGHT, WHITE}, {'k', KING, BLACK},
        {'b', BISHOP, BLACK}, {'R', ROOK, WHITE},   {'q', QUEEN, BLACK},  {'.', EN_PASSANT, WHITE},
        {'x', NONE, 7},       {'*', NONE, 7},       {0, NONE, 7},         {'Z', NONE, 7},
    };
    for (const auto& c : cases) {
        Side side = 7;
        EXPECT_EQ(piece_from_letter(c.letter, &side), c.kind) << "letter " << (int)c.letter;
        EXPECT_EQ(side, c.side) << "letter " << (int)c.letter;
    }
}

Move move_of(Square from, Square to, PieceKind piece, Side side) {
    return with_to(move_base(from, piece, side), to);
}

TEST(PrintMove, WritesCoordinatesAndTheLowerCasePromotion) {
    struct PrintCase {
        Move move;
        const char* text;
    };
    const PrintCase cases[] = {
        {with_promotion(move_of(52, 60, PAWN, WHITE), KNIGHT), "e7e8n"},
        {with_promotion(move_of(12, 4, PAWN, BLACK), QUEEN), "e2e1q"},
        {move_of(4, 6, KING, WHITE), "e1g1"},
        {with_captured(move_of(0, 63, BISHOP, WHITE), ROOK), "a1h8"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        print_move(c.move);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        EXPECT_EQ(text_of(c.move), c.text);
    }
}

// Chess960 castling text: O-O and O-O-O from wherever the king starts, left as they came;
// the king taking its own rook; the king's move to its castling square when no other
// move goes there; never a SAN king move onto the rook. Written back as the king taking
// its rook in coordinates, and as O-O or O-O-O where xboard reads moves.
struct Chess960TextCase {
    const char* fen;
    const char* text;
    const char* move;  // coordinates, or nullptr for a refusal
    const char* printed;
};

const Chess960TextCase kChess960Text[] = {
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "O-O", "g1h1", "O-O"},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "O-O-O", "g1a1", "O-O-O"},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1a1", "g1a1", "O-O-O"},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1c1", "g1a1", "O-O-O"},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "Kh1", nullptr, ""},
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "Kf1", "g1f1", "g1f1"},
    {"1r2k3/8/8/8/8/8/8/4K3 b b - 0 1", "O-O-O", "e8b8", "O-O-O"},
    {"1r2k3/8/8/8/8/8/8/4K3 b b - 0 1", "e8c8", "e8b8", "O-O-O"},
    {"1r2k3/8/8/8/8/8/8/4K3 b b - 0 1", "O-O", nullptr, ""},
    // The king's step beside it is that step, not castling with the rook beyond.
    {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", "f1g1", "f1g1", "f1g1"},
    {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", "f1h1", "f1h1", "O-O"},
};

TEST(MoveFromText, ReadsAndWritesChess960Castling) {
    for (const auto& c : kChess960Text) {
        ASSERT_GE(setup_position(c.fen, true), 0) << c.fen;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        Move m = NO_MOVE;
        const int result = move_from_text(buffer, board.side_to_move, &m);
        EXPECT_STREQ(buffer, c.text) << c.fen;
        if (!c.move) {
            EXPECT_EQ(result, MOVE_TEXT_ILLEGAL) << c.text << " in " << c.fen;
            continue;
        }
        ASSERT_EQ(result, 0) << c.text << " in " << c.fen;
        EXPECT_EQ(text_of(m), c.move) << c.text << " in " << c.fen;
        ::testing::internal::CaptureStdout();
        print_move(m);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.text << " in " << c.fen;
    }
    setup_position(kStart, false);
}

}  // namespace
