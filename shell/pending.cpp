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

// --- board: tables, attacks, fen, make_move
int8_t low_bit16[65536];
uint8_t bit_count16[65536];
uint64_t zobrist_keys[4096];
Bitboard square_bit[64];
Bitboard diagonal_mask[64];
Bitboard anti_diagonal_mask[64];
Bitboard line_attacks[8][64][128];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard pawn_push_mask[2][64];
Bitboard pawn_capture_mask[3][2][64];
Bitboard pawn_file_ahead[2][64];
Bitboard pawn_passed_mask[2][64];
Bitboard pawn_neighbour_mask[2][64];
int pawn_rank_bonus[2][64];
int castle_keep_mask[64];
int knight_square_bonus[64];
int king_square_bonus[64];
void init_tables() {}
void init_square_bonus_tables() {}
Bitboard square_attackers(Square, Side) { return 0; }
Bitboard king_checkers(Square, Side) { return 0; }
int square_attacked(Side, Square) { return 0; }
Bitboard pin_set(Square, Side) { return 0; }
int setup_position(const char*) { return 0; }
void position_to_fen(char* out, size_t) { out[0] = 0; }
void make_move(Side, Move) {}
// --- end board

// --- movegen
Move ply_moves[PLY_LIMIT][MOVES_PER_PLY];
int ply_move_count[PLY_LIMIT];
void add_pawn_promotions(Move*, int&, Square, Side, Bitboard, Bitboard) {}
int gen_legal_moves(int, Bitboard, Side) { return 0; }
int gen_check_evasions(Bitboard, Bitboard, Side, Square, Move*, int&) { return 0; }
int gen_capture_moves(int, Bitboard, Side) { return 0; }
// --- end movegen

// --- notation
int move_from_text(char*, Side, Move* out) { *out = 0; return -1; }
int piece_from_letter(char, Side*) { return 0; }
void move_to_text(Move, char* out) { out[0] = 0; }
void print_move(Move) {}
void print_pv() {}
// --- end notation

// --- search control
uint64_t node_count;
uint64_t qnode_count;
int32_t eval_count;
int abort_search;
int time_extension;
uint64_t search_start_ms;
int64_t time_allotment;
int64_t time_hard_limit;
int iteration_depth;
int iteration_score[64];
Move pv_moves[64][64];
int pv_length[64];
Move killer_move[128];
int history_count[4096];
int input_poll_enabled = 1;
uint64_t clock_ms() { return 0; }
// --- end search control

// --- transposition
uint64_t score_table[1 << SCORE_TABLE_BITS];
uint64_t move_table[1 << MOVE_TABLE_BITS];
void clear_transposition_tables() {}
uint64_t score_key(int, Side) { return 0; }
int probe_score_table(uint64_t, int*, int*) { return 0; }
void store_score_table(uint64_t, int, int) {}
Move probe_move_table(uint64_t) { return 0; }
void store_move_table(uint64_t, Move) {}
// --- end transposition

// --- exchange, quiescence, alpha_beta
int static_exchange(Move) { return 0; }
const int capture_order[8] = {};
int quiescence(Side, int, Bitboard, int, int) { return 0; }
int alpha_beta(Side, int, Bitboard, int, int, int, int, int) { return 0; }
// --- end search

// --- evaluation
int evaluate_side(Side, int&) { return 0; }
int evaluate(Side) { return 0; }
// --- end evaluation

// --- book
int book_game_side[BOOK_GAMES];
int book_game_count[2];
Move book_moves[BOOK_GAMES][BOOK_PLIES];
int book_active;
void load_book() {}
Move choose_book_move() { return 0; }
void prune_book(Move) {}
// --- end book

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
int compute_move(int) { return -1; }
void start_computation(int) {}
void run_iterations(int, Bitboard) {}
// --- end shell
