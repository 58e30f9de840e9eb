// Reading and writing network files, and the network built into the program.
#include "eval/network/file_format.h"

#include <cstdio>
#include <cstring>

#include "eval/network/builtin.h"

// Turns network files into the weights the evaluation uses, and weights back into files. A file or
// the built-in image passes through parse_network, which checks it, decodes it into candidate and
// copies it to network_weights only if every check passes. The record of where the weights came
// from changes only after such a success, so it stays in step with them. Writing goes the other
// way through serialise_network, which must lay out fields exactly where parse_network looks for
// them.
NetworkWeights network_weights;

namespace {

constexpr uint8_t MAGIC[4] = {'Q', 'V', 'N', 'N'};
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
// Long enough for any path a front end passes on.
constexpr size_t PATH_SIZE = 1024;

// Empty until a file has been loaded, and emptied again when the built-in network takes over.
char file_in_use[PATH_SIZE];
bool builtin_in_use;

uint32_t read_u32(const uint8_t* p) {
    // Shifting single bytes gives the same value whatever the host's byte order: 2c 01 00 00 reads
    // as 300. The casts come before the shifts so that a high top byte does not shift into an
    // int's sign bit.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint64_t read_u64(const uint8_t* p) { return read_u32(p) | (uint64_t)read_u32(p + 4) << 32; }
void write_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
void write_u64(uint8_t* p, uint64_t v) {
    write_u32(p, (uint32_t)v);
    write_u32(p + 4, (uint32_t)(v >> 32));
}

// The header fields after the magic and version that must equal this build's, in order.
constexpr uint32_t SHAPE[] = {NETWORK_ARCHITECTURE,
                              NETWORK_INPUTS,
                              NETWORK_HIDDEN,
                              NETWORK_QA,
                              NETWORK_QB,
                              NETWORK_SCALE,
                              (uint32_t)NETWORK_WEIGHT_BYTES};
// Seven fields of 4 bytes from offset 8 end at offset 36, where the checksum starts; another field
// would move both the checksum and the weights.
constexpr int SHAPE_COUNT = sizeof SHAPE / sizeof SHAPE[0];

// Reads `count` 16-bit values, refusing any beyond `limit` in magnitude.
bool read_i16s(const uint8_t*& p, int16_t* out, size_t count, int limit) {
    for (size_t i = 0; i < count; i++, p += 2) {
        // Bytes 98 fe make 0xfe98, 65176 unsigned, which becomes -360 as int16_t.
        out[i] = (int16_t)(uint16_t)(p[0] | p[1] << 8);
        if (out[i] > limit || out[i] < -limit) return false;
    }
    return true;
}
void write_i16s(uint8_t*& p, const int16_t* values, size_t count) {
    for (size_t i = 0; i < count; i++, p += 2) {
        p[0] = (uint8_t)((uint16_t)values[i] & 0xff);
        p[1] = (uint8_t)((uint16_t)values[i] >> 8);
    }
}

// Decodes the weights, already checked by their checksum, into `out`.
bool read_weights(const uint8_t* p, NetworkWeights& out) {
    // Each call moves p past what it read, so the order here is the file's order and p ends on the
    // output bias.
    if (!read_i16s(p, &out.feature_weights[0][0], (size_t)NETWORK_INPUTS * NETWORK_HIDDEN,
                   MAX_FEATURE_WEIGHT) ||
        !read_i16s(p, out.feature_bias, NETWORK_HIDDEN, MAX_FEATURE_WEIGHT) ||
        !read_i16s(p, &out.output_weights[0][0], 2 * NETWORK_HIDDEN, MAX_OUTPUT_WEIGHT))
        return false;
    out.output_bias = (int32_t)read_u32(p);
    return out.output_bias <= MAX_OUTPUT_BIAS && out.output_bias >= -MAX_OUTPUT_BIAS;
}

// The file image is decoded into this first, so a refused file leaves the network in use
// untouched; it is too large for the stack.
NetworkWeights candidate;

}  // namespace

const char* network_load_text(NetworkLoad result) {
    switch (result) {
        case NETWORK_LOADED: return "network loaded";
        case NETWORK_UNREADABLE: return "the file cannot be read";
        case NETWORK_SHORT: return "the file is too short for a network";
        case NETWORK_LONG: return "the file has more bytes than a network";
        case NETWORK_BAD_MAGIC: return "the file is not a Quorvane network";
        case NETWORK_BAD_VERSION: return "the network file's version is not one this engine reads";
        case NETWORK_OTHER_SHAPE:
            return "the network has another architecture, size or quantisation than this engine's";
        case NETWORK_BAD_CHECKSUM: return "the network's weights do not match their checksum";
        case NETWORK_OUT_OF_RANGE:
            return "the network has weights outside the range this engine reads";
    }
    return "unknown network file error";
}

uint64_t network_checksum(const uint8_t* data, size_t size) {
    uint64_t h = FNV_OFFSET;
    // The xor comes before the multiply, as FNV-1a requires; the product wraps modulo 2^64. No
    // bytes at all give FNV_OFFSET.
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * FNV_PRIME;
    return h;
}

NetworkLoad parse_network(const uint8_t* data, size_t size, NetworkWeights& out) {
    // With 4 to 7 bytes a wrong magic can already be told from a cut-off file; with fewer, the
    // magic is not compared, so nothing past the end is read.
    if (size < 8)
        return size >= 4 && std::memcmp(data, MAGIC, 4) != 0 ? NETWORK_BAD_MAGIC : NETWORK_SHORT;
    if (std::memcmp(data, MAGIC, 4) != 0) return NETWORK_BAD_MAGIC;
    // Tested before the header's length, so a file of another version is reported as that even if
    // it is shorter than this header.
    if (read_u32(data + 4) != NETWORK_FILE_VERSION) return NETWORK_BAD_VERSION;
    if (size < NETWORK_HEADER_BYTES) return NETWORK_SHORT;
    for (int i = 0; i < SHAPE_COUNT; i++)
        if (read_u32(data + 8 + 4 * i) != SHAPE[i]) return NETWORK_OTHER_SHAPE;
    // The length is judged only after the shape, so a network of another size is reported as
    // NETWORK_OTHER_SHAPE rather than as short or long.
    if (size < NETWORK_FILE_BYTES) return NETWORK_SHORT;
    if (size > NETWORK_FILE_BYTES) return NETWORK_LONG;
    const uint8_t* weights = data + NETWORK_HEADER_BYTES;
    if (network_checksum(weights, NETWORK_WEIGHT_BYTES) != read_u64(data + 36))
        return NETWORK_BAD_CHECKSUM;
    // candidate is shared by all calls, so two must not run at once.
    if (!read_weights(weights, candidate)) return NETWORK_OUT_OF_RANGE;
    out = candidate;
    return NETWORK_LOADED;
}

void serialise_network(const NetworkWeights& weights, uint8_t* out) {
    std::memcpy(out, MAGIC, 4);
    write_u32(out + 4, NETWORK_FILE_VERSION);
    for (int i = 0; i < SHAPE_COUNT; i++) write_u32(out + 8 + 4 * i, SHAPE[i]);
    uint8_t* p = out + NETWORK_HEADER_BYTES;
    write_i16s(p, &weights.feature_weights[0][0], (size_t)NETWORK_INPUTS * NETWORK_HIDDEN);
    write_i16s(p, weights.feature_bias, NETWORK_HIDDEN);
    write_i16s(p, &weights.output_weights[0][0], 2 * NETWORK_HIDDEN);
    write_u32(p, (uint32_t)weights.output_bias);
    // Comes last because it hashes the weight bytes just written to the image.
    write_u64(out + 36, network_checksum(out + NETWORK_HEADER_BYTES, NETWORK_WEIGHT_BYTES));
}

bool write_network_file(const char* path, const NetworkWeights& weights) {
    static uint8_t image[NETWORK_FILE_BYTES];
    serialise_network(weights, image);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(image, 1, sizeof image, f) == sizeof image;
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

NetworkLoad load_network_file(const char* path) {
    // One byte more than a network, so a longer file is seen to be longer.
    static uint8_t image[NETWORK_FILE_BYTES + 1];
    // Refused before anything is loaded, so the path copied below always fits with its terminator.
    if (std::strlen(path) >= PATH_SIZE) return NETWORK_UNREADABLE;
    FILE* f = std::fopen(path, "rb");
    if (!f) return NETWORK_UNREADABLE;
    const size_t size = std::fread(image, 1, sizeof image, f);
    // Must be asked before fclose, after which f is no longer valid.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return NETWORK_UNREADABLE;
    const NetworkLoad result = parse_network(image, size, network_weights);
    if (result == NETWORK_LOADED) {
        std::snprintf(file_in_use, sizeof file_in_use, "%s", path);
        builtin_in_use = false;
    }
    return result;
}

void use_builtin_network() {
    // If the image is refused, the weights and the record of their source both stay as they were.
    if (parse_network(builtin_network_data(), builtin_network_size(), network_weights) ==
        NETWORK_LOADED) {
        file_in_use[0] = 0;
        builtin_in_use = true;
    }
}

bool builtin_network_in_use() { return builtin_in_use; }
const char* network_file_in_use() { return file_in_use; }

namespace {
// The built-in network is in use from start-up.
const bool builtin_loaded = (use_builtin_network(), true);
}  // namespace
