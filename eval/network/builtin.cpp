// The built-in network's bytes, taken into the program by the assembler straight from
// the file the build names (QUORVANE_NETWORK_FILE), so no generated source holds them.
#include "eval/network/builtin.h"

asm(".section .rodata\n"
    ".balign 64\n"
    ".globl quorvane_builtin_network\n"
    "quorvane_builtin_network:\n"
    ".incbin \"" QUORVANE_NETWORK_FILE
    "\"\n"
    ".globl quorvane_builtin_network_end\n"
    "quorvane_builtin_network_end:\n"
    ".previous\n");

extern "C" const uint8_t quorvane_builtin_network[];
extern "C" const uint8_t quorvane_builtin_network_end[];

const uint8_t* builtin_network_data() { return quorvane_builtin_network; }
size_t builtin_network_size() {
    return (size_t)(quorvane_builtin_network_end - quorvane_builtin_network);
}
