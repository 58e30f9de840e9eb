// The tables' sizes: the rounding rules of both styles, the refusal of a size the machine
// cannot hold (old tables kept), and a resized table that starts empty and works.
#include "search/table_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "search/root.h"
#include "search/selective_table.h"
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

}  // namespace
