// Fuzz target: the bytes are the content of quorvanebook.pgn, read by load_book from the
// working directory, under the default book's rule and again as a file the user named.
// Afterwards the book must be consistent (the counts match the rows, every usable row
// replays as legal moves from the initial position) and playable: both sides draw book
// moves until the book runs out, each of them legal.
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "shell/game.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

bool is_legal(Move m) {
    const Side s = board.side_to_move;
    gen_legal_moves(0, king_checkers(board.king_square[s], s), s);
    for (int i = 0; i < ply_move_count[0]; i++)
        if (ply_moves[0][i] == m) return true;
    return false;
}

// Loads the book and checks it, as the rows and as play.
void load_and_check() {
    load_book();
    // The rows are replayed below with the book off, so that no move prunes it.
    const int active = book_active;
    book_off();
    int rows[2] = {0, 0};
    for (int g = 0; g < BOOK_GAMES; g++) {
        const int side = book_game_side[g];
        fuzz_require(side >= 0 && side <= BOOK_ROW_BOTH, "a row side out of range");
        if (side == BOOK_ROW_UNUSED) continue;
        if (side != BLACK) rows[WHITE]++;
        if (side != WHITE) rows[BLACK]++;
        fuzz_require(book_moves[g][0] != NO_MOVE, "a usable row without a first move");
        setup_position(INITIAL_FEN);
        for (int p = 0; p < BOOK_PLIES && book_moves[g][p] != NO_MOVE; p++) {
            fuzz_require(is_legal(book_moves[g][p]), "a book row holds an illegal move");
            commit_move(book_moves[g][p]);
        }
    }
    fuzz_require(rows[0] == book_game_count[0] && rows[1] == book_game_count[1],
                 "book_game_count does not match the rows");
    fuzz_require(active == (rows[0] + rows[1] > 0), "book_active does not match the rows");

    // Play the book out against itself, each move checked before it is committed.
    setup_position(INITIAL_FEN);
    rewind_book();
    srand(1);
    while (book_active) {
        const Move m = choose_book_move();
        if (m == NO_MOVE) break;
        fuzz_require(is_legal(m), "the book chose an illegal move");
        if (commit_move(m) != GAME_ON) break;
    }
    fuzz_check_board();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_new_game();
    FILE* file = fopen(BOOK_FILE, "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) abort();
    // The default book's rule (games naming the engine), then the same file by another
    // name, as a book the user named (every game).
    load_and_check();
    snprintf(book_file_name, sizeof book_file_name, "./%s", BOOK_FILE);
    load_and_check();
    snprintf(book_file_name, sizeof book_file_name, "%s", BOOK_FILE);
    return 0;
}
