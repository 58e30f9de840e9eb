// Moves entering the game from the shell: the game record plays them, and the shell
// keeps the book and the search tables in step and tells the interface the result.
#include "shell/game.h"

#include <cstdio>

#include "board/fen.h"
#include "book/book.h"
#include "search/control.h"
#include "search/root.h"
#include "shell/settings.h"

int announce_game_end = 1;

namespace {

// The game record plays the move; the book drops the games that left it, and the search
// tables age by one move.
int commit_silently(Move move) {
    int code = play_move(move);
    if (code < 0) return code;
    if (book_active) prune_book(move);
    age_style_state();
    return code;
}

}  // namespace

void start_new_game() {
    load_book();
    // The standard array as a Chess960 position, whose castling the book's games
    // (standard chess) do not know.
    if (settings.chess960) {
        setup_position(INITIAL_FEN, true);
        book_off();
    }
    start_game_record(nullptr);
}

int set_up_game(const char* fen) {
    int ply = setup_position(fen, settings.chess960);
    if (ply < 0) return ply;
    book_off();
    start_game_record(fen);
    return ply;
}

int take_back(int plies) {
    int keep = rewind_record(plies);
    if (keep < 0) return -1;
    if (record_starts_with_book())
        rewind_book();
    else
        book_off();
    // The moves are replayed as they were first played, without their result lines:
    // the interface has seen those already.
    int code = GAME_ON;
    for (int i = 0; i < keep; i++) code = commit_silently(recorded_move(i));
    game_over = code > 0;
    return 0;
}

int commit_move(Move move) {
    int code = commit_silently(move);
    if (code < 0 || !announce_game_end) return code;
    if (code == DRAW_REPETITION) printf("1/2-1/2 {Draw by Repetition}\n");
    if (code == DRAW_FIFTY_MOVES) printf("1/2-1/2 {Draw by Fifty Move Rule}\n");
    if (code == DRAW_MATERIAL) printf("1/2-1/2 {Insufficient material}\n");
    if (code == WHITE_MATED) printf("0-1 {Black mates}\n");
    if (code == BLACK_MATED) printf("1-0 {White mates}\n");
    if (code == STALEMATE) printf("1/2-1/2 {Stalemate}\n");
    return code;
}
