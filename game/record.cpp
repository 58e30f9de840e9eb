// Moves entering the game for good, the record a take-back replays, and the rules that
// end a game: repetition, the fifty-move rule, insufficient material, mate and
// stalemate.
#include "game/record.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"

int game_over;

namespace {

// The game since its start: the record it was set up from (empty for the start position
// with the book), and every move played since, so that a take-back can replay all but
// the last moves.
char start_record[256];
Move record_moves[KEY_HISTORY_SIZE];
int record_length;
// The ply the record starts at, and whether the board still is the record's game: a
// position set up by other means (the book's replay, a test) makes it useless.
int record_start_ply;
bool record_valid;

// Every double step leaves an en-passant square in the position, so its history_key
// differs from the same placement a move later even when no pawn can take en passant.
// For the repetition rule those are the same position: the game keeps, per played ply,
// the key it stored in key_history and the key the rule compares, which leaves out an
// en-passant square that no legal capture uses.
uint64_t committed_key[KEY_HISTORY_SIZE];
uint64_t repetition_key[KEY_HISTORY_SIZE];

// The key of the game position at ply p as the repetition rule sees it. An entry that
// the game did not write itself (cleared by a set-up, or a search root) is taken as it
// stands.
uint64_t game_entry(int p) {
    uint64_t stored = board.key_history[p];
    return stored == committed_key[p] ? repetition_key[p] : stored;
}

// Whether no sequence of moves can end in mate: bare kings, one knight or bishop against
// a bare king, or one bishop each on squares of one colour. Knight against knight or
// bishop, and bishops on unlike colours, still have (help)mates, so a draw claimed
// there would be false and the interface would forfeit the engine for it.
bool no_mate_possible() {
    const Bitboard* p = board.piece_sets;
    if (p[PAWN] | p[ROOK] | p[QUEEN]) return false;
    const Bitboard minors = p[KNIGHT] | p[BISHOP];
    if (count_bits(minors) <= 1) return true;
    constexpr Bitboard DARK_SQUARES = 0xaa55aa55aa55aa55ull;
    const bool one_bishop_each = count_bits(minors & board.side_sets[WHITE]) == 1 &&
                                 count_bits(minors & board.side_sets[BLACK]) == 1 &&
                                 (minors & p[KNIGHT]) == 0;
    return one_bishop_each && ((minors & DARK_SQUARES) == 0 || (minors & ~DARK_SQUARES) == 0);
}

// Whether the legal moves just listed for ply 0 include an en-passant capture.
bool en_passant_playable() {
    for (int i = 0; i < ply_move_count[0]; i++)
        if (move_captured(ply_moves[0][i]) == EN_PASSANT) return true;
    return false;
}

}  // namespace

int draw_state(uint64_t key, int count) {
    int counter = board.game_counter;
    int clock = fifty_clock(counter);

    // Right after a capture or pawn move (and on the three plies after it) no position
    // can repeat yet, but the material may just have run out.
    if (clock <= 3) return no_mate_possible() ? DRAW_MATERIAL : GAME_ON;
    if (clock >= 100) return DRAW_FIFTY_MOVES;

    // Only the positions since the last irreversible move can come back, and only those
    // with the same side to move, two plies apart at the closest. A position set up with
    // a clock longer than its game has no history before ply 0.
    int ply = game_ply(counter);
    int oldest = ply - clock < 0 ? 0 : ply - clock;
    int seen = 0;
    for (int p = ply - 2; p >= oldest; p--) {
        if (game_entry(p) == key && ++seen >= count) return DRAW_REPETITION;
    }
    return GAME_ON;
}

void start_game_record(const char* fen) {
    if (fen == nullptr) {
        start_record[0] = 0;
    } else {
        snprintf(start_record, sizeof start_record, "%s", fen);
    }
    record_length = 0;
    record_start_ply = game_ply(board.game_counter);
    record_valid = true;
    game_over = 0;
}

int rewind_record(int plies) {
    if (!record_valid || plies > record_length) return -1;
    if (start_record[0] == 0) {
        setup_position(INITIAL_FEN);
    } else if (setup_position(start_record) < 0) {
        return -1;
    }
    int keep = record_length - plies;
    record_length = 0;
    return keep;
}

Move recorded_move(int i) { return record_moves[i]; }

int recorded_move_count() { return record_length; }

bool record_starts_with_book() { return start_record[0] == 0; }

int play_move(Move move) {
    if (game_ply(board.game_counter) >= GAME_PLY_LIMIT) return -1;
    if (game_ply(board.game_counter) != record_start_ply + record_length) record_valid = false;
    if (record_valid) record_moves[record_length++] = move;

    make_move(board.side_to_move, move);
    board.side_to_move ^= 1;
    Side s = board.side_to_move;

    int ply = game_ply(board.game_counter);
    uint64_t key = history_key(s);
    board.key_history[ply] = key;

    Bitboard checkers = king_checkers(board.king_square[s], s);
    gen_legal_moves(0, checkers, s);

    uint64_t rule_key = key;
    if (ep_square(board.castle_ep_flags) && !en_passant_playable())
        rule_key = board.position_key ^
                   zobrist_keys[flag_key_index(s, board.castle_ep_flags & CASTLE_RIGHTS)];
    committed_key[ply] = key;
    repetition_key[ply] = rule_key;

    // A draw ends the game even when the move also mates, except the fifty-move rule:
    // the move that completes the fifty moves may mate, and a mate stands.
    int code = draw_state(rule_key, 2);
    if (code == DRAW_FIFTY_MOVES && checkers && ply_move_count[0] == 0) code = GAME_ON;
    if (code == GAME_ON && ply_move_count[0] == 0) code = checkers ? WHITE_MATED + s : STALEMATE;
    if (code != GAME_ON) game_over = 1;
    return code;
}
