// Small helpers shared by the search tests: tables built once, positions from FEN,
// moves from coordinate text, and a clean search state with no clock and no input.
#pragma once
#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/tables.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "search/root.h"
#include "search/transposition.h"

namespace search_test {

inline const bool tables_ready = (init_tables(), init_square_bonus_tables(), true);

inline Square square_of(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

// The move of the piece on the first square to the second, read off the board: the
// captured kind is what stands there, or the en-passant marker for a pawn moving
// diagonally onto an empty square. A fifth letter names a promotion.
inline Move move_of(const char* text) {
    const Square from = square_of(text), to = square_of(text + 2);
    const PieceKind piece = piece_at(from);
    const Side side = (board.side_sets[BLACK] & square_bit[from]) ? BLACK : WHITE;
    PieceKind captured = NONE;
    if ((board.side_sets[0] | board.side_sets[1]) & square_bit[to])
        captured = piece_at(to);
    else if (piece == PAWN && file_of(from) != file_of(to))
        captured = EN_PASSANT;
    PieceKind promotion = NONE;
    if (text[4]) {
        const char* kinds = "nbrq";
        const PieceKind codes[] = {KNIGHT, BISHOP, ROOK, QUEEN};
        for (int i = 0; i < 4; i++)
            if (text[4] == kinds[i]) promotion = codes[i];
    }
    return with_promotion(with_captured(with_to(move_base(from, piece, side), to), captured),
                          promotion);
}

// Empty tables and ordering memory, zero counters, and limits the poll never reaches.
inline void fresh_search() {
    clear_search_state();
    start_search_counters();
    search.time_extension = 0;
    search.iteration_depth = 1;
    search.iteration_score[0] = 0;
    search.search_start_us = clock_us();
    search.time_planned_us = search.time_soft_us = search.time_hard_us = int64_t(1) << 50;
}

// Iterative deepening in the classic style from depth 1 to `depth` on the board, as a
// computation without a clock does it, stopping early at a proven mate.
inline void deepen(int depth, Bitboard checkers) {
    const Side side = board.side_to_move;
    for (int d = 1; d <= depth; d++) {
        search.iteration_depth = d;
        const int score =
            search_root(STYLE_CLASSIC, side, d, checkers, search.iteration_score[d - 1]);
        search.iteration_score[d] = score;
        if (d >= MATE_SCORE - score) break;
    }
}

}  // namespace search_test
