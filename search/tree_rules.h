// The rules every search of the tree applies alike: when to stop for the clock, a node
// budget or the interface, which root moves the interface allows, and which positions in
// the tree are draws. Both playing styles read them from here, so they cannot drift.
#pragma once
#include "board/attacks.h"
#include "board/tables.h"
#include "board/types.h"
#include "movegen/legal.h"
#include "search/control.h"

// The clock and the protocol thread's requests are read once per CLOCK_MASK + 1 nodes, a
// millisecond or less of search, so a search ends within a few milliseconds of its limit
// or of a stop. Neither changes the tree unless it ends the search.
constexpr uint64_t CLOCK_MASK = 0xff;

// Plies without a capture or pawn move that make a draw.
constexpr int FIFTY_MOVE_PLIES = 100;

// Time is up or the interface asked to stop: every open node unwinds. The nodes so far
// are shown to the status lines on the way.
inline bool poll_says_stop() {
    if (signals.stop.load(std::memory_order_relaxed)) return true;
    show_progress();
    // A helper has no clock or budget of its own: the main search thread ends it.
    if (search.helper) return signals.helpers_stop.load(std::memory_order_relaxed);
    take_new_budget();
    const int64_t elapsed = search_elapsed_us();
    if (elapsed > search.time_hard_us) return true;
    if (elapsed > search.time_soft_us && !search.time_extension) return true;
    if (search.node_limit &&
        search.node_count + search.qnode_count + helper_node_total() >= search.node_limit)
        return true;
    return false;
}

// Whether the root may choose the move when the interface named the moves to consider.
inline bool root_allows(Move move) {
    for (int i = 0; i < search.root_move_filter_count; i++)
        if (search.root_move_filter[i] == move) return true;
    return false;
}

// A draw by the fifty-move rule, a repetition, or bare minor pieces just reached by a
// capture. Only the reversible plies since scan_floor (a game ply) can repeat. An
// earlier occurrence at a game ply after root_ply (inside the tree) is enough on its own;
// one at or before it counts half, so two of those make the draw: a position met once
// before the search began may still be played for a win, but a third time ends the game.
// A root_ply below every ply makes each earlier occurrence enough.
inline bool drawn_by_rules(uint64_t key, int32_t counter, int scan_floor, int root_ply) {
    const int game_ply_now = game_ply(counter);
    const int clock = fifty_clock(counter);
    if (clock >= 4) {
        if (clock >= FIFTY_MOVE_PLIES) return true;
        // A position set up with a clock beyond its own history has no keys further back.
        int oldest = game_ply_now - clock;
        if (oldest < scan_floor) oldest = scan_floor;
        if (oldest < 0) oldest = 0;
        // The side to move alternates with the ply, and the key holds the side, so only
        // every second ply back can hold the same position.
        int halves = 0;
        for (int i = game_ply_now - 2; i >= oldest; i -= 2) {
            if (board.key_history[i] != key) continue;
            halves += i > root_ply ? 2 : 1;
            if (halves >= 2) return true;
        }
        return false;
    }
    // The material only changes by a capture, so a dead draw is looked for only just
    // after one.
    if (board.piece_sets[PAWN] | board.piece_sets[ROOK] | board.piece_sets[QUEEN]) return false;
    return count_bits(board.side_sets[WHITE]) <= 2 && count_bits(board.side_sets[BLACK]) <= 2;
}

// The classic style's rule: a single earlier occurrence since the last irreversible move
// is enough, before the root or after it: the side that could avoid it will not play on.
inline bool drawn_in_tree(uint64_t key, int32_t counter) {
    return drawn_by_rules(key, counter, 0, -1);
}

// The score of a position drawn in the tree (drawn_in_tree said so) for side at ply,
// whose checkers are given: a draw, unless the move that completed the fifty moves
// mated, for a mate stands.
inline int drawn_score(Side side, int ply, Bitboard checkers, int32_t counter) {
    if (checkers && fifty_clock(counter) >= FIFTY_MOVE_PLIES) {
        gen_legal_moves(ply, checkers, side);
        if (ply_move_count[ply] == 0) return ply - MATE_SCORE;
    }
    return 0;
}

// Makes move, followed by the child's line, the principal variation from ply in the
// triangular table.
inline void record_line(int ply, Move move) {
    Move* row = search.pv_moves[ply];
    const Move* child_row = search.pv_moves[ply + 1];
    const int end = search.pv_length[ply + 1];
    row[ply] = move;
    for (int j = ply + 1; j < end; j++) row[j] = child_row[j];
    search.pv_length[ply] = end;
}
