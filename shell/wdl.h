// The win/draw/loss estimate UCI_ShowWDL adds to the info lines: the chances, per mille,
// that a game in which the side to move has this search score ends in its win, a draw or
// its loss, from a model fitted to the engine's own self-play games (tools/fit_wdl.py).
#pragma once

// Per mille, summing to 1000.
struct WinDrawLoss {
    int win;
    int draw;
    int loss;
};

// The estimate for a search score of the side to move (mate scores included) on the
// current board, whose material the model takes into account: in the engine's games the
// same score wins at a different rate with few pieces left than in the middlegame.
WinDrawLoss win_draw_loss(int score);

// The estimate for a score at a material count (pawn 1, knight and bishop 3, rook 5,
// queen 9, both sides together), held to the range the model was fitted on.
WinDrawLoss win_draw_loss_at(int score, int material);
