// The score-bound table and the best-move table. Both are direct-mapped and always
// replace: an entry keeps the key bits that its index does not hold, so index and
// stored bits together compare the key. Their memory is mapped when the size is chosen.
#include "search/transposition.h"

#include <cstring>

#include "board/tables.h"
#include "search/table_memory.h"

uint64_t* score_table;
uint64_t* move_table;
uint64_t score_index_mask;
uint64_t move_index_mask;

namespace {

// The number of score entries the fill is counted over, and what that count is out of.
constexpr int FILL_SAMPLE = 1000;

int mapped_score_bits;

size_t score_bytes(int score_bits) { return (sizeof(uint64_t)) << score_bits; }
size_t move_bytes(int score_bits) { return (sizeof(uint64_t)) << (score_bits + 1); }

// The default pair is mapped before anything else runs, and every page of it supplied
// at once: left to the search, that would be a page fault and a page to clear in the
// middle of the first searches of a game, one for every new page a probe lands on.
bool map_default_tables() {
    if (!resize_transposition_tables(SCORE_TABLE_BITS)) return false;
    keep_transposition_tables_resident(true);
    return true;
}
[[maybe_unused]] const bool tables_mapped = map_default_tables();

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
    // Entries of an older salt never match, but would count as filled: the sample the
    // fill is read from starts empty, and fills at the rate of the whole table.
    std::memset(score_table, 0, FILL_SAMPLE * sizeof *score_table);
}

int classic_table_bits(int mib) {
    int bits = SMALLEST_SCORE_TABLE_BITS;
    while (classic_table_bytes(bits + 1) <= (size_t)mib << 20) bits++;
    return bits;
}

size_t classic_table_bytes(int score_bits) {
    return score_bytes(score_bits) + move_bytes(score_bits);
}

size_t transposition_table_bytes() { return classic_table_bytes(mapped_score_bits); }

bool resize_transposition_tables(int score_bits) {
    uint64_t* scores = static_cast<uint64_t*>(map_table(score_bytes(score_bits)));
    uint64_t* moves = static_cast<uint64_t*>(map_table(move_bytes(score_bits)));
    if (scores == nullptr || moves == nullptr) {
        unmap_table(scores, score_bytes(score_bits));
        unmap_table(moves, move_bytes(score_bits));
        return false;
    }
    unmap_table(score_table, score_bytes(mapped_score_bits));
    unmap_table(move_table, move_bytes(mapped_score_bits));
    score_table = scores;
    move_table = moves;
    mapped_score_bits = score_bits;
    score_index_mask = (uint64_t(1) << score_bits) - 1;
    move_index_mask = (uint64_t(1) << (score_bits + 1)) - 1;
    return true;
}

void keep_transposition_tables_resident(bool resident) {
    const size_t scores = score_bytes(mapped_score_bits), moves = move_bytes(mapped_score_bits);
    if (resident) {
        prefault_table(score_table, scores);
        prefault_table(move_table, moves);
    } else {
        release_table_pages(score_table, scores);
        release_table_pages(move_table, moves);
    }
}

int score_table_fill() {
    int filled = 0;
    for (int i = 0; i < FILL_SAMPLE; i++) filled += score_table[i] != 0;
    return filled * 1000 / FILL_SAMPLE;
}
