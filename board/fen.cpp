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

// The rook a letter of the castling field names for side s, whose king stands on `king`
// (on its back rank), or -1. K and Q name the outermost rook on that side of the king, a
// file letter the rook on that file. Standard chess castles only with the king on the
// e-file and the rooks in the corners, which the file letters H and A name there too.
Square castling_rook_named(char letter, Side s, Square king, bool chess960) {
    const Square back_rank = s == WHITE ? 0 : 56;
    const Bitboard rooks = board.side_sets[s] & board.piece_sets[ROOK];
    const int king_file = file_of(king);
    Square rook = -1;
    if (letter == 'K' || letter == 'Q') {
        const bool long_side = letter == 'Q';
        for (int f = long_side ? 0 : 7; f != king_file; f += long_side ? 1 : -1) {
            if (rooks & square_bit[back_rank + f]) {
                rook = back_rank + f;
                break;
            }
        }
    } else if (letter >= 'A' && letter <= 'H' && letter - 'A' != king_file) {
        rook = back_rank + (letter - 'A');
    }
    if (rook < 0 || !(rooks & square_bit[rook])) return -1;
    if (!chess960 && (king != back_rank + 4 || (file_of(rook) != 0 && file_of(rook) != 7)))
        return -1;
    return rook;
}

// What castling with the rook of right `index` needs, from where king and rook start.
void add_castling_rule(CastlingRules& rules, int index, Square king, Square rook) {
    const bool short_side = rook > king;
    const Square king_to = castling_king_target(king, rook);
    const Square rook_to = castling_rook_target(king, rook);
    const Bitboard own_two = square_bit[king] | square_bit[rook];
    const Bitboard king_way = between_squares[king][king_to] | square_bit[king_to];
    const Bitboard rook_way = between_squares[rook][rook_to] | square_bit[rook_to];
    rules.rook_home[index] = rook;
    rules.must_be_empty[index] = (king_way | rook_way) & ~own_two;
    rules.king_path[index] = king_way & ~square_bit[king];
    rules.keep_mask[rook] &= ~castle_right_of_index(index);
    // A right in a Chess960 game is known by its rook's square as well, so that two
    // positions alike but for which rook may castle have different keys. The piece keys
    // of the kinds that never stand on the board serve: NONE for the king side, the
    // en-passant marker for the queen side.
    if (rules.chess960) rules.key ^= piece_key(index & 1, short_side ? NONE : EN_PASSANT, rook);
}

// Reads the castling field into the board's rights and castling rules. A right is kept
// only with its king on the back rank and its rook there, one right a side and wing (the
// first letter that names it); the rest of the field is passed over.
void set_up_castling(const char* field, bool chess960) {
    CastlingRules& rules = board.castling;
    rules.chess960 = chess960;
    rules.key = 0;
    for (int i = 0; i < CASTLE_RIGHT_COUNT; i++) {
        rules.rook_home[i] = -1;
        rules.must_be_empty[i] = rules.king_path[i] = 0;
    }
    for (Square q = 0; q < 64; q++) rules.keep_mask[q] = CASTLE_EP_FIELDS;
    rules.king_home[WHITE] = chess960 ? board.king_square[WHITE] : KING_HOME_WHITE;
    rules.king_home[BLACK] = chess960 ? board.king_square[BLACK] : KING_HOME_BLACK;
    // Standard chess has its rules whichever rights the record gives.
    if (!chess960)
        for (int i = 0; i < CASTLE_RIGHT_COUNT; i++) {
            const Square king = rules.king_home[i & 1];
            add_castling_rule(rules, i, king, i < 2 ? king + 3 : king - 4);
        }
    board.castle_ep_flags = 0;
    for (const char* c = field; *c; c++) {
        const Side s = *c >= 'a' ? BLACK : WHITE;
        const Square king = board.king_square[s];
        if (king != rules.king_home[s] || rank_of(king) != (s == WHITE ? 0 : 7)) continue;
        const Square rook =
            castling_rook_named((char)(s == BLACK ? *c - 32 : *c), s, king, chess960);
        if (rook < 0) continue;
        const int index = castle_right_index(s, rook < king);
        const int right = castle_right_of_index(index);
        if (board.castle_ep_flags & right) continue;
        if (chess960) add_castling_rule(rules, index, king, rook);
        board.castle_ep_flags |= right;
    }
    board.position_key ^= rules.key;
}

// The castling field of the board: KQkq in standard chess. In Chess960, Shredder's form
// names every right by its rook's file (HAha); X-FEN writes K or Q for a right of the
// outermost rook on its side and the file only for one with another rook beyond it.
void write_castling(char* out, FenCastling form) {
    const CastlingRules& rules = board.castling;
    static const int order[CASTLE_RIGHT_COUNT] = {
        castle_right_index(WHITE, false), castle_right_index(WHITE, true),
        castle_right_index(BLACK, false), castle_right_index(BLACK, true)};
    int n = 0;
    for (int index : order) {
        if (!(board.castle_ep_flags & castle_right_of_index(index))) continue;
        const Side s = index & 1;
        const bool long_side = index >= 2;
        const Square rook = rules.rook_home[index];
        const Bitboard rooks = board.side_sets[s] & board.piece_sets[ROOK];
        const Bitboard beyond = long_side ? rank_mask[rook] & (square_bit[rook] - 1)
                                          : rank_mask[rook] & ~(square_bit[rook] * 2 - 1);
        const bool by_file =
            rules.chess960 && (form == FEN_CASTLING_SHREDDER || (rooks & beyond) != 0);
        char letter = by_file ? (char)('A' + file_of(rook)) : long_side ? 'Q' : 'K';
        out[n++] = s == BLACK ? (char)(letter + 32) : letter;
    }
    if (!n) out[n++] = '-';
    out[n] = 0;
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

int setup_position(const char* text) { return setup_position(text, board.castling.chess960); }

int setup_position(const char* text, bool chess960) {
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

    set_up_castling(castling, chess960);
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

void position_to_fen(char* out, size_t size, FenCastling form) {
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

    char rights[CASTLE_RIGHT_COUNT + 1];
    write_castling(rights, form);
    const int flags = board.castle_ep_flags;

    char ep[3] = "-";
    if (ep_square(flags)) {
        ep[0] = (char)('a' + file_of(ep_square(flags)));
        ep[1] = (char)('1' + rank_of(ep_square(flags)));
        ep[2] = 0;
    }
    snprintf(out, size, "%s %c %s %s %d %d", text, board.side_to_move == BLACK ? 'b' : 'w', rights,
             ep, fifty_clock(board.game_counter), full_move_number(board));
}
