// Runs fuzz inputs without the fuzzer: every file named on the command line, or found in
// a directory named there, goes once through the target's LLVMFuzzerTestOneInput. Built
// with the sanitizers, this is how CTest replays the committed corpus on any compiler.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_common.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; i++) {
        const fs::path given = fs::absolute(argv[i]);
        if (fs::is_directory(given)) {
            for (const auto& entry : fs::directory_iterator(given))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(given)) {
            inputs.push_back(given);
        } else {
            fprintf(stderr, "replay: no such input: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        fprintf(stderr, "replay: no inputs given\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    // The paths are read before the first input runs: the targets change directory.
    std::vector<std::string> contents;
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (size_t i = 0; i < inputs.size(); i++) {
        fprintf(stderr, "replay: %s\n", inputs[i].filename().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(contents[i].data()),
                               contents[i].size());
    }
    fprintf(stderr, "replay: %zu inputs ran clean\n", inputs.size());
    return 0;
}
