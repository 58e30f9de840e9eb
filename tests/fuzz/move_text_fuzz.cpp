// Fuzz target: move text as the interface or the book sends it, into move_from_text.
// The first byte picks a start position rich in special moves; the rest is split at
// line ends, and each piece is parsed (and, when it is a legal move, committed) in turn,
// so the game walks on into castling, en passant, promotion and the game ends. Each
// text gets a buffer of exactly its size (at least the 4 bytes the castling rewrite
// needs), so a read or write past it is caught.
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "book/book.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"
#include "movegen/notation.h"
#include "shell/game.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

const char* const kStartPositions[] = {
    INITIAL_FEN,
    "r3k2r/pppq1ppp/2n2n2/3pp3/1b1PP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 4 8",  // both castlings each
    "4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6 0 1",  // promotions, en passant
    "r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1",       // castling into and out of reach
    "7k/5Q2/8/8/8/8/8/K7 w - - 0 1",          // mate and stalemate in one
    "8/8/8/4k3/8/8/8/4K2N w - - 99 80",       // fifty-move rule next move
};
constexpr int kStartCount = sizeof kStartPositions / sizeof kStartPositions[0];

// The longest text a line read can hand over.
constexpr size_t MAX_TEXT = 254;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_new_game();
    if (size == 0) return 0;
    fuzz_require(setup_position(kStartPositions[data[0] % kStartCount]) >= 0,
                 "a start position is refused");
    book_off();

    size_t pos = 1;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n') end++;
        size_t length = end - pos;
        if (length > MAX_TEXT) length = MAX_TEXT;
        char* text = static_cast<char*>(malloc(length + 1 < 4 ? 4 : length + 1));
        memcpy(text, data + pos, length);
        text[length] = 0;
        Move played = -1;
        const int refusal = move_from_text(text, board.side_to_move, &played);
        free(text);
        fuzz_require((refusal == 0) == (played != NO_MOVE),
                     "a refusal with a move, or a move without one");
        if (refusal == 0) commit_move(played);
        pos = end + 1;
    }
    fuzz_check_board();
    return 0;
}
