// The search tables' memory: anonymous mappings, the physical-memory check, huge pages
// and the start-up touch of every page.
#include "search/table_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

void prefault_table(void* table, size_t bytes) {
    // The words written are the zeros already there.
    volatile uint8_t* b = static_cast<uint8_t*>(table);
    for (size_t at = 0; at < bytes; at += PAGE_BYTES) b[at] = 0;
}

void release_table_pages(void* table, size_t bytes) {
    if (table != nullptr) madvise(table, bytes, MADV_DONTNEED);
}
