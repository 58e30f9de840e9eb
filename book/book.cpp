// The opening book: the engine's own earlier games (or the games of a file the user
// names), kept in a PGN file, replayed at load time into move codes, and followed move by
// move while the game stays on one of them.
#include "book/book.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/fen.h"
#include "game/record.h"
#include "movegen/notation.h"
#include "search/control.h"

int book_game_side[BOOK_GAMES];
int book_game_count[2];
Move book_moves[BOOK_GAMES][BOOK_PLIES];
int book_active;
char book_file_name[BOOK_PATH_SIZE] = "quorvanebook.pgn";
const char* book_source;
BookEnd book_end;
const char* book_end_path;
int book_games_cut;
void (*report_book_word)(const char* word, bool illegal);
#ifdef QUORVANE_DATADIR
const char* const installed_book_file = QUORVANE_DATADIR "/quorvanebook.pgn";
#else
const char* const installed_book_file = nullptr;
#endif

namespace {

// The folder of the running program into path (BOOK_PATH_SIZE bytes), from the kernel's
// name of it: argv[0] may be a bare name found on PATH. False when it cannot be read.
bool executable_folder(char* path) {
    const ssize_t n = readlink("/proc/self/exe", path, BOOK_PATH_SIZE - 1);
    if (n <= 0) return false;
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (!slash) return false;
    *slash = 0;
    return true;
}

}  // namespace

const char* executable_book_file() {
#ifdef QUORVANE_DATADIR_FROM_BINDIR
    static char path[BOOK_PATH_SIZE];
    static int known = 0;  // 1 found, -1 none
    if (known) return known > 0 ? path : nullptr;
    known = -1;
    if (!executable_folder(path)) return nullptr;
    // Each leading ".." of the data folder's relative place climbs out of one folder.
    const char* rest = QUORVANE_DATADIR_FROM_BINDIR;
    char* slash;
    while (strncmp(rest, "../", 3) == 0 && (slash = strrchr(path, '/')) != nullptr) {
        *slash = 0;
        rest += 3;
    }
    size_t used = strlen(path);
    int w = snprintf(path + used, sizeof path - used, "/%s/%s", rest, BOOK_FILE);
    if (w < 0 || (size_t)w >= sizeof path - used) return nullptr;
    known = 1;
    return path;
#else
    return nullptr;
#endif
}

const char* build_tree_book_file() {
#if defined(QUORVANE_BUILD_DIR) && defined(QUORVANE_SOURCE_BOOK)
    static int known = 0;  // 1 built here, -1 not
    if (known) return known > 0 ? QUORVANE_SOURCE_BOOK : nullptr;
    known = -1;
    char folder[BOOK_PATH_SIZE];
    char build[PATH_MAX];
    // The build folder's real name: the kernel names the program without symbolic links.
    if (!executable_folder(folder) || realpath(QUORVANE_BUILD_DIR, build) == nullptr)
        return nullptr;
    if (strcmp(folder, build) != 0) return nullptr;
    known = 1;
    return QUORVANE_SOURCE_BOOK;
#else
    return nullptr;
#endif
}

namespace {

// The book as load_book left it, for rewind_book.
int loaded_game_side[BOOK_GAMES];
int loaded_game_count[2];
int loaded_active;

// The value of a tag that names the engine starts with its quote and these letters.
constexpr const char* ENGINE_TAG_VALUE = "\"Quorvane";
constexpr int ENGINE_TAG_LENGTH = 8;

// Bytes of the file the current load has read, against BOOK_BYTES.
long bytes_read;

// Text never holds a control byte other than the tab and the line ends: one of them means
// the file is no PGN (or no longer is from here), and nothing after it is read.
bool is_binary_byte(int c) { return (c < ' ' && c != '\t' && c != '\n' && c != '\r') || c == 0x7f; }

// Reads one line (its line end kept) into buf, which holds BOOK_LINE_SIZE bytes; 0 at
// the end of the file, and when reading stops early (binary content, or BOOK_BYTES
// read: book_end says which), the line begun then dropped. One byte is kept back, so a
// read holds at most BOOK_LINE_SIZE - 2 characters.
int read_book_line(char* buf, FILE* file) {
    int n = 0;
    while (n < BOOK_LINE_SIZE - 2) {
        int c = fgetc(file);
        if (c == EOF) break;
        if (++bytes_read > BOOK_BYTES) {
            book_end = BOOK_TOO_LONG;
            return 0;
        }
        if (is_binary_byte(c)) {
            book_end = BOOK_BINARY;
            return 0;
        }
        buf[n++] = (char)c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n > 0;
}

// A tag naming the engine says which colour it had in that game: the Black tag means it
// played black, any other tag (White, or one of another name) that it played white.
void read_tag_line(const char* line, int game) {
    char name[BOOK_LINE_SIZE];
    char value[BOOK_LINE_SIZE];
    if (sscanf(line, "%255s %255s", name, value) != 2) return;
    if (strncmp(value, ENGINE_TAG_VALUE, ENGINE_TAG_LENGTH) != 0) return;
    book_game_side[game] = strncmp(name, "[Black", 6) == 0 ? BLACK : WHITE;
}

// Replays one book move: the parser finds it among the legal moves and stores it in the
// slot, and the game takes it; 0 when the text is no legal move of `side` here.
int replay_book_move(const char* word, Side side, Move* slot) {
    // The parser may rewrite castling text in place, so it gets its own copy.
    char text[BOOK_LINE_SIZE];
    snprintf(text, sizeof text, "%s", word);
    int refusal = move_from_text(text, side, slot);
    if (refusal == 0 && play_move(*slot) >= 0) {
        // Every move played into the game ages the search tables; the replay keeps them
        // as a game of the book's moves would have left them.
        age_search_tables();
        return 1;
    }
    if (report_book_word) {
        // The word goes out as text: no byte of it may reach a terminal or interface raw.
        for (char* p = text; *p; p++)
            if (*p < ' ' || *p > '~') *p = '?';
        report_book_word(text, refusal == MOVE_TEXT_ILLEGAL);
    }
    return 0;
}

// The reading of one file's movetext, word by word across its lines: the standard export
// form (move numbers with or without a blank, "12..." before black's move, comments in
// braces or after a semicolon, variations in parentheses, NAGs, move suffixes, the
// result) and the book's own form ("1.e4 e5 2.Nf3 ... *" on one line) alike.
struct MoveTextReader {
    // The default book gives only the games a tag names the engine in; a file the user
    // named gives every game.
    bool every_game;
    int game;          // the row the game being read fills
    bool begun;        // a word of its movetext has come: a tag line now starts the next game
    bool done;         // its row is full or cut short: the words up to its result are skipped
    int plies;         // slots filled
    bool set_up;       // a FEN tag: the moves start from another position than the book's
    bool in_comment;   // inside {...}
    bool in_line_end;  // after ';', up to the line end
    int variation;     // nesting depth of (...)
    char word[BOOK_LINE_SIZE];
    size_t length;  // of word; a word longer than it holds keeps its start
};

MoveTextReader reader;

// Whether the engine may play side s's moves from row g.
bool row_serves(int g, Side s) {
    return book_game_side[g] == s || book_game_side[g] == BOOK_ROW_BOTH;
}

// A game's result ends its movetext.
bool is_result(const char* w) {
    return strcmp(w, "*") == 0 || strcmp(w, "1-0") == 0 || strcmp(w, "0-1") == 0 ||
           strcmp(w, "1/2-1/2") == 0;
}

// The row of the game just read: its moves end at the first empty slot, and a game
// whose first move did not replay is no game. A file the user named gives every game to
// both sides, unless a tag names the engine's own.
void finish_game() {
    MoveTextReader& r = reader;
    if (!r.begun || r.game == BOOK_GAMES) return;
    Move* slots = book_moves[r.game];
    if (r.plies < BOOK_PLIES) slots[r.plies] = NO_MOVE;
    int& side = book_game_side[r.game];
    if (r.every_game && side == BOOK_ROW_UNUSED) side = BOOK_ROW_BOTH;
    if (slots[0] == NO_MOVE) side = BOOK_ROW_UNUSED;
    if (side == WHITE || side == BOOK_ROW_BOTH) book_game_count[WHITE]++;
    if (side == BLACK || side == BOOK_ROW_BOTH) book_game_count[BLACK]++;
    r.game++;
    r.begun = r.done = r.set_up = false;
    r.plies = 0;
    r.variation = 0;
}

// The move text of a word: the word without its move number ("12.", "12...") and its
// suffixes ("!", "?!"); empty for a word that is only a number, dots or a suffix.
const char* move_text_of(char* w) {
    const char* p = w;
    while (*p >= '0' && *p <= '9') p++;
    // Digits not followed by a dot are no move number: the parser judges them.
    if (*p == '.' || p == w) {
        while (*p == '.') p++;
    } else {
        p = w;
    }
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == '!' || p[n - 1] == '?')) n--;
    w[(p - w) + n] = 0;
    return p;
}

// One word of the movetext outside comments and variations.
void take_word(char* w) {
    MoveTextReader& r = reader;
    if (r.game == BOOK_GAMES) return;  // the book is full
    if (!r.begun) {
        // The game's moves are replayed from the initial position to learn their codes.
        setup_position(INITIAL_FEN, false);
        book_active = 0;
        r.begun = true;
        // A game from a set-up position is passed over: its moves might replay from the
        // initial position too, as a line that no game played.
        r.done = r.set_up;
    }
    if (is_result(w)) {
        finish_game();
        return;
    }
    if (r.done || w[0] == '$') return;  // a NAG, "$" and its number
    const char* text = move_text_of(w);
    if (!text[0]) return;
    if (is_result(text)) {  // "1.*": a number before the result
        finish_game();
        return;
    }
    // A move that does not replay leaves the board where it was, and the moves after it
    // would be read for the wrong position: the game's row ends before it.
    if (!replay_book_move(text, board.side_to_move, &book_moves[r.game][r.plies])) {
        book_games_cut++;
        r.done = true;
        return;
    }
    if (++r.plies == BOOK_PLIES) r.done = true;
}

void end_word() {
    MoveTextReader& r = reader;
    if (r.length == 0) return;
    r.word[r.length] = 0;
    r.length = 0;
    if (r.variation == 0) take_word(r.word);
}

// Reads a piece of movetext, character by character: a word, a comment or a variation
// may go on into the next piece.
void read_move_text(const char* text) {
    MoveTextReader& r = reader;
    for (const char* p = text; *p; p++) {
        const char c = *p;
        if (r.in_comment) {
            r.in_comment = c != '}';
        } else if (r.in_line_end) {
            r.in_line_end = c != '\n';
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == ';' ||
                   c == '(' || c == ')') {
            end_word();
            r.in_comment = c == '{';
            r.in_line_end = c == ';';
            if (c == '(') r.variation++;
            if (c == ')' && r.variation > 0) r.variation--;
        } else if (r.length + 1 < sizeof r.word) {
            r.word[r.length++] = c;
        }
    }
}

// Reads the games of an open book file into the rows. A line that begins with '[' is a
// tag, and once a game's movetext has begun it starts the next game; one that begins with
// '%' is left out whole; all else is movetext. Lines longer than a read are taken in
// pieces: a tag's rest is skipped, movetext reads on.
void read_games(FILE* file, bool every_game) {
    reader = MoveTextReader{};
    reader.every_game = every_game;
    char line[BOOK_LINE_SIZE];
    bool line_start = true, skip_rest = false;
    while (reader.game < BOOK_GAMES && read_book_line(line, file)) {
        const bool first_piece = line_start;
        line_start = strchr(line, '\n') != nullptr;
        if (!first_piece) {
            if (!skip_rest) read_move_text(line);
            continue;
        }
        skip_rest = false;
        if (!reader.in_comment && (line[0] == '[' || line[0] == '%')) {
            skip_rest = true;
            if (line[0] == '%') continue;
            end_word();
            finish_game();
            if (reader.game < BOOK_GAMES) read_tag_line(line, reader.game);
            if (strncmp(line, "[FEN ", 5) == 0) reader.set_up = true;
            continue;
        }
        read_move_text(line);
    }
    end_word();
    finish_game();
    // Tags after the last game name a game that never came: that row holds no moves of
    // this file and must not count as a game of either side.
    if (reader.game < BOOK_GAMES) book_game_side[reader.game] = BOOK_ROW_UNUSED;
}

// Opens `path` for reading when it is a regular file. The open never waits (a FIFO with
// no writer would block it for good) and a device, FIFO, socket or folder is refused:
// none of them ends like a file, and /dev/zero would feed the reader forever. A refusal
// is kept in book_end; a file that is not there, or not readable, is no book, silently.
FILE* open_regular_file(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        // A socket cannot be opened at all.
        if (errno == ENXIO) {
            book_end = BOOK_NOT_REGULAR;
            book_end_path = path;
        }
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        book_end = BOOK_NOT_REGULAR;
        book_end_path = path;
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

// The working directory's book, else the repository's for a program in its build tree,
// else the one installed beside the executable, else the one at the configured path; a book that cannot be opened is no error, the engine then
// plays without one.
FILE* open_book() {
    // An empty name is the front end's way to say: no book at all.
    book_source = nullptr;
    if (book_file_name[0] == 0) return nullptr;
    book_source = book_file_name;
    FILE* file = open_regular_file(book_file_name);
    if (file) return file;
    // Only the default name falls back to the installed book; a file the user named
    // is that file or none.
    const char* no_installed = getenv(NO_INSTALLED_BOOK_VARIABLE);
    if (strcmp(book_file_name, BOOK_FILE) != 0 || (no_installed && no_installed[0])) {
        book_source = nullptr;
        return nullptr;
    }
    const char* installed[3] = {build_tree_book_file(), executable_book_file(),
                                installed_book_file};
    for (const char* path : installed) {
        if (!path) continue;
        book_source = path;
        file = open_regular_file(path);
        if (file) {
            // The working directory's file, if refused, was then no more than a missing one.
            book_end = BOOK_READ_WHOLE;
            book_end_path = nullptr;
            return file;
        }
    }
    book_source = nullptr;
    return nullptr;
}

}  // namespace

const char* book_end_text() {
    static char too_long[64];
    switch (book_end) {
        case BOOK_NOT_REGULAR: return "not a regular file";
        case BOOK_BINARY: return "binary content, the games before it kept";
        case BOOK_TOO_LONG:
            snprintf(too_long, sizeof too_long, "longer than %ld MiB, the games before kept",
                     BOOK_BYTES >> 20);
            return too_long;
        default: return nullptr;
    }
}

void load_book() {
    book_end = BOOK_READ_WHOLE;
    book_end_path = nullptr;
    book_games_cut = 0;
    bytes_read = 0;
    FILE* file = open_book();
    book_game_count[WHITE] = 0;
    book_game_count[BLACK] = 0;
    for (int g = 0; g < BOOK_GAMES; g++) book_game_side[g] = BOOK_ROW_UNUSED;
    // The book's games are replayed on the board only to read their moves, through the
    // game record, which announces no result.
    if (file) {
        // The default book holds the engine's own games, each named by a tag; a file the
        // user names is the user's choice of games, all of them read.
        read_games(file, strcmp(book_file_name, BOOK_FILE) != 0);
        if (book_end != BOOK_READ_WHOLE) book_end_path = book_source;
        fclose(file);
    }
    setup_position(INITIAL_FEN, false);
    book_active = book_game_count[WHITE] > 0 || book_game_count[BLACK] > 0;
    memcpy(loaded_game_side, book_game_side, sizeof loaded_game_side);
    memcpy(loaded_game_count, book_game_count, sizeof loaded_game_count);
    loaded_active = book_active;
}

void book_off() { book_active = 0; }

void rewind_book() {
    memcpy(book_game_side, loaded_game_side, sizeof book_game_side);
    memcpy(book_game_count, loaded_game_count, sizeof book_game_count);
    // The games are standard chess: a Chess960 game never follows them, not even from the
    // standard array, whose castling is another move there.
    book_active = loaded_active && !board.castling.chess960;
}

int book_moves_here(Move* moves, int* games, int max) {
    if (!book_active) return 0;
    Side s = board.side_to_move;
    int ply = game_ply(board.game_counter);
    if (ply >= BOOK_PLIES) return 0;
    int n = 0;
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (!row_serves(g, s)) continue;
        Move m = book_moves[g][ply];
        if (m == NO_MOVE) continue;
        int k = 0;
        while (k < n && moves[k] != m) k++;
        if (k == n) {
            if (n == max) continue;
            moves[n] = m;
            games[n++] = 0;
        }
        games[k]++;
    }
    return n;
}

Move choose_book_move() {
    Side s = board.side_to_move;
    int ply = game_ply(board.game_counter);
    if (book_game_count[s] == 0 || ply >= BOOK_PLIES) {
        book_active = 0;
        return NO_MOVE;
    }
    // Every remaining game is equally likely, so a move that more games continued with
    // is played more often.
    int r = rand() % book_game_count[s];
    Move move = NO_MOVE;
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (!row_serves(g, s)) continue;
        if (r-- == 0) {
            move = book_moves[g][ply];
            break;
        }
    }
    if (move == NO_MOVE) {
        book_active = 0;
        return NO_MOVE;
    }
    search.pv_moves[0][0] = move;
    return move;
}

void prune_book(Move move) {
    int ply = game_ply(board.game_counter);
    for (int g = 0; g < BOOK_GAMES; g++) {
        const int side = book_game_side[g];
        if (side == BOOK_ROW_UNUSED) continue;
        // A game stays only while it has followed every move so far and still has a
        // move for the position now reached.
        bool follows = ply >= 1 && ply <= BOOK_PLIES && book_moves[g][ply - 1] == move;
        bool continues = ply < BOOK_PLIES && book_moves[g][ply] != NO_MOVE;
        if (follows && continues) continue;
        if (row_serves(g, WHITE)) book_game_count[WHITE]--;
        if (row_serves(g, BLACK)) book_game_count[BLACK]--;
        book_game_side[g] = BOOK_ROW_UNUSED;
    }
}
