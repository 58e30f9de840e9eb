// The opening book: the engine's own earlier games, kept in a PGN file, replayed at load
// time into move codes, and followed move by move while the game stays on one of them.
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

// Reads the move line of game `game` from the initial position, pair by pair: a number
// word carrying white's move ("12.Nf3") and a word with black's move, up to the word "*".
// Returns the number of slots used.
int read_move_line(const char* line, int game) {
    setup_position(INITIAL_FEN, false);
    book_active = 0;
    Move* slots = book_moves[game];
    size_t length = strlen(line);
    size_t pos = 0;
    int k = 0;
    for (;;) {
        char number_word[BOOK_LINE_SIZE];
        char black_word[BOOK_LINE_SIZE];
        if (pos >= length) break;
        int words = sscanf(line + pos, "%255s %255s", number_word, black_word);
        if (words < 1) break;
        // One blank is assumed after each word; blanks before a word are skipped by the
        // word scan.
        pos += strlen(number_word) + 2;
        if (words == 2) pos += strlen(black_word);
        if (number_word[0] < '1' || number_word[0] > '9') break;
        char white_text[BOOK_LINE_SIZE];
        if (sscanf(number_word, "%*[^.].%255[^.]", white_text) != 1) break;
        // A move that does not replay leaves the board where it was; the words after it
        // would be read for the wrong side to move and lie beyond the game's empty slot,
        // so the line ends here.
        if (!replay_book_move(white_text, WHITE, &slots[k++])) {
            book_games_cut++;
            break;
        }
        if (words < 2 || black_word[0] == '*') break;
        if (!replay_book_move(black_word, BLACK, &slots[k++])) {
            book_games_cut++;
            break;
        }
        if (k > BOOK_PLIES - 2) break;
    }
    if (k < BOOK_PLIES) slots[k] = NO_MOVE;
    return k;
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
    for (int g = 0; g < BOOK_GAMES; g++) book_game_side[g] = 2;
    // The book's games are replayed on the board only to read their moves, through the
    // game record, which announces no result.
    if (file) {
        char line[BOOK_LINE_SIZE];
        int game = 0;
        while (game < BOOK_GAMES && read_book_line(line, file)) {
            if (line[0] == '[') {
                read_tag_line(line, game);
            } else if (line[0] == '1') {
                read_move_line(line, game);
                if (book_moves[game][0] == NO_MOVE) {
                    book_game_side[game] = 2;
                } else if (book_game_side[game] != 2) {
                    book_game_count[book_game_side[game]]++;
                }
                game++;
            }
        }
        // Tags after the last move line name a game that never came: that row holds no
        // moves of this file and must not count as a game of either side.
        if (game < BOOK_GAMES) book_game_side[game] = 2;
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
        if (book_game_side[g] != s) continue;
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
        if (book_game_side[g] != s) continue;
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
        int side = book_game_side[g];
        if (side != WHITE && side != BLACK) continue;
        // A game stays only while it has followed every move so far and still has a
        // move for the position now reached.
        bool follows = ply >= 1 && ply <= BOOK_PLIES && book_moves[g][ply - 1] == move;
        bool continues = ply < BOOK_PLIES && book_moves[g][ply] != NO_MOVE;
        if (follows && continues) continue;
        book_game_count[side]--;
        book_game_side[g] = 2;
    }
}
