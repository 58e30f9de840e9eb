// The perft count and its divide by root move.
#include "movegen/perft.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/make_move.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"

// The moves of the last ply are counted, not played: the list's length is their number.
uint64_t perft(int ply, int depth, Side side, Bitboard checkers) {
    gen_legal_moves(ply, checkers, side);
    const int n = ply_move_count[ply];
    if (depth <= 1) return (uint64_t)n;
    uint64_t nodes = 0;
    // The recursion generates into the rows from ply + 1 on, so this row and n stay valid
    // throughout the loop.
    const Move* list = ply_moves[ply];
    for (int i = 0; i < n; i++) {
        const Move m = list[i];
        // Taken before the move is played, since take_back_move needs the state from before it.
        const MoveUndo undo = undo_record();
        make_move(side, m);
        nodes += perft(ply + 1, depth - 1, side ^ 1, move_checkers(side, m));
        take_back_move(side, m, undo);
    }
    return nodes;
}

uint64_t print_divide(int depth) {
    const Side side = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[side], side), side);
    const int n = ply_move_count[0];
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        const Move m = ply_moves[0][i];
        // At depth 1 the root move is itself the leaf. Calling perft with depth 0 would count the
        // replies instead, 20 rather than 1 after e2e4 from the starting position.
        uint64_t count = 1;
        if (depth > 1) {
            const MoveUndo undo = undo_record();
            make_move(side, m);
            // Starts at ply 1 because row 0 holds the root moves still being walked.
            count = perft(1, depth - 1, side ^ 1, move_checkers(side, m));
            take_back_move(side, m, undo);
        }
        char text[8];
        move_to_text(m, text);
        // The cast matches %llu on platforms where uint64_t is unsigned long.
        printf("%s: %llu\n", text, (unsigned long long)count);
        total += count;
    }
    printf("\nNodes searched: %llu\n", (unsigned long long)total);
    return total;
}
