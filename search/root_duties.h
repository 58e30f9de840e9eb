// The duties a node search does at the root (ply 0) and nowhere else: the moves the
// interface lets the root choose from, the root's progress for the interface, and the
// time extension the root's first score may buy.
#pragma once
#include "board/types.h"
#include "search/control.h"
#include "search/tree_rules.h"

// A root score this far below the previous iteration's buys extra time; recovering to
// within the second margin gives it back.
constexpr int TROUBLE_MARGIN = 40;
constexpr int RECOVERY_MARGIN = 20;

// The stored move if the root may play it, else NO_MOVE: a move the interface excluded
// must not be searched first, or at all.
inline Move root_choice(Move move) {
    if (search.root_move_filter_count > 0 && !root_allows(move)) return NO_MOVE;
    return move;
}

// Keeps, in order, only the root moves the interface allows; returns their count, which
// also becomes the root list's count.
inline int filter_root_moves(Move* list, int n) {
    if (search.root_move_filter_count == 0) return n;
    int kept = 0;
    for (int j = 0; j < n; j++)
        if (root_allows(list[j])) list[kept++] = list[j];
    return ply_move_count[0] = kept;
}

// The root starts searching `move`: the interface's status line names it and counts it.
inline void note_root_move_started(Move move) {
    search.root_move_current = move;
    search.root_moves_started++;
}

// The first root move falling well below the last iteration's score means the position
// needs more thought than the normal allotment.
inline void judge_first_root_score(int score) {
    search.time_extension =
        (search.iteration_depth > 1 &&
         score < search.iteration_score[search.iteration_depth - 1] - TROUBLE_MARGIN)
            ? 1
            : 0;
}

// A root move that brings the score back near the last iteration's ends the extension.
inline void judge_root_recovery(int score) {
    if (search.iteration_depth > 1 &&
        score > search.iteration_score[search.iteration_depth - 1] - RECOVERY_MARGIN)
        search.time_extension = 0;
}
