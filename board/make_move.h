// Playing a move on the board, and taking it back.
#pragma once
#include "board/types.h"

// Plays m for side s (the move's own side field is not read), keeping the sets, king
// squares, key, material, rights, en-passant square and game counter up to date. The
// move is trusted. Playing the same move again with the same side takes back everything
// except castle_ep_flags, game_counter and material_balance, which the caller saves
// before the move and stores back after the second call.
void make_move(Side s, Move m);

// The fields a move changes that cannot be worked out again from the move itself; saved
// by the caller before the move.
struct MoveUndo {
    int32_t castle_ep_flags;
    int32_t game_counter;
    int32_t material_balance;
    uint64_t position_key;
};

inline MoveUndo undo_record() {
    return {board.castle_ep_flags, board.game_counter, board.material_balance,
            board.position_key};
}

// Takes back m, just played by make_move for side s, from the record saved before it:
// the same board as playing the move a second time and storing back the three fields,
// with less work (the key is stored back rather than computed again).
void take_back_move(Side s, Move m, const MoveUndo& undo);
