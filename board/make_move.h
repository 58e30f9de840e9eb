// Playing a move on the board, and taking it back.
#pragma once
#include "board/types.h"

// Plays m for side s (the move's own side field is not read), keeping the sets, king
// squares, key, material, rights, en-passant square and game counter up to date. The
// move is trusted. Playing the same move again with the same side takes back everything
// except castle_ep_flags, game_counter and material_balance, which the caller saves
// before the move and stores back after the second call.
void make_move(Side s, Move m);
