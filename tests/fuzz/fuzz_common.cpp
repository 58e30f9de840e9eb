// Shared start-up, reset and board checks of the fuzz targets.
#include "tests/fuzz/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "search/control.h"
#include "shell/commands.h"
#include "shell/settings.h"

void fuzz_require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

void fuzz_start_up() {
    static bool started = false;
    if (started) return;
    started = true;
    // The engine reads its input unbuffered, as at start-up, so the command target's
    // pipe sees the same byte-by-byte reads as a real interface's.
    // Standard input is /dev/null until a target puts its own input there: a session then
    // finds the end of its input at once, which stops any search it started, the same way
    // whatever terminal or pipe the fuzzer was started from.
    if (!freopen("/dev/null", "r", stdin)) abort();
    setvbuf(stdin, nullptr, _IONBF, 0);
    if (!freopen("/dev/null", "w", stdout)) abort();
    init_tables();
    init_square_bonus_tables();
    char dir[] = "/tmp/quorvane-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
}

void fuzz_new_game() {
    unlink(BOOK_FILE);
    load_book();
    engine_side = -1;
    max_depth = DEFAULT_MAX_DEPTH;
    time_left = DEFAULT_TIME_LEFT;
    clock_reported = false;
    level_moves = 0;
    level_increment_ms = 0;
    settings = default_settings();
}

void fuzz_check_board() {
    const Bitboard white = board.side_sets[WHITE], black = board.side_sets[BLACK];
    fuzz_require((white & black) == 0, "a square held by both sides");
    Bitboard kinds = 0;
    for (PieceKind k = PAWN; k <= QUEEN; k++) {
        fuzz_require((kinds & board.piece_sets[k]) == 0, "a square holding two kinds");
        kinds |= board.piece_sets[k];
    }
    fuzz_require(board.piece_sets[NONE] == 0 && board.piece_sets[EN_PASSANT] == 0,
                 "a piece of no kind on the board");
    fuzz_require(kinds == (white | black), "the kind sets and the side sets disagree");
    for (Side s = WHITE; s <= BLACK; s++)
        fuzz_require(board.side_sets[s] & board.piece_sets[KING] & square_bit[board.king_square[s]],
                     "king_square is not where the king stands");

    const Side s = board.side_to_move;
    const Bitboard checkers = king_checkers(board.king_square[s], s);
    gen_legal_moves(0, checkers, s);
    fuzz_require(ply_move_count[0] >= 0 && ply_move_count[0] <= MOVES_PER_PLY,
                 "move list count out of range");
    static Position before;
    before = board;
    const int count = ply_move_count[0];
    for (int i = 0; i < count; i++) {
        const Move m = ply_moves[0][i];
        const MoveUndo undo = undo_record();
        make_move(s, m);
        // A legal move never leaves the mover's own king attacked.
        fuzz_require(!square_attacked(board.king_square[s], s),
                     "a generated move leaves the king in check");
        take_back_move(s, m, undo);
        fuzz_require(memcmp(&board, &before, sizeof board) == 0,
                     "taking a move back does not restore the board");
    }
}
