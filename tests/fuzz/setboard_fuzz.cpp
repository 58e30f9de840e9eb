// Fuzz target: the bytes are a position record as "setboard" passes it to
// setup_position. A refused record must leave the board as it was; an accepted one must
// give a board whose sets agree, whose moves all make and take back cleanly, that
// survives a short search, and that writes back as a record setting up the same board;
// read as a Chess960 record it must hold together and write back in both castling forms.
#include <cstddef>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "search/control.h"
#include "shell/driver.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_new_game();
    // The record ends at the first NUL byte, as any C string would.
    const std::string text(reinterpret_cast<const char*>(data), size);

    static Position before;
    before = board;
    const int ply = setup_position(text.c_str());
    if (ply < 0) {
        fuzz_require(memcmp(&board, &before, sizeof board) == 0,
                     "a refused record changed the board");
        return 0;
    }
    book_off();
    fuzz_check_board();

    // Written back and read again, the record must give the same position.
    char fen[128];
    position_to_fen(fen, sizeof fen);
    static Position first;
    first = board;
    fuzz_require(setup_position(fen) == ply, "the written record sets up another ply");
    fuzz_require(memcmp(&board, &first, sizeof board) == 0,
                 "the written record sets up another board");

    // A depth-2 search from the position must leave the board as it found it; it only
    // writes the keys of the plies it visits, from the root on.
    start_computation(no_limits());
    const Side s = board.side_to_move;
    run_iterations(2, king_checkers(board.king_square[s], s));
    fuzz_require(memcmp(&board, &first, offsetof(Position, key_history)) == 0 &&
                     memcmp(board.key_history, first.key_history, ply * sizeof(uint64_t)) == 0,
                 "the search changed the board");

    // The same record as a Chess960 position, whose castling field may name any rook:
    // the board must hold together, and both castling forms must read back to it.
    if (setup_position(text.c_str(), true) >= 0) {
        fuzz_check_board();
        first = board;
        for (FenCastling form : {FEN_CASTLING_XFEN, FEN_CASTLING_SHREDDER}) {
            position_to_fen(fen, sizeof fen, form);
            fuzz_require(
                setup_position(fen, true) == ply && memcmp(&board, &first, sizeof board) == 0,
                "a written Chess960 record sets up another board");
        }
    }
    setup_position(INITIAL_FEN, false);
    return 0;
}
