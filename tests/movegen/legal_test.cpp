// The full legal generator: the exact order of its lists, the legality rules that are
// easy to get subtly wrong (pins, en passant on the king's rank, castling squares), and
// that every move it produces can be played and taken back without a trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "movegen/legal.h"
#include "movegen_fixture.h"

namespace {

const bool tables_ready = (init_tables(), true);

// Sets up the record and generates the side to move's legal moves into ply 0.
int generate(const char* fen) {
    EXPECT_GE(setup_position(fen), 0) << fen;
    return gen_legal_moves(0, checkers_to_move(), board.side_to_move);
}

struct ListCase {
    const char* fen;
    const char* moves;
};

const ListCase kWholeLists[] = {
    // Pawns by square, each single step before its double step; then the knights.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
     "b1a3 b1c3 g1f3 g1h3"},
    // Black walks the same ascending squares, so the double step (lower square) comes first.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
     "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 "
     "b8a6 b8c6 g8f6 g8h6"},
};

TEST(LegalMoves, ListsComeInGenerationOrder) {
    for (const auto& c : kWholeLists) {
        EXPECT_EQ(generate(c.fen), 0) << c.fen;
        EXPECT_EQ(list_text(0), c.moves) << c.fen;
    }
}

struct PieceCase {
    const char* fen;
    const char* from;
    const char* moves;  // the moves of the piece on `from`, in list order
};

const PieceCase kPieceCases[] = {
    // Promotions: queen, knight, rook, bishop, captures before the push.
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b"},
    // En passant would empty the rank between the king and the rook.
    {"7k/8/8/K2pP2r/8/8/8/8 w - d6 0 1", "e5", "e5e6"},
    // A bishop on the rank pins nothing there.
    {"7k/8/8/K2pP2b/8/8/8/8 w - d6 0 1", "e5", "e5d6 e5e6"},
    // A further piece on the rank keeps it closed.
    {"7k/8/8/K2pPN1r/8/8/8/8 w - d6 0 1", "e5", "e5d6 e5e6"},
    // Taking the pawn off d5 would open the bishop's diagonal onto the king.
    {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5", "e5e6"},
    {"4k3/8/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5", "e5d6 e5e6"},
    // Pinned on a diagonal: only the pinner may be taken, nothing else, no push.
    {"7k/8/3n1b2/4P3/3K4/8/8/8 w - - 0 1", "e5", "e5f6"},
    // ...or en passant onto the pin diagonal.
    {"7k/6b1/8/4Pp2/3K4/8/8/8 w - f6 0 1", "e5", "e5f6"},
    {"7k/6b1/8/4Pp2/3K4/8/8/8 w - - 0 1", "e5", ""},
    // Pinned on its file: pushes, one or two squares, but no capture.
    {"4r2k/8/8/8/8/5b2/4P3/4K3 w - - 0 1", "e2", "e2e3 e2e4"},
    // Pinned on its rank, and a pinned knight: no moves at all.
    {"7k/8/8/8/KP5r/8/8/8 w - - 0 1", "b4", ""},
    {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", ""},
    // A rook pinned on a diagonal is frozen; a queen slides along it.
    {"7k/8/8/8/8/2b5/3R4/4K3 w - - 0 1", "d2", ""},
    {"7k/8/8/8/1b6/8/3Q4/4K3 w - - 0 1", "d2", "d2b4 d2c3"},
};

TEST(LegalMoves, PinsPromotionsAndEnPassant) {
    for (const auto& c : kPieceCases) {
        generate(c.fen);
        EXPECT_EQ(moves_from_text(0, square_of(c.from)), c.moves) << c.fen;
    }
}

TEST(LegalMoves, EnPassantCarriesItsMarker) {
    generate("7k/6b1/8/4Pp2/3K4/8/8/8 w - f6 0 1");
    ASSERT_GT(ply_move_count[0], 0);
    bool found = false;
    for (int i = 0; i < ply_move_count[0]; i++) {
        const Move m = ply_moves[0][i];
        if (move_text(m) != "e5f6") continue;
        found = true;
        EXPECT_EQ(move_captured(m), EN_PASSANT);
        EXPECT_EQ(move_piece(m), PAWN);
    }
    EXPECT_TRUE(found);
}

// Castling follows the moves of the rook that enables it.
TEST(LegalMoves, CastlingFollowsItsRook) {
    struct Case {
        const char* fen;
        const char* long_castle;
        const char* short_castle;
        Square long_rook, short_rook;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "e1g1", 0, 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8g8", 56, 63},
    };
    for (const auto& c : cases) {
        generate(c.fen);
        const int n = ply_move_count[0];
        const Move* list = ply_moves[0];
        int long_at = -1, short_at = -1;
        for (int i = 0; i < n; i++) {
            if (move_text(list[i]) == c.long_castle) long_at = i;
            if (move_text(list[i]) == c.short_castle) short_at = i;
        }
        ASSERT_GT(long_at, 0) << c.fen;
        ASSERT_GT(short_at, long_at) << c.fen;
        EXPECT_EQ(move_from(list[long_at - 1]), c.long_rook) << c.fen;
        EXPECT_EQ(move_from(list[long_at + 1]), c.short_rook) << c.fen;
        EXPECT_EQ(move_from(list[short_at - 1]), c.short_rook) << c.fen;
        EXPECT_EQ(short_at, n - 1) << c.fen;  // no bishops or queens follow
        EXPECT_EQ(move_piece(list[short_at]), KING) << c.fen;
    }
}

TEST(LegalMoves, CastlingNeedsEmptyAndSafeSquares) {
    struct Case {
        const char* fen;
        bool long_ok, short_ok;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true,
         true},  // b1 attacked, only crossed by the rook
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // c1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},    // d1 attacked
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},    // f1 attacked
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // g1 attacked
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false},  // b1 and g1 occupied
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},     // no rights
    };
    for (const auto& c : cases) {
        generate(c.fen);
        const std::string king = moves_from_text(0, 4);
        EXPECT_EQ(king.find("e1c1") != std::string::npos, c.long_ok) << c.fen;
        EXPECT_EQ(king.find("e1g1") != std::string::npos, c.short_ok) << c.fen;
    }
}

TEST(LegalMoves, MateAndStalemateTellApartByTheResult) {
    EXPECT_EQ(generate("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), 1);
    EXPECT_EQ(ply_move_count[0], 0);
    EXPECT_EQ(generate("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), 0);
    EXPECT_EQ(ply_move_count[0], 0);
}

// Every field of the board, key history included.
::testing::AssertionResult same_position(const Position& a, const Position& b) {
    if (a.side_to_move != b.side_to_move) return ::testing::AssertionFailure() << "side_to_move";
    for (int k = 0; k < 8; k++)
        if (a.piece_sets[k] != b.piece_sets[k])
            return ::testing::AssertionFailure() << "piece_sets[" << k << "]";
    for (int s = 0; s < 2; s++) {
        if (a.side_sets[s] != b.side_sets[s])
            return ::testing::AssertionFailure() << "side_sets[" << s << "]";
        if (a.king_square[s] != b.king_square[s])
            return ::testing::AssertionFailure() << "king_square[" << s << "]";
    }
    if (a.castle_ep_flags != b.castle_ep_flags)
        return ::testing::AssertionFailure() << "castle_ep_flags";
    if (a.game_counter != b.game_counter) return ::testing::AssertionFailure() << "game_counter";
    if (a.material_balance != b.material_balance)
        return ::testing::AssertionFailure() << "material_balance";
    if (a.position_key != b.position_key) return ::testing::AssertionFailure() << "position_key";
    if (memcmp(a.key_history, b.key_history, sizeof a.key_history) != 0)
        return ::testing::AssertionFailure() << "key_history";
    return ::testing::AssertionSuccess();
}

Position before[2];

// Plays every legal move down to `depth` plies and checks that taking it back by its
// undo record restores the board exactly.
void check_round_trips(int ply, int depth, Side side, const char* fen) {
    gen_legal_moves(ply, king_checkers(board.king_square[side], side), side);
    for (int i = 0; i < ply_move_count[ply]; i++) {
        const Move m = ply_moves[ply][i];
        before[ply] = board;
        const MoveUndo undo = undo_record();
        make_move(side, m);
        if (ply + 1 < depth) check_round_trips(ply + 1, depth, side ^ 1, fen);
        take_back_move(side, m, undo);
        ASSERT_TRUE(same_position(board, before[ply]))
            << fen << " ply " << ply << " " << move_text(m);
    }
}

TEST(LegalMoves, EveryMoveOfTheSuiteTakesBackExactly) {
    FILE* suite = fopen("movegen/perft_suite.epd", "r");
    ASSERT_NE(suite, nullptr) << "run from the tests directory";
    char line[1024];
    int positions = 0;
    while (fgets(line, sizeof line, suite)) {
        char* end = strchr(line, ';');
        if (!end) continue;
        *end = 0;
        ASSERT_GE(setup_position(line), 0) << line;
        check_round_trips(0, 2, board.side_to_move, line);
        positions++;
    }
    fclose(suite);
    EXPECT_GE(positions, 6);
}

// The checks a move gives, found from the move alone (and, for the plain moves, foreseen
// before it is made), against the whole board asked afresh, for every move of the trees of positions rich in discovered checks, castling,
// en passant and promotions.
int compare_move_checkers(int ply, int depth, Side side) {
    gen_legal_moves(ply, king_checkers(board.king_square[side], side), side);
    int differences = 0;
    for (int i = 0; i < ply_move_count[ply]; i++) {
        const Move m = ply_moves[ply][i];
        const MoveUndo undo = undo_record();
        const bool predicted = !special_move(m) && plain_move_gives_check(side, m);
        make_move(side, m);
        const Bitboard expected = king_checkers(board.king_square[side ^ 1], side ^ 1);
        if (move_checkers(side, m) != expected) {
            ADD_FAILURE() << "move " << move_text(m) << " at ply " << ply;
            differences++;
        }
        if (!special_move(m) && predicted != (expected != 0)) {
            ADD_FAILURE() << "check foreseen wrongly before " << move_text(m) << " at ply " << ply;
            differences++;
        }
        if (depth > 1) differences += compare_move_checkers(ply + 1, depth - 1, side ^ 1);
        take_back_move(side, m, undo);
    }
    return differences;
}

TEST(LegalMoves, ChecksGivenByAMoveAreThoseOfTheWholeBoard) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen), 0) << fen;
        EXPECT_EQ(compare_move_checkers(0, 3, board.side_to_move), 0) << fen;
    }
}

// Chess960 castling: each case that breaks code written for the corners, on both wings
// and for both sides, with the castling moves the position has (the king taking its own
// rook). The other moves are the generator's ordinary ones.
struct CastlingCase {
    const char* fen;
    const char* castling;  // the castling moves, in list order
};

const CastlingCase kChess960Castling[] = {
    // The king already on its destination: it stays, only the rook jumps (king side);
    // on the queen side the king walks four squares.
    {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", "g1a1 g1h1"},
    {"r1k5/8/8/8/8/8/8/4K3 b a - 0 1", "c8a8"},
    // The rook on the king's destination: the king lands where the rook stood.
    {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", "e1g1"},
    {"4k3/8/8/8/8/8/8/1KR5 w - - 0 1", ""},  // no right, no castling
    {"2r1k3/8/8/8/8/8/8/4K3 b c - 0 1", "e8c8"},
    // The king on the rook's destination: the rook lands where the king stood.
    {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", "f1h1"},
    {"4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", "d1a1"},
    {"3k3r/8/8/8/8/8/8/4K3 b h - 0 1", "d8h8"},
    // The rook next to the king, and the squares they land on must be empty.
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1"},
    {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", ""},
    {"4k3/8/8/8/8/8/8/RKN5 w A - 0 1", ""},
    {"4k1rr/8/8/8/8/8/8/4K3 b h - 0 1", ""},  // its own rook on the g-file, the right the h-file's
    {"4k1r1/8/8/8/8/8/8/4K3 b g - 0 1", "e8g8"},
    // The rook's way must be empty too, where the king does not pass.
    {"4k3/8/8/8/8/8/8/RNK5 w A - 0 1", ""},
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1"},
    // The king may not cross or land on an attacked square, nor castle out of check.
    {"4k3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1"},
    {"4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", ""},  // e1 crossed under the rook's fire
    {"4k3/8/8/8/8/8/7b/1K5R w H - 0 1", ""},   // g1 reached under the bishop's
    {"4k3/8/8/8/8/8/8/r2K4 w - - 0 1", ""},
    {"1k6/8/8/8/8/8/8/R2K3r w A - 0 1", ""},      // in check along the rank
    {"6k1/8/8/8/8/8/4n3/RK6 w A - 0 1", ""},      // c1 attacked by the knight
    {"6k1/8/8/8/8/8/5n2/RK6 w A - 0 1", "b1a1"},  // d1 too, but only the rook lands there
    // A rook beyond the castling rook is hidden from the king's landing square only while
    // the castling rook stands between them.
    {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", ""},
    {"4k3/8/8/8/8/8/8/qRK5 w - - 0 1", ""},
    {"4k3/8/8/8/8/8/8/q1RK4 w C - 0 1", ""},  // the king lands on c1, which its rook hid
    {"5k2/8/8/8/8/8/8/1RK4q w B - 0 1", ""},  // in check: no castling at all
    // Two rooks on one wing: the right names one of them.
    {"4k3/8/8/8/8/8/8/R2RK2R w HD - 0 1", "e1d1 e1h1"},
    {"4k3/8/8/8/8/8/8/R2RK2R w HA - 0 1", "e1h1"},  // the a-rook's way is blocked by the d-rook
    {"4k3/8/8/8/8/8/8/1R1RK3 w Q - 0 1", ""},       // Q: the b-rook, which d1 blocks
};

std::string chess960_castling_text() {
    std::string t;
    for (int i = 0; i < ply_move_count[0]; i++) {
        const Move m = ply_moves[0][i];
        if (!is_chess960_castling(m)) continue;
        if (!t.empty()) t += ' ';
        t += std::string(1, (char)('a' + file_of(move_from(m)))) +
             (char)('1' + rank_of(move_from(m))) + (char)('a' + file_of(move_to(m))) +
             (char)('1' + rank_of(move_to(m)));
    }
    return t;
}

TEST(LegalMoves, Chess960CastlingCases) {
    for (const auto& c : kChess960Castling) {
        ASSERT_GE(setup_position(c.fen, true), 0) << c.fen;
        gen_legal_moves(0, checkers_to_move(), board.side_to_move);
        EXPECT_EQ(chess960_castling_text(), c.castling) << c.fen;
    }
    setup_position(INITIAL_FEN, false);
}

// Every castling case and a few Chess960 positions deep in their games: each move is
// taken back without a trace and gives exactly the checks the whole board shows (the
// rook that lands beside the king may give one).
TEST(LegalMoves, Chess960MovesTakeBackAndCheckExactly) {
    std::vector<const char*> fens = {
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9",
        "rkbqrbnn/1p2ppp1/B1p4p/p2p4/4P3/8/PPPP1PPP/RKBQR1NN w EAea - 0 9",
        "3k4/8/8/8/8/8/8/R3K1R1 w GA - 0 1",  // the long castling's rook on d1 checks
        "5k2/8/8/8/8/8/8/1R2K2R w HB - 0 1",  // the short castling's rook on f1 checks
    };
    for (const auto& c : kChess960Castling) fens.push_back(c.fen);
    for (const char* fen : fens) {
        ASSERT_GE(setup_position(fen, true), 0) << fen;
        check_round_trips(0, 2, board.side_to_move, fen);
        EXPECT_EQ(compare_move_checkers(0, 2, board.side_to_move), 0) << fen;
    }
    setup_position(INITIAL_FEN, false);
}

// A castling move from elsewhere (a table move) is legal exactly when the generator lists
// it: every Chess960 castling with any rook of the back rank, in every case above, and the
// standard two-file steps; each form is refused in the other kind of game.
TEST(LegalMoves, CastlingFromElsewhereIsLegalWhenListed) {
    const char* const standard[] = {
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        "r3k2r/8/8/8/8/8/5b2/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1",
        "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"};
    std::vector<std::pair<const char*, bool>> positions;
    for (const char* fen : standard) positions.push_back({fen, false});
    for (const auto& c : kChess960Castling) positions.push_back({c.fen, true});
    for (const auto& [fen, chess960] : positions) {
        ASSERT_GE(setup_position(fen, chess960), 0) << fen;
        const Side side = board.side_to_move;
        if (checkers_to_move()) continue;
        gen_legal_moves(0, 0, side);
        const Square king = board.king_square[side];
        const Move base = move_base(king, KING, side);
        std::vector<Move> candidates;
        if (!chess960) candidates = {with_to(base, king - 2), with_to(base, king + 2)};
        for (Bitboard r = board.side_sets[side] & board.piece_sets[ROOK] & rank_mask[king]; r;)
            candidates.push_back(
                with_promotion(with_to(base, pop_lowest_square(r)), CASTLING_MARK));
        for (const Move m : candidates) {
            bool listed = false;
            for (int i = 0; i < ply_move_count[0]; i++) listed |= ply_moves[0][i] == m;
            // A two-file step that is no castling is no move at all, as the list says.
            EXPECT_EQ(castling_move_legal(side, m), listed) << fen << " " << move_text(m);
        }
    }
    setup_position(INITIAL_FEN, false);
}

// The same record read as standard chess has none of these castlings, and standard
// castling from the corners keeps its two-file form.
TEST(LegalMoves, StandardChessKeepsItsCastling) {
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R5KR w HA - 0 1", false), 0);
    gen_legal_moves(0, checkers_to_move(), WHITE);
    EXPECT_EQ(chess960_castling_text(), "");
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false), 0);
    gen_legal_moves(0, checkers_to_move(), WHITE);
    EXPECT_EQ(moves_from_text(0, square_of("e1")), "e1d1 e1f1 e1d2 e1e2 e1f2 e1c1 e1g1");
}

// ---- A move from elsewhere: is it legal here? ----

// Whether m is in the list of ply.
bool listed(int ply, Move m) {
    for (int i = 0; i < ply_move_count[ply]; i++)
        if (ply_moves[ply][i] == m) return true;
    return false;
}

// The move of the given text as the legal generator lists it in another position.
Move move_in(const char* fen, const char* text) {
    generate(fen);
    for (int i = 0; i < ply_move_count[0]; i++)
        if (move_text(ply_moves[0][i]) == text) return ply_moves[0][i];
    ADD_FAILURE() << text << " is not legal in " << fen;
    return NO_MOVE;
}

struct ForeignMoveCase {
    const char* from_fen;  // where the move is legal
    const char* move;
    const char* fen;  // where it is asked about
    bool legal;
    const char* idea;
};

const ForeignMoveCase kForeignMoves[] = {
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", false,
     "the rook's file is blocked"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true,
     "the same position"},
    {"4k3/8/8/8/8/8/3N4/4K3 w - - 0 1", "d2f3", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false,
     "a knight of another square"},
    {"4k3/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false,
     "the knight is pinned"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", false,
     "no right to castle"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "4k3/8/8/8/8/8/8/4KB1R w K - 0 1", false,
     "a bishop between king and rook"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", false,
     "the king would cross an attacked square"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", false,
     "castling out of check"},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "4k3/8/8/8/8/8/8/1r2K2R w K - 0 1", false,
     "no rook on the corner"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", false,
     "en passant without its square"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", false,
     "en passant opens the king's rank"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", false,
     "the double step passes over a knight"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d1", "4k3/8/8/8/8/8/8/3rK3 w - - 0 1", false,
     "the king's quiet step onto a rook"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f2", "4k3/8/8/8/8/8/6r1/4K3 w - - 0 1", false,
     "the king steps into the rook's reach"},
    {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "d2d3", "4k3/8/8/8/8/8/3P4/r3K3 w - - 0 1", false,
     "a pawn push that leaves the check"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", "4k3/8/8/8/8/8/8/R3K2r w - - 0 1", false,
     "a rook move that does not answer the check"},
    {"4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1e1", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false,
     "onto its own king"},
};

TEST(LegalMoves, AMoveFromAnotherPositionIsCheckedWhole) {
    for (const auto& c : kForeignMoves) {
        const Move m = move_in(c.from_fen, c.move);
        generate(c.fen);
        EXPECT_EQ(listed(0, m), c.legal) << c.idea << " (the generator)";
        EXPECT_EQ(move_is_legal(m, board.side_to_move, checkers_to_move()), c.legal) << c.idea;
    }
}

// Every move of every position of the suite's trees to one ply (and of the Chess960
// castling cases, as Chess960), asked about in each of those positions, and values of no
// move at all: legal exactly when the generator lists it there.
TEST(LegalMoves, ForeignMovesAreLegalExactlyWhenListed) {
    FILE* suite = fopen("movegen/perft_suite.epd", "r");
    ASSERT_NE(suite, nullptr) << "run from the tests directory";
    std::vector<std::pair<std::string, bool>> fens;
    char line[1024];
    while (fgets(line, sizeof line, suite)) {
        char* end = strchr(line, ';');
        if (!end) continue;
        *end = 0;
        fens.push_back({line, false});
    }
    fclose(suite);
    for (const auto& c : kChess960Castling) fens.push_back({c.fen, true});
    std::vector<Move> pool;
    for (const auto& [fen, chess960] : fens) {
        ASSERT_GE(setup_position(fen.c_str(), chess960), 0) << fen;
        const Side side = board.side_to_move;
        gen_legal_moves(0, checkers_to_move(), side);
        for (int i = 0; i < ply_move_count[0]; i++) pool.push_back(ply_moves[0][i]);
        for (int i = 0; i < ply_move_count[0]; i++) {
            const MoveUndo undo = undo_record();
            make_move(side, ply_moves[0][i]);
            gen_legal_moves(1, king_checkers(board.king_square[side ^ 1], side ^ 1), side ^ 1);
            for (int j = 0; j < ply_move_count[1]; j++) pool.push_back(ply_moves[1][j]);
            take_back_move(side, ply_moves[0][i], undo);
        }
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 1664525u + 1013904223u;
        pool.push_back((Move)(seed >> 10));  // 22 bits of noise
    }
    long checked = 0, legal = 0;
    for (const auto& [fen, chess960] : fens) {
        ASSERT_GE(setup_position(fen.c_str(), chess960), 0);
        const Side side = board.side_to_move;
        for (int child = -1; child < ply_move_count[0] || child == -1; child++) {
            gen_legal_moves(0, checkers_to_move(), side);
            if (child >= ply_move_count[0]) break;
            const Move first = child >= 0 ? ply_moves[0][child] : NO_MOVE;
            const MoveUndo undo = undo_record();
            if (first != NO_MOVE) make_move(side, first);
            const Side mover = first != NO_MOVE ? side ^ 1 : side;
            const Bitboard checkers = king_checkers(board.king_square[mover], mover);
            gen_legal_moves(1, checkers, mover);
            for (const Move m : pool) {
                const bool expected = listed(1, m);
                ASSERT_EQ(move_is_legal(m, mover, checkers), expected)
                    << fen << " after " << move_text(first) << ": " << move_text(m) << " (" << m
                    << ")";
                checked++;
                legal += expected;
            }
            if (first != NO_MOVE) take_back_move(side, first, undo);
        }
    }
    EXPECT_GT(checked, 1000000);
    EXPECT_GT(legal, 1000);
    setup_position(INITIAL_FEN, false);
}

}  // namespace
