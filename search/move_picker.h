// The selective search's move ordering: a node's moves handed out one at a time in
// stages, so that a cutoff by an early move saves the work of generating and ordering the
// rest: the table move before anything is generated, the captures before the quiet moves
// are; and the memory that orders quiet moves (killers, counter-moves, history), which
// the search rewards and penalises as cutoffs happen.
#pragma once
#include "board/types.h"

// The stages in the order they hand out moves.
enum PickStage : int {
    STAGE_TABLE_MOVE,
    STAGE_GENERATE,  // the captures and queen promotions (every legal move in check, at the root)
    STAGE_GOOD_CAPTURES,
    STAGE_KILLER_FIRST,
    STAGE_KILLER_SECOND,
    STAGE_COUNTER_MOVE,
    STAGE_SCORE_QUIETS,  // the quiet moves generated (unless they were) and scored
    STAGE_QUIETS,
    STAGE_BAD_CAPTURES,
    STAGE_DONE
};

// The state of one node's picker; it lives on the node's stack frame and uses the move
// list row of its ply.
struct MovePicker {
    Move* list;
    int* keys;
    int count;           // legal moves generated so far (after the root filter)
    int next;            // next position to look at in the current stage
    int quiet_begin;     // captures and promotions before it, quiet moves from it on
    int quiet_end;       // the end of the quiet moves
    bool all_generated;  // every legal move is in the list, not only the captures
    int stage;           // the stage next_move runs next
    int move_stage;      // the stage the move handed out last came from
    int bad_count;       // captures found to lose material, held back to the end
    Move table_move;
    Move killers[2];
    Move counter;
    Move previous;  // the move that led here (NO_MOVE after a pass or at the root)
    Move earlier;   // the side's own move before that, likewise
    Move early[3];  // the quiet moves handed out before the quiet moves were generated
    int early_count;
    Bitboard checkers;
    int ply;
    Side side;
    // Set by the search when the remaining quiet moves that give no check are pruned: the
    // picker hands out only the quiet checks (and castling) from then on.
    bool skip_quiets;
};

// Starts the picker of a node of side at ply; the table move (already found legal by
// move_is_legal) comes first when it is not NO_MOVE. previous_move is the move that led to
// the node, earlier_move the side's own move before it (either NO_MOVE when there was none
// or it was a pass): the continuation histories order the quiet moves by them.
void start_picker(MovePicker& p, Side side, int ply, Bitboard checkers, Move table_move,
                  Move previous_move, Move earlier_move);

// The next move, or NO_MOVE when all are out. p.move_stage tells which stage it came
// from (p.stage may already have moved on). Each generation adds to p.count; once all
// moves are out, p.count == 0 means the node has no legal move. Under-promotions that
// take nothing come with the losing captures.
Move next_move(MovePicker& p);

// ---- The ordering memory ----
// History counts, every kind of them, stay within +-HISTORY_LIMIT.
constexpr int HISTORY_LIMIT = 16384;
// Moves a node remembers having tried before the one that cut off, by kind.
constexpr int QUIETS_KEPT = 64;
constexpr int CAPTURES_KEPT = 32;
struct TriedMoves {
    Move quiets[QUIETS_KEPT];
    int quiet_count;
    Move captures[CAPTURES_KEPT];  // captures and promotions
    int capture_count;
};

// Move m of the node of picker p cut off at depth after the moves in tried. A quiet move
// becomes a killer and the counter to p.previous; its from-to, piece-to and continuation
// histories rise and those of the quiet moves tried before it fall. A capture's history
// rises. Whichever move cut off, the captures tried before it fall.
void reward_cutoff(const MovePicker& p, int depth, Move m, const TriedMoves& tried);
// The history score of a quiet move of side after previous_move and earlier_move (as
// start_picker takes them): from-to, piece-to and the two continuation counts together,
// each within +-HISTORY_LIMIT.
int quiet_history(Side side, Move move, Move previous_move, Move earlier_move);
// The history count of a capture or promotion of side, within +-HISTORY_LIMIT.
int capture_history(Side side, Move move);
// Killers, counter-moves, histories and the static score's corrections emptied (a new
// game).
void clear_move_memory();
// A move was committed: the killers move a ply down with the game, the histories halve
// (all but the continuation counts, which keep their gravity alone).
void age_move_memory();

// ---- The static score's correction ----
// The static score raw_score of side, corrected by what the searches found of positions
// with the same pawns, with the same material and, when previous_move (the move that led
// to the position) is not NO_MOVE, reached by the same piece arriving on the same square:
// the mean of the evaluation's typical errors there. The correction is within
// +-CORRECTION_LIMIT_CP; raw_score is returned unchanged when it is a mate score or none
// (beyond +-MATE_BOUND).
constexpr int CORRECTION_LIMIT_CP = 128;
int corrected_static_score(Side side, int raw_score, Move previous_move);
// A search of depth of the position of side (not in check), reached by previous_move,
// settled score, an exact score or a bound that says the raw static score raw_score erred
// in its direction: the corrections of its pawns, its material and the move that led to
// it move towards score - raw_score, the more the deeper the search.
void learn_static_error(Side side, int depth, int raw_score, int score, Move previous_move);
