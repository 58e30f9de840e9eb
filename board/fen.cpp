#include "board/fen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"

namespace {

// The clock must not overflow the 32-bit game counter.
constexpr long MAX_HALF_MOVE_CLOCK = 1 << 19;
// A full-move number is only a count, so any is taken; one beyond this (far past any game)
// is held here, so that the count and the moves played after it stay within 32 bits.
constexpr long LARGEST_MOVE_NUMBER = 1000000000;

// One blank-separated field of the record, copied into storage of `size` bytes. Returns
// where the scan goes on, and sets *overlong when the field did not fit.
const char* next_field(const char* p, char* out, size_t size, bool* overlong) {
    while (*p && isspace((unsigned char)*p)) p++;
    size_t n = 0;
    while (*p && !isspace((unsigned char)*p)) {
        if (n + 1 < size)
            out[n++] = *p;
        else
            *overlong = true;
        p++;
    }
    out[n] = 0;
    return p;
}

// A number field as "%d" reads it: an optional sign and digits; false when there is none.
bool read_number(const char* text, long* value) {
    char* end;
    long v = strtol(text, &end, 10);
    if (end == text) return false;
    *value = v;
    return true;
}

// Whether the material could have come from a game: at most eight pawns a side, and no
// more promoted pieces than missing pawns. It also keeps every move list within bounds.
bool material_possible(Side s) {
    const Bitboard own = board.side_sets[s];
    const int pawns = pop_count(own & board.piece_sets[PAWN]);
    int extra = 0;
    const int usual[8] = {0, 0, 2, 1, 0, 2, 2, 1};
    for (PieceKind k = KNIGHT; k <= QUEEN; k++) {
        if (k == KING || k == EN_PASSANT) continue;
        int n = pop_count(own & board.piece_sets[k]);
        if (n > usual[k]) extra += n - usual[k];
    }
    return pawns <= 8 && extra <= 8 - pawns;
}

// The kind of a placement letter: upper case white, lower case black; NONE otherwise.
PieceKind piece_from_fen_letter(char letter, Side* side) {
    for (PieceKind k = PAWN; k <= QUEEN; k++) {
        if (k == EN_PASSANT) continue;
        if (letter == piece_letters[k]) {
            *side = WHITE;
            return k;
        }
        if (letter == piece_letters[k] + 32) {
            *side = BLACK;
            return k;
        }
    }
    return NONE;
}

// Reads the placement onto the cleared board; false for anything that is not a piece
// letter, a digit 1-8 or '/', for squares beyond the eighth file or rank, for fewer than
// eight ranks (a rank may be short or empty, but each has its field, so a lone rank is
// no board), and for a pawn on the first or last rank, where no pawn can stand.
bool place_pieces(const char* placement) {
    int rank = 7, file = 0;
    for (const char* p = placement; *p; p++) {
        const char ch = *p;
        if (ch == '/') {
            if (--rank < 0) return false;
            file = 0;
            continue;
        }
        if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) return false;
            continue;
        }
        Side c;
        const PieceKind k = piece_from_fen_letter(ch, &c);
        if (k == NONE || file > 7) return false;
        if (k == PAWN && (rank == 0 || rank == 7)) return false;
        const Square q = rank * 8 + file;
        if (k == KING)
            board.king_square[c] = q;
        else
            board.material_balance += c == WHITE ? piece_value[k] : -piece_value[k];
        board.position_key ^= piece_key(c, k, q);
        board.piece_sets[k] |= square_bit[q];
        board.side_sets[c] |= square_bit[q];
        file++;
    }
    return rank == 0;
}

// Drops the castling rights whose king and rook are not on their home squares, so that
// the generator never registers a castling move that would corrupt the board.
void drop_impossible_castling() {
    struct Right {
        int flag;
        Side side;
        Square king, rook;
    };
    static const Right rights[4] = {{CASTLE_SHORT_WHITE, WHITE, KING_HOME_WHITE, 7},
                                    {CASTLE_LONG_WHITE, WHITE, KING_HOME_WHITE, 0},
                                    {CASTLE_SHORT_BLACK, BLACK, KING_HOME_BLACK, 63},
                                    {CASTLE_LONG_BLACK, BLACK, KING_HOME_BLACK, 56}};
    for (const Right& r : rights) {
        const Bitboard own = board.side_sets[r.side];
        const bool king_home = own & board.piece_sets[KING] & square_bit[r.king];
        const bool rook_home = own & board.piece_sets[ROOK] & square_bit[r.rook];
        if (!king_home || !rook_home) board.castle_ep_flags &= ~r.flag;
    }
}

// An en-passant square stands only just behind an enemy pawn that has made its double
// step: on the sixth rank with white to move, the third with black, and both it and the
// square the pawn started from are empty. Whether the capture is legal (it may expose
// the king, or answer a check) is the generators' test, as after a double step in play.
bool en_passant_possible(Square e) {
    const Side mover = board.side_to_move;
    if (rank_of(e) != (mover == WHITE ? 5 : 2)) return false;
    const Square pawn = mover == WHITE ? e - 8 : e + 8;
    const Square start = mover == WHITE ? e + 8 : e - 8;
    if (occupancy_of(board) & (square_bit[e] | square_bit[start])) return false;
    return board.side_sets[mover ^ 1] & board.piece_sets[PAWN] & square_bit[pawn];
}

}  // namespace

int setup_position(const char* text) {
    // Built on the board itself so the attack queries can judge it; the old position is
    // put back whole when the record is refused.
    static Position previous;
    previous = board;

    char placement[128], side[2], castling[8], en_passant[4], clock[16], moves[16], extra[2];
    bool overlong = false;
    const char* p = next_field(text, placement, sizeof placement, &overlong);
    bool placement_overlong = overlong;
    overlong = false;
    p = next_field(p, side, sizeof side, &overlong);
    const bool side_overlong = overlong;
    p = next_field(p, castling, sizeof castling, &overlong);
    p = next_field(p, en_passant, sizeof en_passant, &overlong);
    p = next_field(p, clock, sizeof clock, &overlong);
    p = next_field(p, moves, sizeof moves, &overlong);
    next_field(p, extra, sizeof extra, &overlong);

    for (PieceKind k = 0; k < 8; k++) board.piece_sets[k] = 0;
    board.side_sets[WHITE] = board.side_sets[BLACK] = 0;
    board.position_key = 0;
    board.material_balance = 0;

    long half_moves = 0, full_moves = 1;
    if (clock[0]) read_number(clock, &half_moves);
    if (moves[0]) read_number(moves, &full_moves);
    if (full_moves < 1) full_moves = 1;  // a record that counts from 0 means the first move
    if (full_moves > LARGEST_MOVE_NUMBER) full_moves = LARGEST_MOVE_NUMBER;

    bool ok = !placement_overlong && placement[0] && place_pieces(placement);
    ok = ok && pop_count(board.side_sets[WHITE] & board.piece_sets[KING]) == 1 &&
         pop_count(board.side_sets[BLACK] & board.piece_sets[KING]) == 1;
    // The side to move is w or b (white when the field is left out), and nothing follows
    // the last field: a record that says more than a FEN can is no FEN.
    ok = ok && !side_overlong && (side[0] == 0 || side[0] == 'w' || side[0] == 'b');
    ok = ok && extra[0] == 0;
    board.side_to_move = side[0] == 'b' ? BLACK : WHITE;
    // The side not to move must not stand in check: its king could be taken.
    const Side waiting = board.side_to_move ^ 1;
    ok = ok && !square_attacked(board.king_square[waiting], waiting);
    ok = ok && material_possible(WHITE) && material_possible(BLACK);
    ok = ok && half_moves >= 0 && half_moves <= MAX_HALF_MOVE_CLOCK;
    if (!ok) {
        board = previous;
        return -1;
    }

    board.castle_ep_flags = 0;
    for (const char* c = castling; *c; c++) {
        if (*c == 'K')
            board.castle_ep_flags |= CASTLE_SHORT_WHITE;
        else if (*c == 'k')
            board.castle_ep_flags |= CASTLE_SHORT_BLACK;
        else if (*c == 'Q')
            board.castle_ep_flags |= CASTLE_LONG_WHITE;
        else if (*c == 'q')
            board.castle_ep_flags |= CASTLE_LONG_BLACK;
    }
    drop_impossible_castling();
    if (en_passant[0] >= 'a' && en_passant[0] <= 'h' && en_passant[1] >= '1' &&
        en_passant[1] <= '8') {
        const Square e = (en_passant[0] - 'a') + 8 * (en_passant[1] - '1');
        if (en_passant_possible(e)) board.castle_ep_flags |= e;
    }

    // The game's plies count from here, so a long game given as a record has the whole
    // key history ahead of it.
    board.game_counter = board.side_to_move + (int32_t)half_moves * CLOCK_UNIT;
    board.first_move_number = (int32_t)full_moves;
    const int ply = game_ply(board.game_counter);
    // Keys of an earlier game must not count as repetitions of the new position, and the
    // set-up position itself is the first of the game's positions that can repeat.
    for (int i = 0; i < ply; i++) board.key_history[i] = 0;
    board.key_history[ply] = history_key(board.side_to_move);
    return ply;
}

void position_to_fen(char* out, size_t size) {
    char text[128];
    size_t n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const Square q = rank * 8 + file;
            const Bitboard b = square_bit[q];
            if (!(occupancy_of(board) & b)) {
                empty++;
                continue;
            }
            if (empty) text[n++] = (char)('0' + empty);
            empty = 0;
            PieceKind k = NONE;
            for (PieceKind i = PAWN; i <= QUEEN; i++)
                if (board.piece_sets[i] & b) k = i;
            char letter = piece_letters[k];
            if (board.side_sets[BLACK] & b) letter += 32;
            text[n++] = letter;
        }
        if (empty) text[n++] = (char)('0' + empty);
        if (rank) text[n++] = '/';
    }
    text[n] = 0;

    char rights[5];
    int r = 0;
    const int flags = board.castle_ep_flags;
    if (flags & CASTLE_SHORT_WHITE) rights[r++] = 'K';
    if (flags & CASTLE_LONG_WHITE) rights[r++] = 'Q';
    if (flags & CASTLE_SHORT_BLACK) rights[r++] = 'k';
    if (flags & CASTLE_LONG_BLACK) rights[r++] = 'q';
    if (!r) rights[r++] = '-';
    rights[r] = 0;

    char ep[3] = "-";
    if (ep_square(flags)) {
        ep[0] = (char)('a' + file_of(ep_square(flags)));
        ep[1] = (char)('1' + rank_of(ep_square(flags)));
        ep[2] = 0;
    }
    snprintf(out, size, "%s %c %s %s %d %d", text, board.side_to_move == BLACK ? 'b' : 'w', rights,
             ep, fifty_clock(board.game_counter), full_move_number(board));
}
