#include "search/exchange.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "movegen/legal.h"
#include "search_fixture.h"

namespace {

using search_test::move_of;

struct ExchangeCase {
    const char* fen;
    const char* move;
    int gain;
};

const ExchangeCase kExchangeCases[] = {
    {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 100},        // loose pawn
    {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 190},     // pawn for a defended knight
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},     // queen for a defended pawn
    {"8/8/2k5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100},        // kings never recapture
    {"4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2e7", 500},   // rook behind rook on the file
    {"4k3/8/6n1/4b3/3P4/2Q5/8/4K3 w - - 0 1", "d4e5", 310},   // queen behind the pawn
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},       // en passant counts a pawn
    {"3rk3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},        // the king loses nothing
    {"4k3/8/8/3p4/2P5/1P6/8/4K3 b - - 0 1", "d5c4", 0},       // pawn for pawn, then stop
    {"1k6/8/8/8/1r6/8/1R6/1R4K1 b - - 0 1", "b4b2", 0},       // rook for a defended rook
    {"4k3/8/8/8/8/1q6/1P6/1R2K3 b - - 0 1", "b3b2", -850},    // queen into a rook's file
    {"4k3/5p2/4p3/8/2B5/1Q6/8/4K3 w - - 0 1", "c4e6", -110},  // queen behind the bishop
    {"3qk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},     // two rooks against a queen
    {"4k3/8/5n2/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},     // rook for a defended pawn
    {"4k3/8/2p5/3b4/8/1B6/8/4K3 w - - 0 1", "b3d5", 0},       // bishop for bishop
};

TEST(StaticExchange, PredictsTheOutcomeOfTheSequence) {
    for (const auto& c : kExchangeCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Bitboard white = board.side_sets[WHITE], black = board.side_sets[BLACK];
        EXPECT_EQ(static_exchange(move_of(c.move), KING_NEVER_RECAPTURES), c.gain)
            << c.fen << " " << c.move;
        EXPECT_EQ(board.side_sets[WHITE], white) << c.fen;
        EXPECT_EQ(board.side_sets[BLACK], black) << c.fen;
    }
}

// The same sequences when a king may take last, where nothing attacks back.
const ExchangeCase kKingExchangeCases[] = {
    {"4k3/5p2/8/8/8/8/8/4KQ2 w - - 0 1", "f1f7", -850},      // the queen lost to the king
    {"8/8/2k5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},      // the king defends its pawn
    {"4k3/5p2/8/8/2B5/8/8/4KQ2 w - - 0 1", "f1f7", 100},     // the bishop guards f7
    {"8/8/8/3k4/3p4/4K3/8/3R4 w - - 0 1", "d1d4", 100},      // both kings beside it
    {"8/8/2k5/3p4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 100},     // the queen behind guards
    {"8/8/2k5/3p4/8/8/3Q4/3RK3 w - - 0 1", "d2d5", 100},     // the rook behind guards
    {"8/8/2k5/3p4/8/8/8/2BRK3 w - - 0 1", "d1d5", -400},     // the bishop cannot reach d5
    {"4k3/8/6n1/4b3/3P4/2Q5/8/4K3 w - - 0 1", "d4e5", 310},  // no king near: as before
    {"8/8/8/2kp4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},       // rook lost to the king
    {"8/8/8/2kp4/4P3/8/8/3RK3 w - - 0 1", "e4d5", 100},      // a pawn takes, the king not
};

TEST(StaticExchange, AKingTakesLastWhenNothingAttacksBack) {
    for (const auto& c : kKingExchangeCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        const Move m = move_of(c.move);
        EXPECT_EQ(static_exchange(m, KING_RECAPTURES_LAST), c.gain) << c.fen << " " << c.move;
        EXPECT_EQ(exchange_loses(m, KING_RECAPTURES_LAST), c.gain < 0) << c.fen << " " << c.move;
    }
}

// The answer to "does the capture lose by the exchange", which stops as soon as the sign is
// settled, against the sign of the full swap list, for every legal move of the table's
// positions and of positions played out from the perft suite and the opening list:
// each start position's tree to two plies, and short random games that prefer captures,
// so that exchanges happen on emptied boards, with pins, x-rays and en passant.
struct DifferentialCount {
    int moves = 0;
    int losing = 0;
};

void compare_moves(int ply, Side side, const char* fen, DifferentialCount& count) {
    gen_legal_moves(ply, king_checkers(board.king_square[side], side), side);
    for (int i = 0; i < ply_move_count[ply]; i++) {
        const Move m = ply_moves[ply][i];
        for (KingExchange king : {KING_NEVER_RECAPTURES, KING_RECAPTURES_LAST}) {
            const bool reference = static_exchange(m, king) < 0;
            ASSERT_EQ(exchange_loses(m, king), reference)
                << fen << " ply " << ply << " move " << m << " king " << king;
            count.moves++;
            count.losing += reference;
        }
    }
}

void compare_tree(int ply, int depth, Side side, const char* fen, DifferentialCount& count) {
    compare_moves(ply, side, fen, count);
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    for (int i = 0; i < ply_move_count[ply]; i++) {
        const Move m = ply_moves[ply][i];
        const MoveUndo undo = undo_record();
        make_move(side, m);
        compare_tree(ply + 1, depth - 1, side ^ 1, fen, count);
        take_back_move(side, m, undo);
    }
}

constexpr int RANDOM_GAMES = 16;
constexpr int RANDOM_GAME_PLIES = 32;

void compare_random_games(const char* fen, uint64_t& seed, DifferentialCount& count) {
    for (int game = 0; game < RANDOM_GAMES; game++) {
        setup_position(fen);
        Side side = board.side_to_move;
        for (int ply = 0; ply < RANDOM_GAME_PLIES; ply++) {
            compare_moves(0, side, fen, count);
            if (::testing::Test::HasFatalFailure()) return;
            const int n = ply_move_count[0];
            if (n == 0) break;
            // Three times in four a capture when there is one, otherwise any move.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint32_t r = (uint32_t)(seed >> 33);
            int captures = 0;
            for (int i = 0; i < n; i++) captures += move_captured(ply_moves[0][i]) != NONE;
            Move chosen = ply_moves[0][r % n];
            if (captures && (r >> 16) % 4 != 0) {
                int pick = (int)((r >> 3) % captures);
                for (int i = 0; i < n; i++)
                    if (move_captured(ply_moves[0][i]) != NONE && pick-- == 0)
                        chosen = ply_moves[0][i];
            }
            make_move(side, chosen);
            side ^= 1;
        }
    }
}

// The perft suite, and the opening list where it stands beside the repository or beside
// the folder of worktrees; lines are FEN records, the suite's followed by its counts.
const char* const kPositionFiles[] = {"movegen/perft_suite.epd", "../../shared/openings.fen",
                                      "../../../shared/openings.fen"};

TEST(StaticExchange, SettledSignAgreesWithTheFullSwapList) {
    DifferentialCount count;
    for (const auto& c : kExchangeCases) {
        ASSERT_GE(setup_position(c.fen), 0) << c.fen;
        EXPECT_EQ(exchange_loses(move_of(c.move), KING_NEVER_RECAPTURES), c.gain < 0)
            << c.fen << " " << c.move;
        compare_tree(0, 1, board.side_to_move, c.fen, count);
    }
    uint64_t seed = 20261222;
    int files = 0;
    for (const char* path : kPositionFiles) {
        FILE* in = fopen(path, "r");
        if (!in) continue;
        files++;
        char line[1024];
        while (fgets(line, sizeof line, in)) {
            char* end = strpbrk(line, ";\n");
            if (end) *end = 0;
            if (setup_position(line) < 0) continue;
            compare_tree(0, 2, board.side_to_move, line, count);
            compare_random_games(line, seed, count);
            if (HasFatalFailure()) break;
        }
        fclose(in);
    }
    EXPECT_GE(files, 1) << "run from the tests directory";
    EXPECT_GT(count.losing, 0);
    EXPECT_GT(count.moves - count.losing, 0);
}

}  // namespace
