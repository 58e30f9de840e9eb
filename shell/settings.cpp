// The session's settings and the option table over them.
#include "shell/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "eval/network/accumulator.h"
#include "eval/network/file_format.h"
#include "eval/tuned.h"
#include "search/control.h"
#include "search/threads.h"
#include "shell/driver.h"
#include "shell/strength.h"
#include "shell/time_policy.h"

namespace {

// The size the tables were last given, MiB.
int sized_mib = DEFAULT_HASH_MIB;

// The whole text is a number from min to max.
bool read_spin(const char* value, int min, int max, int* out) {
    char* end = nullptr;
    // strtol skips leading blanks and takes a sign, and leaves end at the first character it can't
    // use.
    const long v = strtol(value, &end, 10);
    // Empty text leaves end at value, and "48x" leaves it at the x, so both are refused. The range
    // is checked while v is still a long, before it is narrowed to int.
    if (end == value || *end != 0 || v < min || v > max) return false;
    *out = (int)v;
    return true;
}

// On a refusal the field keeps its old value, because read_spin writes only after its checks pass.
// Callers can therefore hand in a field of settings directly.
OptionResult set_spin(const EngineOption& o, int* field, const char* value, char* message,
                      size_t size) {
    if (!read_spin(value, o.min, o.max, field)) {
        snprintf(message, size, "%s takes a number from %d to %d, not \"%s\"", o.name, o.min, o.max,
                 value);
        return OPTION_REFUSED;
    }
    return OPTION_SET;
}

OptionResult set_hash(const char* value, char* message, size_t size) {
    int mib;
    if (set_spin(*find_option("Hash"), &mib, value, message, size) != OPTION_SET)
        return OPTION_REFUSED;
    // This is only the size asked for; sized_mib still holds the size the tables were given. The
    // difference between the two is what start_tables_for_new_game acts on.
    settings.hash_mib = mib;
    if (game_in_progress) {
        snprintf(message, size, "Hash %d MiB from the next new game", mib);
        return OPTION_SET;
    }
    // size_tables_now takes the size from settings.hash_mib, so the assignment above has to come
    // first. If refused, it also puts the old size back there.
    return size_tables_now(message, size) ? OPTION_SET : OPTION_REFUSED;
}

OptionResult clear_hash(const char*, char*, size_t) {
    clear_style_state();
    return OPTION_SET;
}

// The selective style searches on this many threads; the classic one keeps to one.
OptionResult set_threads(const char* value, char* message, size_t size) {
    int threads;
    if (set_spin(*find_option("Threads"), &threads, value, message, size) != OPTION_SET)
        return OPTION_REFUSED;
    set_search_threads(threads);
    return OPTION_SET;
}

OptionResult set_multi_pv(const char* value, char* message, size_t size) {
    return set_spin(*find_option("MultiPV"), &settings.multi_pv, value, message, size);
}

OptionResult set_move_overhead(const char* value, char* message, size_t size) {
    return set_spin(*find_option("Move Overhead"), &settings.move_overhead_ms, value, message,
                    size);
}

OptionResult set_check(const char* name, bool* field, const char* value, char* message,
                       size_t size) {
    const int v = check_value(value);
    if (v < 0) {
        snprintf(message, size, "%s takes true or false, not \"%s\"", name, value);
        return OPTION_REFUSED;
    }
    *field = v == 1;
    return OPTION_SET;
}

OptionResult set_ponder(const char* value, char* message, size_t size) {
    return set_check("Ponder", &settings.ponder, value, message, size);
}

OptionResult set_own_book(const char* value, char* message, size_t size) {
    return set_check("OwnBook", &settings.own_book, value, message, size);
}

OptionResult set_show_wdl(const char* value, char* message, size_t size) {
    return set_check("UCI_ShowWDL", &settings.show_wdl, value, message, size);
}

// Takes effect with the next position the interface gives, as UCI interfaces send it
// before their position commands.
OptionResult set_chess960(const char* value, char* message, size_t size) {
    return set_check("UCI_Chess960", &settings.chess960, value, message, size);
}

// Nothing is computed here: strength_plan is given settings.elo afresh for each limited move, so a
// new level counts from the next one.
OptionResult set_elo(const char* value, char* message, size_t size) {
    return set_spin(*find_option("UCI_Elo"), &settings.elo, value, message, size);
}

OptionResult set_book_file(const char* value, char* message, size_t size) {
    // UCI interfaces send "<empty>" for an empty string value; here it becomes an empty name.
    if (strcmp(value, "<empty>") == 0) value = "";
    // A name as long as the buffer is refused too, since its closing zero needs the last byte.
    if (strlen(value) >= sizeof book_file_name) {
        snprintf(message, size, "BookFile name longer than %d characters; book unchanged",
                 BOOK_PATH_SIZE - 1);
        return OPTION_REFUSED;
    }
    memcpy(book_file_name, value, strlen(value) + 1);
    // load_book takes no name, so book_file_name has to be filled before the call. The result is
    // the same whatever was read; the UCI front end then reports the book and replays its
    // position.
    load_book();
    return OPTION_BOOK_CHANGED;
}

const char* const kStyleNames[] = {"classic", "selective", nullptr};
const char* const kEvalNames[] = {"described", "tuned", "network", nullptr};

// The defaults the Search and Eval options advertise: the style and evaluation the
// command line chose. An interface that shows, or sends back, every default must see
// what the engine plays, not what it would play without the command line.
const char* style_default = kStyleNames[STYLE_CLASSIC];
const char* eval_default = kEvalNames[EVAL_NETWORK];

// The evaluation of the selective style (the classic one always scores with the
// described evaluation). Its table keeps static scores, so a change empties it.
OptionResult set_eval(const char* value, char* message, size_t size) {
    for (int i = 0; kEvalNames[i]; i++) {
        if (!same_text(value, kEvalNames[i])) continue;
        if ((EvalChoice)i != current_eval()) clear_style_state();
        tuned_eval_enabled = i == EVAL_TUNED ? 1 : 0;
        network_eval_enabled = i == EVAL_NETWORK ? 1 : 0;
        return OPTION_SET;
    }
    snprintf(message, size, "Eval takes described, tuned or network, not \"%s\"", value);
    return OPTION_REFUSED;
}

// The names that mean the built-in network: the option's default, and the empty string
// some interfaces send for an emptied text field.
bool names_builtin_network(const char* value) {
    return value[0] == 0 || strcmp(value, "<empty>") == 0 || same_text(value, BUILTIN_NETWORK_NAME);
}

OptionResult set_eval_file(const char* value, char* message, size_t size) {
    if (names_builtin_network(value)) {
        use_builtin_network();
    } else {
        const NetworkLoad result = load_network_file(value);
        if (result != NETWORK_LOADED) {
            snprintf(message, size, "EvalFile %s refused: %s; the network stays %s", value,
                     network_load_text(result),
                     builtin_network_in_use() ? BUILTIN_NETWORK_NAME : network_file_in_use());
            return OPTION_REFUSED;
        }
    }
    // The table keeps static scores of the network replaced.
    if (current_eval() == EVAL_NETWORK) clear_style_state();
    return OPTION_SET;
}

// The new style's tables get sized_mib rather than settings.hash_mib, so a size waiting for the
// next new game isn't applied early by a change of style.
OptionResult set_style(const char* value, char* message, size_t size) {
    for (int i = 0; kStyleNames[i]; i++) {
        if (!same_text(value, kStyleNames[i])) continue;
        // The tables hold what the other style searched: a style starts from nothing,
        // as in a fresh session.
        if (settings.style == (SearchStyle)i) return OPTION_SET;
        // Only the style in use keeps its table's pages.
        if (size_style_tables((SearchStyle)i, sized_mib) != TABLES_SIZED) {
            snprintf(message, size, "no memory for the %s style's tables; Search stays %s",
                     kStyleNames[i], kStyleNames[settings.style]);
            return OPTION_REFUSED;
        }
        clear_style_state();
        // The style changes only once its tables have been sized, so a refusal above leaves the
        // old one in use.
        settings.style = (SearchStyle)i;
        return OPTION_SET;
    }
    snprintf(message, size, "Search takes classic or selective, not \"%s\"", value);
    return OPTION_REFUSED;
}

// What turning the strength limit on changed, to be given back when it is turned off:
// the style before it, and the evaluation before it when that was not the described one,
// each only while it still stands as the limit set it. A choice the user made while the
// limit was on is the user's, and stays.
struct LimitChanges {
    bool style_changed;
    SearchStyle style_before;
    bool eval_changed;  // the limit turned another evaluation than the described one off
    EvalChoice eval_before;
};
LimitChanges limit_changes;

// The options as the interface sets them: a choice of its own ends the limit's claim.
OptionResult set_style_option(const char* value, char* message, size_t size) {
    const OptionResult result = set_style(value, message, size);
    if (result == OPTION_SET) limit_changes.style_changed = false;
    return result;
}

OptionResult set_eval_option(const char* value, char* message, size_t size) {
    const OptionResult result = set_eval(value, message, size);
    if (result == OPTION_SET) limit_changes.eval_changed = false;
    return result;
}

// The levels were measured in the selective style, the stronger one, so that they reach
// high, with the described evaluation: the limit plays with both, and turning the limit
// off gives back what it changed.
OptionResult set_limit_strength(const char* value, char* message, size_t size) {
    bool on;
    if (set_check("UCI_LimitStrength", &on, value, message, size) != OPTION_SET)
        return OPTION_REFUSED;
    if (on == settings.limit_strength) return OPTION_SET;
    if (on) {
        const LimitChanges changes = {settings.style != STRENGTH_STYLE, settings.style,
                                      current_eval() != EVAL_DESCRIBED, current_eval()};
        if (set_style(kStyleNames[STRENGTH_STYLE], message, size) != OPTION_SET)
            return OPTION_REFUSED;
        set_eval(kEvalNames[0], message, size);
        limit_changes = changes;
    } else {
        if (limit_changes.style_changed &&
            set_style(kStyleNames[limit_changes.style_before], message, size) != OPTION_SET)
            return OPTION_REFUSED;
        if (limit_changes.eval_changed)
            set_eval(kEvalNames[limit_changes.eval_before], message, size);
        limit_changes = LimitChanges{};
    }
    settings.limit_strength = on;
    return OPTION_SET;
}

}  // namespace

EvalChoice current_eval() {
    return network_eval_enabled ? EVAL_NETWORK : tuned_eval_enabled ? EVAL_TUNED : EVAL_DESCRIBED;
}

EngineSettings settings = default_settings();
bool game_in_progress;

void note_computation() { game_in_progress = true; }

void start_tables_for_new_game(char* message, size_t size) {
    message[0] = 0;
    game_in_progress = false;
    // After a refusal hash_mib equals sized_mib again, so the next new game doesn't retry the same
    // size.
    if (settings.hash_mib != sized_mib) size_tables_now(message, size);
}

bool size_tables_now(char* message, size_t size) {
    const TableSizing done = size_style_tables(settings.style, settings.hash_mib);
    // Read after the sizing attempt, so it is the size the tables really have, whether or not they
    // changed.
    const size_t bytes = style_table_bytes(settings.style);
    if (done == TABLES_SIZED) {
        sized_mib = settings.hash_mib;
        snprintf(message, size, "Hash %d MiB: the %s style's tables take %zu KiB", sized_mib,
                 kStyleNames[settings.style], bytes >> 10);
        return true;
    }
    snprintf(message, size, "Hash %d MiB %s; the tables keep their %zu KiB", settings.hash_mib,
             done == TABLES_TOO_LARGE ? "is more than this machine's memory allows"
                                      : "was refused by the system",
             bytes >> 10);
    // The message above names the refused size, so it must be written before this line replaces
    // it.
    settings.hash_mib = sized_mib;
    return false;
}

EngineSettings default_settings() {
    EngineSettings s;
    s.style = STYLE_CLASSIC;
    s.ponder = false;
    // Thinking lines only once the interface asks for them with "post": an interface
    // that never does would read them as moves.
    s.post = false;
    s.own_book = true;
    s.hash_mib = DEFAULT_HASH_MIB;
    s.move_overhead_ms = (int)DEFAULT_MOVE_OVERHEAD_MS;
    s.multi_pv = 1;
    s.limit_strength = false;
    s.elo = STRENGTH_DEFAULT_ELO;
    s.show_wdl = false;
    s.chess960 = false;
    return s;
}

const EngineOption engine_options[] = {
    // xboard sets the size with "memory" and the threads with "cores".
    {"Hash", OPTION_SPIN, "48", SMALLEST_HASH_MIB, LARGEST_HASH_MIB, nullptr, false, set_hash},
    {"Clear Hash", OPTION_BUTTON, "", 0, 0, nullptr, true, clear_hash},
    {"Threads", OPTION_SPIN, "1", 1, MAX_SEARCH_THREADS, nullptr, false, set_threads},
    {"MultiPV", OPTION_SPIN, "1", 1, MAX_MULTI_PV, nullptr, true, set_multi_pv},
    {"Move Overhead", OPTION_SPIN, "30", 0, LARGEST_MOVE_OVERHEAD_MS, nullptr, true,
     set_move_overhead},
    {"UCI_LimitStrength", OPTION_CHECK, "false", 0, 0, nullptr, true, set_limit_strength},
    {"UCI_Elo", OPTION_SPIN, STRENGTH_DEFAULT_ELO_TEXT, STRENGTH_MIN_ELO, STRENGTH_MAX_ELO, nullptr,
     true, set_elo},
    {"Ponder", OPTION_CHECK, "false", 0, 0, nullptr, false, set_ponder},
    // xboard chooses Chess960 with its variant command.
    {"UCI_Chess960", OPTION_CHECK, "false", 0, 0, nullptr, false, set_chess960},
    {"OwnBook", OPTION_CHECK, "true", 0, 0, nullptr, true, set_own_book},
    {"BookFile", OPTION_STRING, BOOK_FILE, 0, 0, nullptr, true, set_book_file},
    // xboard's thinking lines have no place for it.
    {"UCI_ShowWDL", OPTION_CHECK, "false", 0, 0, nullptr, false, set_show_wdl},
    {"Search", OPTION_COMBO, "classic", 0, 0, kStyleNames, true, set_style_option},
    {"Eval", OPTION_COMBO, "network", 0, 0, kEvalNames, true, set_eval_option},
    {"EvalFile", OPTION_STRING, BUILTIN_NETWORK_NAME, 0, 0, nullptr, true, set_eval_file},
};
const int engine_option_count = (int)(sizeof engine_options / sizeof engine_options[0]);

const char* advertised_default(const EngineOption& o) {
    if (o.set == set_style_option) return style_default;
    if (o.set == set_eval_option) return eval_default;
    return o.default_value;
}

const EngineOption* find_option(const char* name) {
    for (int i = 0; i < engine_option_count; i++)
        if (same_text(name, engine_options[i].name)) return &engine_options[i];
    return nullptr;
}

bool same_text(const char* a, const char* b) {
    // The casts matter because tolower is undefined for negative values other than EOF, which a
    // plain char above 127 may be.
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    // The loop stops when either text ends, so they are equal only if both did: "Hash" against
    // "Hash2" compares 0 with '2' and fails.
    return *a == *b;
}

bool take_style_argument(int& argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const bool style = strcmp(argv[i], "--search") == 0;
        if (!style && strcmp(argv[i], "--eval") != 0) continue;
        char message[128];
        if (i + 1 >= argc) return false;
        const OptionResult result = style ? set_style(argv[i + 1], message, sizeof message)
                                          : set_eval(argv[i + 1], message, sizeof message);
        if (result != OPTION_SET) return false;
        style_default = kStyleNames[settings.style];
        eval_default = kEvalNames[current_eval()];
        for (int j = i; j + 2 <= argc; j++) argv[j] = argv[j + 2];
        argc -= 2;
        i--;
    }
    return true;
}

// Text such as "yes" gives -1, which lets set_check tell a bad value from a false one.
int check_value(const char* text) {
    if (same_text(text, "true") || strcmp(text, "1") == 0) return 1;
    if (same_text(text, "false") || strcmp(text, "0") == 0) return 0;
    return -1;
}
