// TEMPORARY link stand-ins while the subsystems are written in parallel. Each block is
// deleted by whoever lands the real definitions; this file is removed before release.
#include <cstdio>
#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/tables.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "movegen/captures.h"
#include "movegen/evasions.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/control.h"
#include "search/exchange.h"
#include "search/quiescence.h"
#include "search/transposition.h"
#include "shell/commands.h"
#include "shell/driver.h"
#include "shell/game.h"


// --- movegen
Move ply_moves[PLY_LIMIT][MOVES_PER_PLY];
int ply_move_count[PLY_LIMIT];
void add_pawn_promotions(Move*, int&, Square, Side, Bitboard, Bitboard) {}
int gen_legal_moves(int, Bitboard, Side) { return 0; }
int gen_check_evasions(Bitboard, Bitboard, Side, Square, Move*, int&) { return 0; }
int gen_capture_moves(int, Bitboard, Side) { return 0; }
// --- end movegen


// --- shell: commands, game, driver
int engine_side = -1;
int max_depth = 32;
int time_left = 30000;
int level_moves;
int level_increment;
int ponder_enabled;
int post_enabled = 1;
int read_line(char*, FILE*) { return 0; }
int read_command() { return -2; }
int try_user_move(char*, Side) { return -1; }
unsigned input_available() { return 1; }
int commit_move(Move) { return 0; }
int draw_state(uint64_t, int) { return 0; }
// --- end shell
