// The search tables' memory: anonymous mappings, the physical-memory check, huge pages,
// and the touch and the zeroing of every page, shared among a few threads for a large
// table.
#include "search/table_memory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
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

// One thread's share of a table: its part, and what is done to it.
struct TableWork {
    uint8_t* start;
    size_t bytes;
    void (*work)(uint8_t* start, size_t bytes);
};

void* do_table_work(void* work) {
    const TableWork* w = static_cast<const TableWork*>(work);
    w->work(w->start, w->bytes);
    return nullptr;
}

// Does `work` to a table in `threads` parts of whole `align` bytes, the calling thread
// taking the first part and any whose thread the system will not start (pthreads report
// that by a return value); every part is done when it returns.
void share_table_work(void* table, size_t bytes, unsigned threads, size_t align,
                      void (*work)(uint8_t* start, size_t bytes)) {
    uint8_t* base = static_cast<uint8_t*>(table);
    if (threads < 1) threads = 1;
    if (threads > MOST_TABLE_THREADS) threads = MOST_TABLE_THREADS;
    TableWork parts[MOST_TABLE_THREADS];
    pthread_t ids[MOST_TABLE_THREADS];
    bool started[MOST_TABLE_THREADS] = {};
    for (unsigned i = 1; i < threads; i++) {
        const TablePart part = table_part(bytes, threads, i, align);
        if (part.bytes == 0) break;
        parts[i] = {base + part.start, part.bytes, work};
        started[i] = pthread_create(&ids[i], nullptr, do_table_work, &parts[i]) == 0;
        if (!started[i]) work(parts[i].start, parts[i].bytes);
    }
    work(base, table_part(bytes, threads, 0, align).bytes);
    for (unsigned i = 1; i < threads; i++)
        if (started[i]) pthread_join(ids[i], nullptr);
}

void touch_pages(uint8_t* start, size_t bytes) {
    // The words written are the zeros already there.
    volatile uint8_t* b = start;
    for (size_t at = 0; at < bytes; at += PAGE_BYTES) b[at] = 0;
}

void zero_bytes(uint8_t* start, size_t bytes) { std::memset(start, 0, bytes); }

// The cost of a touch is the system zeroing each page it supplies; a few threads take a
// large table from seconds to a fraction of one (3 GiB: about 2 s alone, 0.1-0.7 s on 4
// to 8).
unsigned touch_thread_count(size_t bytes) {
    if (bytes < SPLIT_TABLE_BYTES) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    unsigned n = cores < MOST_TABLE_THREADS ? cores : MOST_TABLE_THREADS;
    if (n > bytes / SPLIT_TABLE_BYTES) n = (unsigned)(bytes / SPLIT_TABLE_BYTES);
    return n > 0 ? n : 1;
}

}  // namespace

TablePart table_part(size_t bytes, unsigned parts, unsigned i, size_t align) {
    if (parts < 1) parts = 1;
    // The length rounded up, so that the parts never fall short of the end.
    const size_t length = ((bytes + parts - 1) / parts + align - 1) & ~(align - 1);
    const size_t start = (size_t)i * length < bytes ? (size_t)i * length : bytes;
    return {start, bytes - start < length ? bytes - start : length};
}

void prefault_table(void* table, size_t bytes) {
    // Parts of whole huge pages, so no two threads fault the same one.
    share_table_work(table, bytes, touch_thread_count(bytes), HUGE_PAGE_BYTES, touch_pages);
}

unsigned zeroing_thread_count(size_t bytes, int search_threads) {
    if (bytes < SPLIT_TABLE_BYTES || search_threads <= 1) return 1;
    return (unsigned)search_threads < MOST_TABLE_THREADS ? (unsigned)search_threads
                                                         : MOST_TABLE_THREADS;
}

void zero_table(void* table, size_t bytes, unsigned threads) {
    // Parts of whole pages, so no two threads write the same one.
    share_table_work(table, bytes, threads, PAGE_BYTES, zero_bytes);
}

void release_table_pages(void* table, size_t bytes) {
    if (table != nullptr) madvise(table, bytes, MADV_DONTNEED);
}
