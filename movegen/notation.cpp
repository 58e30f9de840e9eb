// The text forms of moves. Input is never turned into a move directly: the text only
// names a target square and some filters (piece, origin, file or rank of the origin,
// promotion), and the move is looked up among the legal moves of the position, so text
// can never make the engine play an illegal move.
#include "movegen/notation.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"

namespace {

// The kings' home squares, e1 and e8, the only squares castling starts from.
constexpr Square CASTLE_HOME_WHITE = 4;
constexpr Square CASTLE_HOME_BLACK = 60;

bool is_file_char(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank_char(char c) { return c >= '1' && c <= '8'; }

// The side a Chess960 castling move castles to: the rook it takes stands beyond the king
// on that side.
bool castles_long(Move m) { return move_to(m) < move_from(m); }

// The Chess960 castling move of side s to the long side or not among the legal moves of
// ply 0, or NO_MOVE.
Move find_chess960_castling(Side s, bool long_side) {
    gen_legal_moves(0, king_checkers(board.king_square[s], s), s);
    for (int i = 0; i < ply_move_count[0]; i++) {
        const Move m = ply_moves[0][i];
        if (is_chess960_castling(m) && castles_long(m) == long_side) return m;
    }
    return NO_MOVE;
}

// Every character test below looks at one character and only steps past it when it
// matched something other than the terminator, so the walk never leaves the string.

}  // namespace

int piece_from_letter(char letter, Side* side) {
    for (int i = 1; i <= 7; i++) {
        if (letter == piece_letters[i]) {
            if (side) *side = WHITE;
            return i;
        }
        if (letter == piece_letters[i] + 32) {
            if (side) *side = BLACK;
            return i;
        }
    }
    return 0;
}

int move_from_text(char* text, Side s, Move* out) {
    *out = NO_MOVE;
    PieceKind kind = PAWN;
    Square origin = -1;
    char disambiguation = 0;  // a file or a rank character, or 0 for none
    PieceKind promotion = 0;
    // Castling is the king's two-square move, so it is read as a king move to its target.
    // The buffer held at least "O-O" and its terminator, room enough for "Kg1". Only the
    // king on its home square castles: a king on d7 stepping to c8 is no O-O-O.
    bool castling = false;
    // In a Chess960 game castling is the move that lands the king on the g- or c-file,
    // wherever it starts; the text stays as it came.
    if (board.castling.chess960 && std::strncmp(text, "O-O", 3) == 0) {
        *out = find_chess960_castling(s, std::strncmp(text, "O-O-O", 5) == 0);
        return *out == NO_MOVE ? MOVE_TEXT_ILLEGAL : 0;
    }
    if (std::strncmp(text, "O-O-O", 5) == 0) {
        std::strcpy(text, s == WHITE ? "Kc1" : "Kc8");
        castling = true;
    } else if (std::strncmp(text, "O-O", 3) == 0) {
        std::strcpy(text, s == WHITE ? "Kg1" : "Kg8");
        castling = true;
    }

    const char* p = text;
    // Only upper case names a piece, so that a leading b is always the b-file.
    if (*p >= 'A' && *p <= 'Z') {
        kind = NONE;
        for (PieceKind k = PAWN; k <= QUEEN; k++) {
            if (*p == piece_letters[k]) kind = k;
        }
        if (kind == NONE) return MOVE_TEXT_NONE;
        p++;
    }
    if (*p == 'x') p++;
    if (is_rank_char(*p)) {
        disambiguation = *p++;
        if (*p == 'x') p++;
    }
    if (!is_file_char(*p)) return MOVE_TEXT_NONE;
    int target_file = *p++ - 'a';
    if (*p == 'x') p++;
    if (is_file_char(*p)) {
        disambiguation = (char)('a' + target_file);
        target_file = *p++ - 'a';
    }
    if (!is_rank_char(*p)) return MOVE_TEXT_NONE;
    Square target = (*p - '1') * 8 + target_file;
    char c = p[1];
    if (c < '0') {
        // End of the text, or a check, mate or annotation mark that carries nothing.
    } else if (c == '=') {
        promotion = piece_from_letter(p[2], nullptr);
    } else {
        // Coordinate notation: what was read is the origin, the next square the target.
        if (!is_file_char(c) || !is_rank_char(p[2])) return MOVE_TEXT_NONE;
        origin = target;
        target = (p[2] - '1') * 8 + (c - 'a');
        promotion = piece_from_letter(p[3], nullptr);
    }

    Square king = board.king_square[s];
    Bitboard checkers =
        square_attackers(king, s) |
        (pawn_capture_mask[0][s][king] & board.side_sets[s ^ 1] & board.piece_sets[PAWN]);
    gen_legal_moves(0, checkers, s);

    // The last passing move wins, so a promotion written without a letter takes the
    // bishop, the last of the four the generator lists for one square.
    for (int i = 0; i < ply_move_count[0]; i++) {
        Move m = ply_moves[0][i];
        if (move_to(m) != target) continue;
        if (origin >= 0 ? move_from(m) != origin : move_piece(m) != kind) continue;
        if (is_file_char(disambiguation) && file_of(move_from(m)) != disambiguation - 'a') continue;
        if (is_rank_char(disambiguation) && rank_of(move_from(m)) != disambiguation - '1') continue;
        if (promotion != 0 && move_promotion(m) != promotion) continue;
        if (castling && move_from(m) != (s == WHITE ? CASTLE_HOME_WHITE : CASTLE_HOME_BLACK))
            continue;
        // Chess960 castling is the king taking its own rook: only coordinates name it
        // that way; "Kf1" never means castling with the rook on f1.
        if (is_chess960_castling(m) && origin < 0) continue;
        *out = m;
    }
    // Coordinates of the king's move to its castling square ("e1g1", as some interfaces
    // write castling in Chess960 too) mean castling when no other move goes there.
    if (*out == NO_MOVE && board.castling.chess960 && origin == king &&
        rank_of(target) == rank_of(king) &&
        (file_of(target) == CASTLE_KING_FILE_SHORT || file_of(target) == CASTLE_KING_FILE_LONG))
        *out = find_chess960_castling(s, file_of(target) == CASTLE_KING_FILE_LONG);
    return *out == NO_MOVE ? MOVE_TEXT_ILLEGAL : 0;
}

void move_to_text(Move m, char* out) {
    Square from = move_from(m);
    Square to = move_to(m);
    int n = 0;
    out[n++] = (char)('a' + file_of(from));
    out[n++] = (char)('1' + rank_of(from));
    out[n++] = (char)('a' + file_of(to));
    out[n++] = (char)('1' + rank_of(to));
    if (move_promotion(m) != 0 && !is_chess960_castling(m))
        out[n++] = (char)(piece_letters[move_promotion(m)] + 32);
    out[n] = 0;
}

void print_move(Move m) {
    if (is_chess960_castling(m)) {
        std::fputs(castles_long(m) ? "O-O-O" : "O-O", stdout);
        return;
    }
    Square from = move_from(m);
    Square to = move_to(m);
    std::printf("%c%c%c%c", 'a' + file_of(from), '1' + rank_of(from), 'a' + file_of(to),
                '1' + rank_of(to));
    if (move_promotion(m) != 0) std::printf("%c", piece_letters[move_promotion(m)] + 32);
}
