/*
 * Checks what draw_state reports for repetition, the fifty-move limit and insufficient material.
 * Both tests walk a table of cases, set up the global board from a record and compare the returned
 * code. The repetition test then overwrites the key history and the game counter, so it needs no
 * moves played.
 */
#include "game/record.h"

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/tables.h"

namespace {

// Initialised before main runs the tests, so the tables are there for the first setup_position.
const bool tables_ready = (init_tables(), true);

void load(const char* fen) { ASSERT_GE(setup_position(fen), 0) << fen; }

struct ScanCase {
    const char* name;
    // count is how many earlier occurrences make a draw: with count 2, a lone match at ply 6
    // leaves the game on.
    int ply, clock, count;
    int matches[4];  // plies whose entry holds the key, -1 ends
    int code;
};

// At ply 10 with clock 4 the scan compares entries 8 and 6, so a match at 4 is out of reach.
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
        // Distinct filler, never equal to key, so only the plies listed in matches can count.
        for (int p = 0; p <= c.ply; p++) board.key_history[p] = 0xfeed0000u + p;
        for (int i = 0; c.matches[i] >= 0; i++) board.key_history[c.matches[i]] = key;
        // Clock and ply share one integer: clock 8 at ply 10 is 8 * CLOCK_UNIT + 10.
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
