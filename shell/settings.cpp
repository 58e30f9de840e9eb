// The session's settings and the option table over them.
#include "shell/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "search/control.h"
#include "search/transposition.h"
#include "shell/time_policy.h"

namespace {

// The transposition tables have one fixed size; the Hash option shows it.
constexpr int HASH_MIB = (int)((sizeof score_table + sizeof move_table) >> 20);

OptionResult set_hash(const char* value, char* message, size_t size) {
    if (atoi(value) != HASH_MIB)
        snprintf(message, size, "Hash stays %d MiB: the tables have a fixed size", HASH_MIB);
    return OPTION_SET;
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

OptionResult set_book_file(const char* value, char* message, size_t size) {
    if (strcmp(value, "<empty>") == 0) value = "";
    if (strlen(value) >= sizeof book_file_name) {
        snprintf(message, size, "BookFile name longer than %d characters; book unchanged",
                 BOOK_PATH_SIZE - 1);
        return OPTION_REFUSED;
    }
    memcpy(book_file_name, value, strlen(value) + 1);
    load_book();
    return OPTION_BOOK_CHANGED;
}

const char* const kStyleNames[] = {"classic", "selective", nullptr};

OptionResult set_style(const char* value, char* message, size_t size) {
    for (int i = 0; kStyleNames[i]; i++) {
        if (!same_text(value, kStyleNames[i])) continue;
        // The tables hold what the other style searched: a style starts from nothing,
        // as in a fresh session.
        if (settings.style != (SearchStyle)i) clear_style_state();
        settings.style = (SearchStyle)i;
        return OPTION_SET;
    }
    snprintf(message, size, "Search takes classic or selective, not \"%s\"", value);
    return OPTION_REFUSED;
}

}  // namespace

EngineSettings settings = default_settings();

EngineSettings default_settings() {
    EngineSettings s;
    s.style = STYLE_CLASSIC;
    s.ponder = false;
    // Thinking lines only once the interface asks for them with "post": an interface
    // that never does would read them as moves.
    s.post = false;
    s.own_book = true;
    s.hash_mib = HASH_MIB;
    s.move_overhead_ms = (int)DEFAULT_MOVE_OVERHEAD_MS;
    return s;
}

const EngineOption engine_options[] = {
    {"Hash", OPTION_SPIN, "48", HASH_MIB, HASH_MIB, nullptr, false, set_hash},
    {"Ponder", OPTION_CHECK, "false", 0, 0, nullptr, false, set_ponder},
    {"OwnBook", OPTION_CHECK, "true", 0, 0, nullptr, true, set_own_book},
    {"BookFile", OPTION_STRING, BOOK_FILE, 0, 0, nullptr, true, set_book_file},
    {"Search", OPTION_COMBO, "classic", 0, 0, kStyleNames, true, set_style},
};
const int engine_option_count = (int)(sizeof engine_options / sizeof engine_options[0]);

const EngineOption* find_option(const char* name) {
    for (int i = 0; i < engine_option_count; i++)
        if (same_text(name, engine_options[i].name)) return &engine_options[i];
    return nullptr;
}

bool same_text(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

bool take_style_argument(int& argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--search") != 0) continue;
        char message[128];
        if (i + 1 >= argc || set_style(argv[i + 1], message, sizeof message) != OPTION_SET)
            return false;
        for (int j = i; j + 2 <= argc; j++) argv[j] = argv[j + 2];
        argc -= 2;
        i--;
    }
    return true;
}

int check_value(const char* text) {
    if (same_text(text, "true") || strcmp(text, "1") == 0) return 1;
    if (same_text(text, "false") || strcmp(text, "0") == 0) return 0;
    return -1;
}
