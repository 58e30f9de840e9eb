// The tuned evaluation: colour symmetry, the phase blend at both ends, drawish endings
// and the trace the tuner and the probe read.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "board/fen.h"
#include "board/tables.h"
#include "eval/tuned.h"

namespace {

struct TablesEnvironment : ::testing::Environment {
    void SetUp() override { init_tables(); }
};
const auto* const tables_env = ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

void load(const char* fen) { ASSERT_GE(setup_position(fen), 0) << fen; }

// The same position with the colours exchanged: ranks in reverse order, piece letters,
// the side to move, the castling rights and the en-passant rank all swapped.
std::string mirrored(const std::string& fen) {
    std::string fields[4];
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        const size_t end = fen.find(' ', at);
        fields[i] = fen.substr(at, end - at);
        at = end + 1;
    }
    std::string ranks, rank;
    for (char c : fields[0] + "/") {
        if (c != '/') {
            rank += std::isupper((unsigned char)c) ? (char)std::tolower(c) : (char)std::toupper(c);
            continue;
        }
        ranks = ranks.empty() ? rank : rank + "/" + ranks;
        rank.clear();
    }
    std::string rights;
    for (char c : fields[2])
        rights += std::isupper((unsigned char)c) ? (char)std::tolower(c) : (char)std::toupper(c);
    if (rights != "-") {
        // White's rights come first in a record.
        std::string white, black;
        for (char c : rights) (std::isupper((unsigned char)c) ? white : black) += c;
        rights = white + black;
    }
    std::string ep = fields[3];
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return ranks + (fields[1] == "w" ? " b " : " w ") + rights + " " + ep + " 0 1";
}

// Openings, middle games with open kings and threats, passed pawns, endings.
const char* const kVariedPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq - 0 5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/1q1nbppp/r3p3/3pP3/pPpP4/P1Q2N2/2RN1PPP/2R4K b - b3 0 23",
    "6k1/5ppp/8/8/1P6/8/5PPP/6K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "3r2k1/p4ppp/1p6/8/8/1P3N2/P4PPP/3R2K1 b - - 0 1",
    "8/8/8/3k4/8/3K4/3P4/8 w - - 0 1",
    "r1b2rk1/ppq2ppp/2n1pn2/3p4/1bPP4/2NBPN2/PPQ2PPP/R1B2RK1 w - - 0 9",
    "4r1k1/pp3ppp/8/3Q4/8/8/PP3qPP/4R1K1 w - - 0 1",
};

TEST(TunedEvaluation, ScoresAPositionAndItsColourMirrorAlike) {
    for (const char* fen : kVariedPositions) {
        load(fen);
        const int score = evaluate_tuned(board.side_to_move);
        const std::string twin = mirrored(fen);
        load(twin.c_str());
        EXPECT_EQ(evaluate_tuned(board.side_to_move), score) << fen << "  vs  " << twin;
    }
}

TEST(TunedEvaluation, CachedAndTracedScoresAgree) {
    for (int round = 0; round < 2; round++)  // the second round reads the caches
        for (const char* fen : kVariedPositions) {
            load(fen);
            TunedTrace trace;
            EXPECT_EQ(evaluate_tuned(board.side_to_move), evaluate_tuned_traced(trace)) << fen;
        }
}

// With every piece on the board the blend is the middle-game sum; with kings and pawns
// only it is the end-game sum; the scale shrinks both.
struct PhaseCase {
    const char* fen;
    int phase;
};
const PhaseCase kPhaseCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", PHASE_MAX},   // full army
    {"rnbqkbnr/pppppppp/8/8/8/Q7/1PPPPPPP/RNBQKBNR w KQkq - 0 1", PHASE_MAX},  // capped
    {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 0},                              // pawns only
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 2},                                     // one rook
};

TEST(TunedEvaluation, PhaseBlendIsRightAtBothEnds) {
    for (const PhaseCase& c : kPhaseCases) {
        load(c.fen);
        TunedTrace trace;
        evaluate_tuned_traced(trace);
        EXPECT_EQ(trace.phase, c.phase) << c.fen;
    }
    const TaperedScore s = {123, -45};
    EXPECT_EQ(blend_tapered(s, PHASE_MAX, SCALE_FULL), 123);
    EXPECT_EQ(blend_tapered(s, 0, SCALE_FULL), -45);
    EXPECT_EQ(blend_tapered(s, 0, 0), 0);
    EXPECT_EQ(blend_tapered(s, PHASE_MAX, SCALE_FULL / 2), 61);
}

// Endings where the side ahead in material can rarely or never win: the score stays near
// a draw, whichever side is to move.
constexpr int DRAWISH_MARGIN = 60;
const char* const kDrawishEndings[] = {
    "8/8/4k3/8/8/3K4/8/R6b w - - 0 1",            // rook against bishop
    "8/8/4k3/8/2n5/3K4/8/R7 b - - 0 1",           // rook against knight
    "8/8/4k3/8/8/3K4/8/1B6 w - - 0 1",            // a lone bishop
    "8/8/4k3/8/8/3K4/8/1N4N1 w - - 0 1",          // two knights
    "8/3r4/4k3/8/8/3K4/8/R4B2 w - - 0 1",         // rook and bishop against rook
    "8/8/3kb3/3p4/3P4/3KB3/8/8 w - - 0 1",        // opposite bishops, pawns blocked
    "8/8/3k1b2/4p3/1p2P3/1P1K1B2/8/8 w - - 0 1",  // opposite bishops, pawns level
    "8/5k2/8/2b5/5P2/4K3/8/7B w - - 0 1",         // opposite bishops, a pawn up
};

TEST(TunedEvaluation, DrawishEndingsScoreNearZero) {
    for (const char* fen : kDrawishEndings) {
        load(fen);
        EXPECT_LE(std::abs(evaluate_tuned(board.side_to_move)), DRAWISH_MARGIN) << fen;
    }
}

// Endings without pawns that a rook, a queen or the two bishops win: the drawish scaling
// must leave them their score.
const char* const kWonEndings[] = {
    "k7/8/2K5/8/8/8/8/7R w - - 0 1",     // a lone rook
    "8/8/4k3/8/8/3K4/8/Q7 w - - 0 1",    // a lone queen
    "8/8/4k3/8/8/3K4/8/1BB5 w - - 0 1",  // the two bishops
    "8/8/4k3/8/8/3K4/8/1BN5 w - - 0 1",  // bishop and knight
    "8/8/4k3/8/8/3K4/8/R5N1 b - - 0 1",  // rook and knight, the lone king to move
};

TEST(TunedEvaluation, WonEndingsWithoutPawnsKeepTheirScore) {
    for (const char* fen : kWonEndings) {
        load(fen);
        const int for_white =
            board.side_to_move == WHITE ? evaluate_tuned(WHITE) : -evaluate_tuned(BLACK);
        EXPECT_GE(for_white, piece_value[ROOK] / 2) << fen;
    }
}

TEST(TunedEvaluation, TermGroupsAddUpToTheScore) {
    for (const char* fen : kVariedPositions) {
        load(fen);
        TunedTrace trace;
        const int score = evaluate_tuned_traced(trace);
        TaperedScore groups[TERM_GROUP_COUNT];
        tuned_group_scores(trace, groups);
        TaperedScore total = {0, 0};
        for (const TaperedScore& g : groups) total.mg += g.mg, total.eg += g.eg;
        const int white = blend_tapered(total, trace.phase, trace.scale);
        EXPECT_EQ(board.side_to_move == WHITE ? white : -white, score) << fen;
    }
}

}  // namespace
