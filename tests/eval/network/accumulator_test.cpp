// The accumulator kept move by move along random lines must hold exactly the sums a fresh
// computation gives, whatever the line: captures, promotions, castling, en passant,
// passes, and plies evaluated or skipped (so the lazy walk runs, and past the refresh
// distance the fresh computation).
#include "eval/network/accumulator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/tables.h"
#include "game/record.h"
#include "tests/eval/network/network_fixture.h"

namespace {

struct Seen {
    int captures, promotions, castles, en_passants, passes, evaluated, long_walks;
};

// Plays a random line of `length` plies from the board, checking the stack against a
// fresh computation at the plies it evaluates, then takes the line back, checking again.
// The first `unevaluated` plies forward are never evaluated, so that the ply after them
// lies beyond the refresh distance from any filled one.
void random_line(SmallRandom& rng, int length, int unevaluated, Seen& seen) {
    Side side = board.side_to_move;
    Move moves[NETWORK_STACK_PLIES];
    MoveUndo undos[NETWORK_STACK_PLIES];
    Side sides[NETWORK_STACK_PLIES];
    int played = 0, unfilled = 0;
    bool back = false;
    auto check = [&](const char* when) {
        const bool skipped = rng.next() % 3 == 0;  // left unfilled: a later ply walks past it
        if (skipped || (!back && played > 0 && played <= unevaluated)) {
            unfilled++;
            return;
        }
        seen.long_walks += unfilled > NETWORK_REFRESH_DISTANCE;
        unfilled = 0;
        const int score = network_evaluate(network_stack, side);
        Accumulator fresh;
        network_refresh(fresh);
        const Accumulator& kept = network_stack.plies[network_stack.top];
        ASSERT_EQ(std::memcmp(kept.sums, fresh.sums, sizeof fresh.sums), 0)
            << when << " after " << played << " plies";
        ASSERT_EQ(score, network_score_of(fresh.sums[side], fresh.sums[side ^ 1]));
        seen.evaluated++;
    };
    check("at the start");
    while (played < length) {
        const Bitboard checkers = network_checkers(side);
        gen_legal_moves(played, checkers, side);
        const int n = ply_move_count[played];
        if (n == 0) break;
        Move m = ply_moves[played][rng.next() % (uint64_t)n];
        // Prefer the rare kinds of move whenever the list has one.
        for (int i = 0; i < n; i++) {
            const Move c = ply_moves[played][i];
            if (move_promotion(c) || move_captured(c) == EN_PASSANT ||
                (move_piece(c) == KING && ((move_from(c) ^ move_to(c)) & 3) == 2))
                if (rng.next() % 2) m = c;
        }
        undos[played] = undo_record();
        sides[played] = side;
        if (!checkers && rng.next() % 8 == 0) {
            m = NO_MOVE;
            make_null_move();
            seen.passes++;
        } else {
            make_move(side, m);
            seen.captures += move_captured(m) != NONE;
            seen.promotions += move_promotion(m) != NONE;
            seen.en_passants += move_captured(m) == EN_PASSANT;
            seen.castles += move_piece(m) == KING && ((move_from(m) ^ move_to(m)) & 3) == 2;
        }
        network_push(network_stack, side, m);
        moves[played++] = m;
        side ^= 1;
        check("forward");
    }
    back = true;
    while (played > 0) {
        played--;
        network_pop(network_stack);
        side = sides[played];
        if (moves[played] == NO_MOVE)
            take_null_move(undos[played]);
        else
            take_back_move(side, moves[played], undos[played]);
        check("back");
    }
}

TEST(Accumulator, IncrementalSumsEqualAFreshComputationAlongRandomLines) {
    init_tables();
    SmallRandom rng{0x1234567};
    Seen seen{};
    for (const char* fen : kNetworkFens) {
        for (int line = 0; line < 40; line++) {
            ASSERT_GE(setup_position(fen), 0) << fen;
            network_reset(network_stack);
            random_line(rng, 24, line % 4 == 0 ? NETWORK_REFRESH_DISTANCE + 2 : 0, seen);
            if (HasFatalFailure()) return;
        }
    }
    // The lines must have met every kind of move for the test to mean anything.
    EXPECT_GT(seen.captures, 50);
    EXPECT_GT(seen.promotions, 20);
    EXPECT_GT(seen.castles, 20);
    EXPECT_GT(seen.en_passants, 5);
    EXPECT_GT(seen.passes, 20);
    EXPECT_GT(seen.evaluated, 1000);
    EXPECT_GT(seen.long_walks, 20);
}

TEST(Accumulator, MirroredPositionsScoreTheSame) {
    init_tables();
    SmallRandom rng{99};
    int compared = 0;
    for (const char* fen : kNetworkFens) {
        for (int line = 0; line < 20; line++) {
            ASSERT_GE(setup_position(fen), 0);
            start_game_record(fen);
            // A few random plies, then the position as a record, and its mirror.
            for (int ply = 0; ply < 6; ply++) {
                const Bitboard checkers = network_checkers(board.side_to_move);
                gen_legal_moves(0, checkers, board.side_to_move);
                if (ply_move_count[0] == 0) break;
                if (play_move(ply_moves[0][rng.next() % ply_move_count[0]]) != GAME_ON) break;
            }
            char record[128];
            position_to_fen(record, sizeof record);
            const int score = network_evaluate_board(board.side_to_move);
            const std::string mirror = mirrored_fen(record);
            ASSERT_GE(setup_position(mirror.c_str()), 0) << mirror;
            EXPECT_EQ(network_evaluate_board(board.side_to_move), score)
                << record << " / " << mirror;
            compared++;
        }
    }
    EXPECT_EQ(compared, 100);
}

TEST(Accumulator, ScoresStayWithinTheirLimit) {
    init_tables();
    // The built-in network scores a queen up as better than level, and every score stays
    // inside the range kept below the searches' mate scores.
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), 0);
    const int queen_up = network_evaluate_board(WHITE);
    ASSERT_GE(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    const int level = network_evaluate_board(WHITE);
    EXPECT_GT(queen_up, level + 300);
    EXPECT_LE(queen_up, NETWORK_SCORE_LIMIT);
}

}  // namespace
