// The --tune and --tune-list arguments.
#include "shell/tune_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/selective_tunables.h"

namespace {

// Longest NAME=VALUE item read; a longer one cannot name a weight.
constexpr size_t ITEM_CHARS = 64;

// Whether text is a whole number in int's range, put in value.
bool read_whole_number(const char* text, int& value) {
    // strtol reads an empty string as 0 with nothing left over, so without this test "NAME=" would
    // set the weight to 0.
    if (*text == '\0') return false;
    // strtol sets errno on overflow but never clears it, so an earlier failure would otherwise
    // count against this number.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // A leftover character refuses "12x" and "abc" alike. Where long is wider than int, the
    // comparisons keep the cast from changing the number.
    if (errno != 0 || *end != '\0' || number < -2147483647L || number > 2147483647L) return false;
    value = (int)number;
    return true;
}

// Sets the weights of one LIST; false, with the reason printed, at the first item it
// cannot set.
bool apply_weight_list(const char* list, const char* program) {
    if (*list == '\0') {
        std::fprintf(stderr, "%s: --tune takes NAME=VALUE[,NAME=VALUE...], not an empty list\n",
                     program);
        return false;
    }
    for (const char* item = list;;) {
        const char* comma = std::strchr(item, ',');
        const size_t length = comma ? (size_t)(comma - item) : std::strlen(item);
        char text[ITEM_CHARS];
        // One byte is kept for the terminator: 63 characters fit, 64 are refused.
        if (length >= sizeof text) {
            std::fprintf(stderr, "%s: --tune: \"%.*s...\" is too long for NAME=VALUE\n", program,
                         (int)(sizeof text / 2), item);
            return false;
        }
        std::memcpy(text, item, length);
        text[length] = '\0';
        // Doubled, leading and trailing commas all end here: "A=1," leaves an empty item after its
        // comma.
        if (length == 0) {
            std::fprintf(stderr, "%s: --tune: an empty item in \"%s\"\n", program, list);
            return false;
        }
        // The first equals sign splits the item, so "A=1=2" gives the value "1=2", which
        // read_whole_number refuses.
        char* equals = std::strchr(text, '=');
        if (!equals || equals == text) {
            std::fprintf(stderr, "%s: --tune: \"%s\" is not NAME=VALUE\n", program, text);
            return false;
        }
        *equals = '\0';
        const TunableInfo* info = find_tunable(text);
        if (!info) {
            std::fprintf(stderr,
                         "%s: --tune: no tunable is named \"%s\" (--tune-list lists them)\n",
                         program, text);
            return false;
        }
        int value = 0;
        if (!read_whole_number(equals + 1, value)) {
            std::fprintf(stderr, "%s: --tune: %s takes a whole number, not \"%s\"\n", program, text,
                         equals + 1);
            return false;
        }
        // Items set before a failing one stay set here; the caller undoes them.
        if (!set_selective_tunable(*info, value)) {
            std::fprintf(stderr, "%s: --tune: %s=%d lies outside its range %d..%d\n", program, text,
                         value, info->min_value, info->max_value);
            return false;
        }
        if (!comma) return true;
        item = comma + 1;
    }
}

void print_tunables() {
    for (int i = 0; i < TUNABLE_COUNT; i++) {
        const TunableInfo& info = tunable_infos[i];
        std::printf("%s %d %d %d %g\n", info.name, *info.value, info.min_value, info.max_value,
                    info.step);
    }
}

}  // namespace

TuneArguments take_tune_arguments(int& argc, char** argv, const char* program) {
    bool list = false;
    for (int i = 1; i < argc; i++) {
        int taken = 0;
        if (std::strcmp(argv[i], "--tune-list") == 0) {
            list = true;
            taken = 1;
        } else if (std::strcmp(argv[i], "--tune") == 0) {
            // Whatever word follows is taken as the LIST, even one that looks like another option.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --tune takes NAME=VALUE[,NAME=VALUE...]\n", program);
                reset_selective_tunables();
                return TUNE_REFUSED;
            }
            if (!apply_weight_list(argv[i + 1], program)) {
                // Resets the weights set by earlier pairs too, not just this LIST's.
                reset_selective_tunables();
                return TUNE_REFUSED;
            }
            taken = 2;
        }
        if (taken == 0) continue;
        // The null pointer after the last argument moves down as well: with argc 4, i 1 and taken
        // 2, argv[3] and argv[4] land in 1 and 2, and argc becomes 2.
        for (int j = i; j + taken <= argc; j++) argv[j] = argv[j + taken];
        argc -= taken;
        // The next argument now stands at i, so the loop's increment must not skip it.
        i--;
    }
    // Printing waits for the loop's end, so a --tune after --tune-list still shows in the values.
    if (!list) return TUNE_GO_ON;
    print_tunables();
    return TUNE_LISTED;
}
