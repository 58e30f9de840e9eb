// The strength limit: a level in Elo turned into honest handicaps for a game move, a node
// budget and a chance of playing one of the other good root moves, never time spent
// idle. The levels were measured against a reference engine's own limited levels.
#pragma once
#include <cstdint>

#include "board/types.h"
#include "search/root.h"
#include "shell/limits.h"

// The levels UCI_Elo offers. The ones from 1500 up were measured; those below follow the
// step measured between the engine's own levels 1500 and 1800.
constexpr int STRENGTH_MIN_ELO = 1000;
constexpr int STRENGTH_MAX_ELO = 2000;
constexpr int STRENGTH_DEFAULT_ELO = 1500;
constexpr const char* STRENGTH_DEFAULT_ELO_TEXT = "1500";  // the same, as options print it

// The style the levels were measured in, which the limit plays (the stronger one).
constexpr SearchStyle STRENGTH_STYLE = STYLE_SELECTIVE;

// Root lines a limited level searches, to have weaker moves to choose from.
constexpr int STRENGTH_LINES = 4;

// What one level allows a move.
struct StrengthPlan {
    uint64_t nodes;  // the node budget of the move
    int margin_cp;   // how far below the best line another line may be and still be played
};

// The plan for `elo` (clamped to the levels offered).
StrengthPlan strength_plan(int elo);

// Whether the limit applies to a computation with these limits: it is on, and the
// computation is a game move (its own or a ponder search), neither an analysis (the
// caller says so) nor a search without end.
bool strength_applies(const SearchLimits& limits, bool analysis);

// Limits the computation to the level's budget and lines: the smaller of the two node
// budgets, and at least STRENGTH_LINES root lines.
void limit_to_strength(SearchLimits& limits);

// The root line to play among the `count` lines given (best first): a line within the
// level's margin of the best, each given a random bonus of up to that margin, the
// highest total playing; a closer line is the likelier.
int choose_strength_line(const int* scores, int count);
