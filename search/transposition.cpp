// The score-bound table and the best-move table. Both are direct-mapped and always
// replace: an entry keeps the key bits that its index does not hold, so index and
// stored bits together compare all 64 bits of the key.
#include "search/transposition.h"

#include "board/tables.h"

uint64_t score_table[1 << SCORE_TABLE_BITS];
uint64_t move_table[1 << MOVE_TABLE_BITS];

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
