// The score-bound table and the best-move table. Both are direct-mapped and always
// replace: an entry keeps the key bits that its index does not hold, so index and
// stored bits together compare all 64 bits of the key.
#include "search/transposition.h"

#include <cstring>

#include "board/tables.h"

uint64_t score_table[1 << SCORE_TABLE_BITS];
uint64_t move_table[1 << MOVE_TABLE_BITS];

namespace {

// Clearing goes in blocks of 1 KiB, each filled with word stores, where one call for the
// whole table ends in a byte-string instruction that instruction counters (callgrind)
// count once per byte. The time is the same either way; the counts then show the work
// of the search rather than of the clearing.
constexpr size_t CLEAR_BLOCK = 1024;

void clear_in_blocks(void* table, size_t bytes) {
    char* p = static_cast<char*>(table);
    for (size_t done = 0; done < bytes; done += CLEAR_BLOCK) std::memset(p + done, 0, CLEAR_BLOCK);
}

}  // namespace

void clear_transposition_tables() {
    clear_in_blocks(score_table, sizeof score_table);
    clear_in_blocks(move_table, sizeof move_table);
}
