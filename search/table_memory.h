// Memory for the search tables: mapped from the system when the table size is chosen (at
// start-up or when the interface sets it, never while a search runs), checked against the
// machine's physical memory first, and given back when a table is resized or released.
#pragma once
#include <cstddef>

// Whether a table of `bytes` may be mapped: it must leave a fifth of the machine's
// physical memory to everything else. The system would otherwise grant the mapping and
// fail only later, when the search first touches a page.
bool table_fits_memory(size_t bytes);

// The machine's physical memory in bytes, 0 when the system does not say.
size_t physical_memory_bytes();

// A zero-filled mapping of `bytes`, with huge pages asked for where the system grants
// them on request; nullptr when the system refuses.
void* map_table(size_t bytes);

// Gives a table's memory back to the system; nothing for a null table.
void unmap_table(void* table, size_t bytes);

// Writes one word of every page, so that the system supplies them all now rather than
// one page fault at a time in the middle of the first searches. A large table is shared
// among a few threads, which have all ended when it returns.
void prefault_table(void* table, size_t bytes);

// Part i (from 0) of a table of `bytes` cut into `parts` parts of whole `align` bytes
// (a power of two). In order the parts cover the table once, without overlap; all are
// of one length but the last non-empty one, which may be shorter, and any after it is
// empty (start = bytes).
struct TablePart {
    size_t start;
    size_t bytes;
};
TablePart table_part(size_t bytes, unsigned parts, unsigned i, size_t align);

// A table smaller than this is touched and zeroed by the calling thread alone: starting
// threads would cost more than they save.
constexpr size_t SPLIT_TABLE_BYTES = size_t(64) << 20;
// At most this many threads share the work on one table: more only compete for the
// memory's bandwidth.
constexpr unsigned MOST_TABLE_THREADS = 8;

// The threads a table of `bytes` is zeroed on when the search may use `search_threads`:
// one below SPLIT_TABLE_BYTES, else as many as the search may use (the cores the user
// gave the engine), at most MOST_TABLE_THREADS.
unsigned zeroing_thread_count(size_t bytes, int search_threads);

// Writes zeros over every byte of a table, in place: its pages stay supplied. `threads`
// threads (the caller one of them) each take a part; all have ended when it returns. A
// part whose thread the system will not start is zeroed by the caller.
void zero_table(void* table, size_t bytes, unsigned threads);

// Drops a table's pages: it reads as zeros again and holds no memory until written.
void release_table_pages(void* table, size_t bytes);
