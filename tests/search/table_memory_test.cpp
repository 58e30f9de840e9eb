// The tables' sizes: the rounding rules of both styles, the refusal of a size the machine
// cannot hold (old tables kept), and a resized table that starts empty and works. Their
// memory: every page supplied when asked, and a table zeroed on several threads left all
// zeros with its pages in place.
#include "search/table_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "search/root.h"
#include "search/selective_table.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "search_fixture.h"

namespace {

constexpr uint64_t kSomeKey = 0x9e3779b97f4a7c15ull;

struct SizeCase {
    int mib;
    int score_bits;      // the classic pair: 2^bits score and 2^(bits+1) move entries
    int selective_bits;  // 16-byte entries
};

const SizeCase kSizeCases[] = {
    {1, 15, 16},     // 768 KiB of classic tables, 1 MiB of selective table
    {2, 16, 17},     // a pair of 1.5 MiB is the largest within 2
    {47, 20, 21},    // just short of the default pair
    {48, 21, 21},    // the default: 16 + 32 MiB, and the selective 32 MiB
    {1024, 25, 26},  // 768 MiB of classic tables, the next pair would take 1.5 GiB
    {4096, 27, 28},  // 3 GiB and 4 GiB
};

TEST(TableSizes, RoundDownToThePowersOfTwoThatFit) {
    for (const auto& c : kSizeCases) {
        EXPECT_EQ(classic_table_bits(c.mib), c.score_bits) << c.mib;
        EXPECT_EQ(selective_table_bits(c.mib), c.selective_bits) << c.mib;
        EXPECT_LE(classic_table_bytes(c.score_bits), (size_t)c.mib << 20) << c.mib;
        EXPECT_LE(selective_bytes_of(c.selective_bits), (size_t)c.mib << 20) << c.mib;
    }
}

TEST(TableSizes, TheMachinesMemoryBoundsThem) {
    ASSERT_GT(physical_memory_bytes(), (size_t)0);
    EXPECT_TRUE(table_fits_memory(size_t(1) << 20));
    EXPECT_FALSE(table_fits_memory(physical_memory_bytes()));
}

TEST(TableSizes, ARefusedSizeKeepsTheOldTables) {
    ASSERT_EQ(size_style_tables(STYLE_CLASSIC, DEFAULT_HASH_MIB), TABLES_SIZED);
    search_test::fresh_search();
    store_move_table(kSomeKey, 1234);
    // A million MiB: more than this machine, or any it runs on, has.
    EXPECT_EQ(size_style_tables(STYLE_CLASSIC, 1 << 20), TABLES_TOO_LARGE);
    EXPECT_EQ(transposition_table_bytes(), size_t(48) << 20);
    EXPECT_EQ(probe_move_table(kSomeKey), (Move)1234);
}

TEST(TableSizes, AResizedTableStartsEmptyAndHoldsEntries) {
    for (const int mib : {1, DEFAULT_HASH_MIB}) {
        store_move_table(kSomeKey, 77);
        ASSERT_EQ(size_style_tables(STYLE_CLASSIC, mib == 1 ? 2 : 1), TABLES_SIZED);
        ASSERT_EQ(size_style_tables(STYLE_CLASSIC, mib), TABLES_SIZED);
        EXPECT_EQ(probe_move_table(kSomeKey), NO_MOVE) << mib;
        int score, upper;
        store_score_table(kSomeKey, -55, 1);
        ASSERT_EQ(probe_score_table(kSomeKey, &score, &upper), 1) << mib;
        EXPECT_EQ(score, -55);
        // Another key on the same entry of the smaller table is told apart.
        EXPECT_EQ(probe_score_table(kSomeKey ^ (uint64_t(1) << 40), &score, &upper), 0) << mib;
    }
}

// The pages of a table that mincore reports as not resident.
size_t pages_missing(void* table, size_t bytes) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(table, bytes, resident.data()) != 0) return resident.size();
    size_t missing = 0;
    for (const unsigned char r : resident) missing += (r & 1) == 0;
    return missing;
}

// Sizes below, at and above the size the touch is shared among threads from, and ones
// that end part way into a huge page: every page is supplied, none beyond the end.
TEST(TableMemory, PrefaultSuppliesEveryPage) {
    for (const size_t bytes : {size_t(1) << 20, size_t(64) << 20, (size_t(200) << 20) + 12288}) {
        void* table = map_table(bytes);
        ASSERT_NE(table, nullptr);
        prefault_table(table, bytes);
        EXPECT_EQ(pages_missing(table, bytes), (size_t)0) << bytes;
        release_table_pages(table, bytes);
        unmap_table(table, bytes);
    }
}

struct PartCase {
    size_t bytes;
    unsigned parts;
    size_t align;
};

// Sizes the part count does not divide, parts that round up past the end (some then
// empty), one part, and the huge-page parts of a table ending part way into one.
const PartCase kPartCases[] = {
    {size_t(1) << 20, 3, 4096},
    {size_t(64) << 20, 7, 4096},
    {10000, 4, 4096},
    {5 * 4096, 8, 4096},
    {size_t(32) << 20, 1, 4096},
    {(size_t(200) << 20) + 12288, 3, size_t(2) << 20},
};

TEST(TableMemory, PartsCoverTheTableOnceInWholeAlignedParts) {
    for (const auto& c : kPartCases) {
        const TablePart first = table_part(c.bytes, c.parts, 0, c.align);
        size_t end = 0;
        bool ended = false;  // a part shorter than the first, or empty, was seen
        for (unsigned i = 0; i < c.parts; i++) {
            const TablePart p = table_part(c.bytes, c.parts, i, c.align);
            EXPECT_EQ(p.start, end) << c.bytes << " part " << i;
            if (p.bytes > 0) {
                EXPECT_EQ(p.start % c.align, (size_t)0) << c.bytes << " part " << i;
            }
            if (ended) {
                EXPECT_EQ(p.bytes, (size_t)0) << c.bytes << " part " << i;
            }
            if (!ended && p.bytes != first.bytes) ended = true;
            end = p.start + p.bytes;
        }
        EXPECT_EQ(end, c.bytes) << c.bytes << " in " << c.parts;
    }
}

TEST(TableMemory, ZeroingThreadsFollowTheSearchThreadsForALargeTable) {
    EXPECT_EQ(zeroing_thread_count(SPLIT_TABLE_BYTES / 2, 8), 1u);
    EXPECT_EQ(zeroing_thread_count(SPLIT_TABLE_BYTES, 1), 1u);
    EXPECT_EQ(zeroing_thread_count(SPLIT_TABLE_BYTES, 3), 3u);
    EXPECT_EQ(zeroing_thread_count(size_t(4) << 30, 256), MOST_TABLE_THREADS);
}

// A table of ones, zeroed on one and on several threads, some parts of it shorter than
// the rest: every byte is zero and every page still supplied.
TEST(TableMemory, AZeroedTableIsAllZerosWithItsPagesInPlace) {
    const size_t bytes = (size_t(1) << 20) + 3 * 4096;
    void* table = map_table(bytes);
    ASSERT_NE(table, nullptr);
    const unsigned char* b = static_cast<const unsigned char*>(table);
    for (const unsigned threads : {1u, 3u, MOST_TABLE_THREADS}) {
        std::memset(table, 0xff, bytes);
        zero_table(table, bytes, threads);
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; i++) nonzero += b[i] != 0;
        EXPECT_EQ(nonzero, (size_t)0) << threads;
        EXPECT_EQ(pages_missing(table, bytes), (size_t)0) << threads;
    }
    unmap_table(table, bytes);
}

// The selective style's table at a size cleared on several threads, with entries all
// over it: after the clear every entry is empty and no stored position is found.
TEST(TableMemory, ASelectiveTableClearedOnSeveralThreadsHoldsNothing) {
    const int mib = (int)(SPLIT_TABLE_BYTES >> 20);
    ASSERT_EQ(size_style_tables(STYLE_SELECTIVE, mib), TABLES_SIZED);
    ASSERT_EQ(selective_table_bytes(), SPLIT_TABLE_BYTES);
    set_search_threads(3);
    constexpr int kStored = 20000;
    uint64_t key = kSomeKey;
    for (int i = 0; i < kStored; i++) {
        key = key * 6364136223846793005ull + 1442695040888963407ull;
        store_selective_table(key, 0, (Move)(i + 1), i, 0, 1 + i % 20, BOUND_EXACT);
    }
    clear_selective_table();
    size_t filled = 0;
    for (uint64_t i = 0; i <= selective_index_mask; i++)
        for (const SelectiveEntry& e : selective_table[i].entries)
            filled += e.key_depth != 0 || e.packed != 0 || e.score != 0 || e.static_score != 0;
    EXPECT_EQ(filled, (size_t)0);
    key = kSomeKey;
    TableHit hit{};
    int found = 0;
    for (int i = 0; i < kStored; i++) {
        key = key * 6364136223846793005ull + 1442695040888963407ull;
        found += probe_selective_table(key, 0, hit);
    }
    EXPECT_EQ(found, 0);
    set_search_threads(1);
    ASSERT_EQ(size_style_tables(STYLE_CLASSIC, DEFAULT_HASH_MIB), TABLES_SIZED);
}

}  // namespace
