// The search tables' memory: anonymous mappings, the physical-memory check, huge pages
// and the touch of every page, shared among a few threads for a large table.
#include "search/table_memory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace {

// Of the physical memory, a table may take this many tenths: the system, the interface
// and the opponent engine of a match need the rest.
constexpr size_t TABLE_SHARE_TENTHS = 8;

// Every probe lands on a random entry of a large table, so with ordinary 4 KiB pages
// nearly every one also misses the processor's page-translation cache. Asking for 2 MiB
// pages (where the system grants them on request) lets a few dozen translations cover a
// table. The request covers the whole 2 MiB pages inside the table; it is only advice,
// and without it the table works the same.
constexpr uintptr_t HUGE_PAGE_BYTES = uintptr_t(2) << 20;

constexpr size_t PAGE_BYTES = 4096;

void advise_huge_pages(void* table, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t start = reinterpret_cast<uintptr_t>(table);
    const uintptr_t first = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    const uintptr_t end = (start + bytes) & ~(HUGE_PAGE_BYTES - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)table;
    (void)bytes;
#endif
}

}  // namespace

size_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return (size_t)pages * (size_t)page;
}

bool table_fits_memory(size_t bytes) {
    const size_t physical = physical_memory_bytes();
    // A system that does not tell its memory gets the benefit of the doubt.
    if (physical == 0) return true;
    return bytes <= physical / 10 * TABLE_SHARE_TENTHS;
}

void* map_table(size_t bytes) {
    void* table = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) return nullptr;
    advise_huge_pages(table, bytes);
    return table;
}

void unmap_table(void* table, size_t bytes) {
    if (table != nullptr) munmap(table, bytes);
}

namespace {

// A table smaller than this is touched by the calling thread alone: starting threads
// would cost more than its page faults.
constexpr size_t SPLIT_BYTES = size_t(64) << 20;

// At most this many threads touch one table. The cost is the system zeroing each page it
// supplies; a few threads take a large table from seconds to a fraction of one (3 GiB:
// about 2 s alone, 0.1-0.7 s on 4 to 8), and more only compete for memory bandwidth.
constexpr unsigned MOST_TOUCH_THREADS = 8;

struct TouchPart {
    uint8_t* start;
    size_t bytes;
};

void touch_pages(uint8_t* start, size_t bytes) {
    // The words written are the zeros already there.
    volatile uint8_t* b = start;
    for (size_t at = 0; at < bytes; at += PAGE_BYTES) b[at] = 0;
}

void* touch_part(void* part) {
    const TouchPart* p = static_cast<const TouchPart*>(part);
    touch_pages(p->start, p->bytes);
    return nullptr;
}

unsigned touch_thread_count(size_t bytes) {
    if (bytes < SPLIT_BYTES) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    unsigned n = cores < MOST_TOUCH_THREADS ? cores : MOST_TOUCH_THREADS;
    if (n > bytes / SPLIT_BYTES) n = (unsigned)(bytes / SPLIT_BYTES);
    return n > 0 ? n : 1;
}

}  // namespace

void prefault_table(void* table, size_t bytes) {
    uint8_t* base = static_cast<uint8_t*>(table);
    const unsigned threads = touch_thread_count(bytes);
    // Parts of whole huge pages, so no two threads fault the same one.
    const size_t part = (bytes / threads + HUGE_PAGE_BYTES - 1) & ~(size_t)(HUGE_PAGE_BYTES - 1);
    TouchPart parts[MOST_TOUCH_THREADS];
    pthread_t ids[MOST_TOUCH_THREADS];
    bool started[MOST_TOUCH_THREADS] = {};
    // The calling thread takes the first part itself, and any part whose thread the
    // system would not start.
    for (unsigned i = 1; i < threads && i * part < bytes; i++) {
        const size_t at = i * part;
        parts[i] = {base + at, bytes - at < part ? bytes - at : part};
        started[i] = pthread_create(&ids[i], nullptr, touch_part, &parts[i]) == 0;
        if (!started[i]) touch_pages(parts[i].start, parts[i].bytes);
    }
    touch_pages(base, bytes < part ? bytes : part);
    for (unsigned i = 1; i < threads; i++)
        if (started[i]) pthread_join(ids[i], nullptr);
}

void release_table_pages(void* table, size_t bytes) {
    if (table != nullptr) madvise(table, bytes, MADV_DONTNEED);
}
