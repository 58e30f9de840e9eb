// Helpers shared by the move generation tests: set up a FEN and read a ply's list back
// as coordinate text, so expected orders can be written as plain move strings.
#pragma once
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "movegen/move_list.h"

// Coordinate text of one move: from, to, and the promotion letter in lower case.
inline std::string move_text(Move m) {
    std::string t;
    t += (char)('a' + file_of(move_from(m)));
    t += (char)('1' + rank_of(move_from(m)));
    t += (char)('a' + file_of(move_to(m)));
    t += (char)('1' + rank_of(move_to(m)));
    if (move_promotion(m)) t += (char)(piece_letters[move_promotion(m)] + 32);
    return t;
}

// The moves of a ply's list in order, separated by single blanks.
inline std::string list_text(int ply) {
    std::string t;
    for (int i = 0; i < ply_move_count[ply]; i++) {
        if (i) t += ' ';
        t += move_text(ply_moves[ply][i]);
    }
    return t;
}

// Only the moves of the list that leave square `from`, in order.
inline std::string moves_from_text(int ply, Square from) {
    std::string t;
    for (int i = 0; i < ply_move_count[ply]; i++) {
        if (move_from(ply_moves[ply][i]) != from) continue;
        if (!t.empty()) t += ' ';
        t += move_text(ply_moves[ply][i]);
    }
    return t;
}

// The checkers of the side to move in the current position.
inline Bitboard checkers_to_move() {
    const Side s = board.side_to_move;
    return king_checkers(board.king_square[s], s);
}

// Square index of a name like "e4".
inline Square square_of(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }
