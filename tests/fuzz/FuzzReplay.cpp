// Replays saved inputs through the fuzz harnesses, without the fuzzer: the seeds of a
// harness and the inputs that once made it fail, so the sanitizer build guards each fix.
//
//     fuzz_replay NAME PATH...
//
// Every regular file under each PATH (a folder, searched through, or a file) goes to the
// harness NAME, in the order of their paths. A PATH that does not exist is skipped (a
// harness may have no regressions yet), but at least one input must be found. A failing
// input ends the run with the sanitizer's or the harness's report; the file's name is
// printed before each input so the report can be traced to it.

#include "FuzzHarnesses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay NAME PATH...\n");
        return 2;
    }
    const FuzzHarness* harness = nullptr;
    for (const auto& candidate : fuzzHarnesses())
        if (std::strcmp(candidate.name, argv[1]) == 0)
            harness = &candidate;
    if (!harness) {
        std::fprintf(stderr, "fuzz_replay: no harness \"%s\"; there are:", argv[1]);
        for (const auto& candidate : fuzzHarnesses())
            std::fprintf(stderr, " %s", candidate.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        fs::path path = argv[i];
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(path, error))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs for %s\n", harness->name);
        return 1;
    }
    for (const auto& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", input.string().c_str());
        harness->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs through %s\n", inputs.size(), harness->name);
    return 0;
}
