// The selective style's move picker: every legal move handed out once, and once the
// search prunes the remaining quiet moves, the quiet checks still handed out.
#include "search/move_picker.h"

#include "board/attacks.h"
#include "movegen/legal.h"
#include "search_fixture.h"

namespace {

using namespace search_test;

Bitboard checkers_of_board() {
    const Side side = board.side_to_move;
    return king_checkers(board.king_square[side], side);
}

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/ppp2ppp/2n1bn2/8/8/2N1BN2/PPP2PPP/R3K2R w KQkq - 0 1",
    // Black's quiet queen moves mate or check: Qd6 mates the king on d5.
    "r1b1k2r/pppp1ppp/5q2/2bKn3/4P3/2N3PN/PPP4P/R1BQ1B1R b kq - 2 2",
};

bool is_quiet(Move m) { return move_captured(m) == NONE && move_promotion(m) == NONE; }

// Every legal move handed out exactly once; with the quiet moves skipped from the start,
// all but the quiet moves that give no check.
TEST(MovePicker, SkippingQuietMovesKeepsTheQuietChecks) {
    for (const char* fen : kPositions) {
        for (int skip = 0; skip <= 1; skip++) {
            ASSERT_GE(setup_position(fen), 0) << fen;
            clear_search_state();
            const Side side = board.side_to_move;
            const Bitboard checkers = checkers_of_board();
            gen_legal_moves(2, checkers, side);
            Move expected[MOVES_PER_PLY];
            int expected_count = 0;
            for (int i = 0; i < ply_move_count[2]; i++) {
                const Move m = ply_moves[2][i];
                if (!skip || !is_quiet(m) || special_move(m) || plain_move_gives_check(side, m))
                    expected[expected_count++] = m;
            }
            MovePicker picker;
            start_picker(picker, side, 1, checkers, NO_MOVE, NO_MOVE);
            picker.skip_quiets = skip;
            int handed = 0;
            for (Move m; (m = next_move(picker)) != NO_MOVE; handed++) {
                int seen = 0;
                for (int i = 0; i < expected_count; i++) seen += expected[i] == m;
                EXPECT_EQ(seen, 1) << fen << " skip " << skip << " move " << m;
                for (int i = 0; i < expected_count; i++)
                    if (expected[i] == m) expected[i] = NO_MOVE;
            }
            EXPECT_EQ(handed, expected_count) << fen << " skip " << skip;
        }
    }
}

}  // namespace
