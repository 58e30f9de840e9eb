// The selective search's move ordering: a node's moves handed out one at a time in
// stages, so that a cutoff by an early move saves the work of ordering the rest; and the
// memory that orders quiet moves (killers, counter-moves, history), which the search
// rewards and penalises as cutoffs happen.
#pragma once
#include "board/types.h"

// The stages in the order they hand out moves.
enum PickStage : int {
    STAGE_TABLE_MOVE,
    STAGE_GENERATE,
    STAGE_GOOD_CAPTURES,
    STAGE_KILLER_FIRST,
    STAGE_KILLER_SECOND,
    STAGE_COUNTER_MOVE,
    STAGE_SCORE_QUIETS,
    STAGE_QUIETS,
    STAGE_BAD_CAPTURES,
    STAGE_DONE
};

// The state of one node's picker; it lives on the node's stack frame and uses the move
// list row of its ply.
struct MovePicker {
    Move* list;
    int* keys;
    int count;        // legal moves generated (after the root filter)
    int next;         // next position to look at in the current stage
    int quiet_begin;  // captures and promotions before it, quiet moves from it on
    int stage;        // the stage next_move runs next
    int move_stage;   // the stage the move handed out last came from
    int bad_count;    // captures found to lose material, held back to the end
    Move table_move;
    Move killers[2];
    Move counter;
    Bitboard checkers;
    int ply;
    Side side;
    // Set by the search when the remaining quiet moves that give no check are pruned: the
    // picker hands out only the quiet checks (and castling) from then on.
    bool skip_quiets;
};

// Starts the picker of a node of side at ply; the table move (already found legal by
// move_is_legal) comes first when it is not NO_MOVE.
void start_picker(MovePicker& p, Side side, int ply, Bitboard checkers, Move table_move,
                  Move previous_move);

// The next move, or NO_MOVE when all are out. p.move_stage tells which stage it came
// from (p.stage may already have moved on).
// Generating the legal moves sets p.count; a node with none gets NO_MOVE at once and
// p.count == 0.
Move next_move(MovePicker& p);

// ---- The ordering memory ----
// A quiet move of side at ply caused a cutoff at depth after previous_move: it becomes a
// killer and the counter to previous_move, its history rises and that of the quiet moves
// tried before it (tried[0..tried_count), not including it) falls.
void reward_quiet_cutoff(Side side, int ply, int depth, Move move, Move previous_move,
                         const Move* tried, int tried_count);
// The history score of a quiet move of side: from-to and piece-to counts together.
int quiet_history(Side side, Move move);
// Killers, counter-moves and history emptied (a new game).
void clear_move_memory();
// A move was committed: the killers move a ply down with the game, the history halves.
void age_move_memory();
