// What every fuzz target shares: the engine's start-up, done once per process, a fresh
// game before each input so that every input is judged on its own, and the checks that
// turn a broken invariant into a crash the fuzzer keeps.
#pragma once
#include <cstddef>
#include <cstdint>

// The fuzzer's entry, defined once per target; the replay program calls it too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Builds the start-up tables, moves into an empty directory of the process's own (so
// "new" finds no book unless a target writes one there), reads standard input from
// /dev/null and sends the engine's standard output there. Runs once; later calls
// return at once.
void fuzz_start_up();

// The state of a freshly started engine: the initial position with an empty book, every
// setting at its start value, and force mode, so nothing starts a search unasked.
void fuzz_new_game();

// Makes and takes back every legal move of the side to move and aborts when the board
// does not come back exactly; also checks that the board's sets agree with each other.
void fuzz_check_board();

// Aborts with the message when the condition fails: the fuzzer records the input.
void fuzz_require(bool condition, const char* what);
