// The move computation: time allotment, book move, iterative deepening and the output
// lines, or pondering on the opponent's time.
#pragma once

// Thinks, prints and commits the engine's move and returns its game code; with ponder
// set, searches the position without a move of its own to play and returns -1.
int compute_move(int ponder);
