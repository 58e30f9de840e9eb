// The network file: a header, then the weights as little-endian integers in the order of
// NetworkWeights (first-layer rows input by input, the first layer's bias, the output
// weights of the side to move and of the other side, the output bias).
//   offset  0  "QVNN"                 magic
//           4  u32 version            NETWORK_FILE_VERSION
//           8  u32 architecture       NETWORK_ARCHITECTURE
//          12  u32 inputs, u32 hidden NETWORK_INPUTS, NETWORK_HIDDEN
//          20  u32 QA, u32 QB, u32 scale
//          32  u32 weight bytes       NETWORK_WEIGHT_BYTES
//          36  u64 checksum           FNV-1a of the weight bytes
//          44  the weights
// A file that does not match this build in every field is refused, so a network is never
// read with the wrong shape or scale; so is one whose weights lie outside the ranges the
// evaluation's integer arithmetic is sized for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "eval/network/architecture.h"

constexpr uint32_t NETWORK_FILE_VERSION = 1;
constexpr size_t NETWORK_HEADER_BYTES = 44;
constexpr size_t NETWORK_WEIGHT_BYTES =
    2 * ((size_t)NETWORK_INPUTS * NETWORK_HIDDEN + NETWORK_HIDDEN + 2 * NETWORK_HIDDEN) + 4;
constexpr size_t NETWORK_FILE_BYTES = NETWORK_HEADER_BYTES + NETWORK_WEIGHT_BYTES;

// The largest stored first-layer weight or bias, and output weight: what the trainer's
// float limits become after quantisation. With at most 32 pieces on the board a
// first-layer sum stays within 16 bits; the output layer's within 32 (architecture.h).
constexpr int MAX_FEATURE_WEIGHT = 360;
static_assert(FEATURE_WEIGHT_LIMIT * NETWORK_QA <= MAX_FEATURE_WEIGHT, "first-layer range");
static_assert(33 * MAX_FEATURE_WEIGHT < 32768, "a first-layer sum fits 16 bits");
constexpr int MAX_OUTPUT_WEIGHT = 127;
// The output bias, in units of QA * QB: a hundred times the network's value range.
constexpr int32_t MAX_OUTPUT_BIAS = 100 * NETWORK_QA * NETWORK_QB;

// The outcome of reading a network, one per way a file can fail.
enum NetworkLoad : int {
    NETWORK_LOADED,
    NETWORK_UNREADABLE,    // no such file, or it cannot be read
    NETWORK_SHORT,         // shorter than the header and weights it announces
    NETWORK_LONG,          // more bytes after the weights
    NETWORK_BAD_MAGIC,     // not a network file
    NETWORK_BAD_VERSION,   // a format version this build does not read
    NETWORK_OTHER_SHAPE,   // another architecture, sizes or quantisation
    NETWORK_BAD_CHECKSUM,  // the weights were damaged
    NETWORK_OUT_OF_RANGE,  // a weight beyond what the evaluation's arithmetic allows
};

// A sentence that says what was wrong, for the front ends' messages.
const char* network_load_text(NetworkLoad result);

// FNV-1a, 64 bits, of `size` bytes.
uint64_t network_checksum(const uint8_t* data, size_t size);

// Reads a whole file image of `size` bytes into `out`; leaves `out` alone unless the
// image is NETWORK_LOADED.
NetworkLoad parse_network(const uint8_t* data, size_t size, NetworkWeights& out);

// Writes `weights` as a file image of NETWORK_FILE_BYTES bytes into `out`.
void serialise_network(const NetworkWeights& weights, uint8_t* out);

// Writes `weights` to the file at `path`; false when it cannot be written.
bool write_network_file(const char* path, const NetworkWeights& weights);

// Makes the file at `path` the network in use. Any failure keeps the network in use.
NetworkLoad load_network_file(const char* path);

// The name the options give the built-in network.
constexpr const char* BUILTIN_NETWORK_NAME = "built-in";

// Makes the network built into the program the network in use again.
void use_builtin_network();

// Whether the network in use is the built-in one, and the path of the file it came from
// otherwise ("" for the built-in one).
bool builtin_network_in_use();
const char* network_file_in_use();
