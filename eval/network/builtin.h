// The network built into the program: the file data/network.qvnn as the build found it.
#pragma once
#include <cstddef>
#include <cstdint>

// The built-in network's file image and its size in bytes.
const uint8_t* builtin_network_data();
size_t builtin_network_size();
