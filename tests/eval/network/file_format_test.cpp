// Network files: what is written reads back the same, and every kind of damaged or foreign
// file is refused with the network in use left as it was.
#include "eval/network/file_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval/network/builtin.h"

namespace {

// Turns a network into the exact bytes of its file, so that whole networks compare with == on
// vectors and a bad file can be made by altering a good image.
std::vector<uint8_t> image_of(const NetworkWeights& w) {
    std::vector<uint8_t> image(NETWORK_FILE_BYTES);
    serialise_network(w, image.data());
    return image;
}

std::string temp_path(const char* name) {
    return std::string(::testing::TempDir()) + "quorvane-" + name + ".qvnn";
}

// Binary mode keeps the bytes as they are. An empty vector passes too: fwrite returns 0, which
// equals its size. A failed ASSERT leaves only this helper, and the calling test runs on.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Stores v low byte first: 0x01020304 at 4 puts 04 03 02 01 into bytes 4 to 7. The image must
// already reach at + 3.
void put_u32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) image[at + i] = (uint8_t)(v >> (8 * i));
}
// The checksum made right again after a change to the weights.
void reseal(std::vector<uint8_t>& image) {
    // The sum covers the weights alone, so a changed header field needs no resealing.
    const uint64_t sum =
        network_checksum(image.data() + NETWORK_HEADER_BYTES, NETWORK_WEIGHT_BYTES);
    // The 64-bit sum takes bytes 36 to 43, low half first.
    put_u32(image, 36, (uint32_t)sum);
    put_u32(image, 40, (uint32_t)(sum >> 32));
}

// Needs the built-in network still in use, so a test that loads another must put it back.
TEST(NetworkFile, TheBuiltInNetworkIsAValidFileAndInUseFromStartUp) {
    EXPECT_TRUE(builtin_network_in_use());
    NetworkWeights read;
    ASSERT_EQ(parse_network(builtin_network_data(), builtin_network_size(), read), NETWORK_LOADED);
    EXPECT_EQ(image_of(read), image_of(network_weights));
}

TEST(NetworkFile, AWrittenFileReadsBackTheSameWeights) {
    // A network unlike the built-in one, so that loading it shows.
    static NetworkWeights changed;
    changed = network_weights;
    // Picks a value sure to differ from the present one: 1 becomes 2, anything else becomes 1.
    changed.feature_weights[3][7] = (int16_t)(changed.feature_weights[3][7] == 1 ? 2 : 1);
    changed.output_bias = -1234;
    const std::string path = temp_path("round-trip");
    ASSERT_TRUE(write_network_file(path.c_str(), changed));
    ASSERT_EQ(load_network_file(path.c_str()), NETWORK_LOADED);
    EXPECT_EQ(image_of(network_weights), image_of(changed));
    EXPECT_FALSE(builtin_network_in_use());
    EXPECT_EQ(std::string(network_file_in_use()), path);
    // The network in use is shared by the whole process, and the next test expects the built-in
    // one.
    use_builtin_network();
    EXPECT_TRUE(builtin_network_in_use());
    std::remove(path.c_str());
}

TEST(NetworkFile, EveryKindOfBadFileIsRefusedAndTheNetworkInUseKept) {
    const std::vector<uint8_t> good = image_of(network_weights);
    struct BadFile {
        const char* name;
        std::vector<uint8_t> bytes;
        NetworkLoad expected;
    };
    std::vector<BadFile> cases;
    cases.push_back({"empty", {}, NETWORK_SHORT});
    cases.push_back(
        {"header only", {good.begin(), good.begin() + NETWORK_HEADER_BYTES}, NETWORK_SHORT});
    cases.push_back({"cut short", {good.begin(), good.end() - 1}, NETWORK_SHORT});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"a byte too many", longer, NETWORK_LONG});
    // The full length gets this past the size checks, so that the magic is what fails.
    std::vector<uint8_t> text(good.size(), 'x');
    cases.push_back({"not a network", text, NETWORK_BAD_MAGIC});
    std::vector<uint8_t> version = good;
    put_u32(version, 4, NETWORK_FILE_VERSION + 1);
    cases.push_back({"another version", version, NETWORK_BAD_VERSION});
    std::vector<uint8_t> architecture = good;
    put_u32(architecture, 8, NETWORK_ARCHITECTURE + 1);
    cases.push_back({"another architecture", architecture, NETWORK_OTHER_SHAPE});
    std::vector<uint8_t> wider = good;
    put_u32(wider, 16, 2 * NETWORK_HIDDEN);
    cases.push_back({"another size", wider, NETWORK_OTHER_SHAPE});
    std::vector<uint8_t> scale = good;
    put_u32(scale, 20, NETWORK_QA + 1);
    cases.push_back({"another quantisation", scale, NETWORK_OTHER_SHAPE});
    std::vector<uint8_t> damaged = good;
    damaged[NETWORK_HEADER_BYTES + 1000] ^= 0x10;
    cases.push_back({"a damaged weight", damaged, NETWORK_BAD_CHECKSUM});
    std::vector<uint8_t> huge = good;
    huge[NETWORK_HEADER_BYTES] = 0xff, huge[NETWORK_HEADER_BYTES + 1] = 0x7f;  // 32767
    // Without a matching checksum the file would be refused for that, and the range check would go
    // untested.
    reseal(huge);
    cases.push_back({"a weight out of range", huge, NETWORK_OUT_OF_RANGE});

    for (const BadFile& c : cases) {
        const std::string path = temp_path("bad");
        write_bytes(path, c.bytes);
        EXPECT_EQ(load_network_file(path.c_str()), c.expected) << c.name;
        // The good image was taken before the loop, so a refused file that overwrote even one
        // weight shows here.
        EXPECT_EQ(image_of(network_weights), good) << c.name << ": the network in use changed";
        EXPECT_TRUE(builtin_network_in_use()) << c.name;
        EXPECT_GT(std::strlen(network_load_text(c.expected)), 10u);
        std::remove(path.c_str());
    }
    // A file that can't be opened has its own result, apart from the empty file's NETWORK_SHORT.
    EXPECT_EQ(load_network_file(temp_path("no-such-file").c_str()), NETWORK_UNREADABLE);
    EXPECT_EQ(image_of(network_weights), good);
}

}  // namespace
