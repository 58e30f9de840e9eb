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

// Drops a table's pages: it reads as zeros again and holds no memory until written.
void release_table_pages(void* table, size_t bytes);
