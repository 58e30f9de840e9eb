// The score-bound table and the best-move table. Both are direct-mapped and always
// replace: an entry keeps the key bits that its index does not hold, so index and
// stored bits together compare all 64 bits of the key.
#include "search/transposition.h"

#include <sys/mman.h>

#include "board/tables.h"

uint64_t score_table[1 << SCORE_TABLE_BITS];
uint64_t move_table[1 << MOVE_TABLE_BITS];

namespace {

// Every probe lands on a random entry of 48 MiB, so with ordinary 4 KiB pages nearly
// every one also misses the processor's page-translation cache. Asking for 2 MiB pages
// (where the system grants them on request) lets a few dozen translations cover both
// tables. The request covers the whole 2 MiB pages inside each table; it is only advice,
// and without it the tables work the same.
constexpr uintptr_t HUGE_PAGE_BYTES = uintptr_t(2) << 20;

bool advise_huge_pages(void* table, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t start = reinterpret_cast<uintptr_t>(table);
    const uintptr_t first = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    const uintptr_t end = (start + bytes) & ~(HUGE_PAGE_BYTES - 1);
    return end > first && madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0;
#else
    (void)table;
    (void)bytes;
    return false;
#endif
}

// The tables live in zero-filled static storage, which the system maps only when a page
// is first written. Left to the search, that would be a page fault and a page to clear in
// the middle of the first searches of a game, one for every new page a probe lands on;
// writing one word of every page now, at start-up, has the system supply all of them
// before any search starts. The words written are the zeros already there.
constexpr size_t PAGE_BYTES = 4096;

bool touch_pages(uint64_t* table, size_t bytes) {
    volatile uint64_t* words = table;
    for (size_t at = 0; at < bytes / sizeof *table; at += PAGE_BYTES / sizeof *table) words[at] = 0;
    return true;
}

[[maybe_unused]] const bool tables_on_huge_pages =
    advise_huge_pages(score_table, sizeof score_table) &&
    advise_huge_pages(move_table, sizeof move_table);
[[maybe_unused]] const bool tables_mapped =
    touch_pages(score_table, sizeof score_table) && touch_pages(move_table, sizeof move_table);

}  // namespace

uint64_t table_salt;

void clear_transposition_tables() {
    // A new well-mixed salt each time (the finaliser of a 64-bit counter), never zero
    // again: zero is the salt the zero-filled tables started with.
    static uint64_t clears;
    uint64_t z = ++clears * 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    table_salt = (z ^ (z >> 31)) | 1;
}
