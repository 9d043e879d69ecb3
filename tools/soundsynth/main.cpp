// soundsynth: renders sound recipes (art/sounds/*.json) into the CAF files the game plays.
// The build runs it into bundle/sounds; it can also be run by hand to hear a recipe.
#include "SoundRecipe.h"
#include "Synthesizer.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void usage() {
    std::puts("usage: soundsynth --out DIR RECIPE.json...\n"
              "\n"
              "  Renders each recipe into DIR/<recipe's name>.caf (mono, 16-bit). The same\n"
              "  recipe always gives the same file. art/sounds/README.md describes recipes.");
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::filesystem::path out;
    std::vector<std::filesystem::path> recipes;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            usage();
            return 2;
        } else {
            recipes.emplace_back(arg);
        }
    }
    if (out.empty() || recipes.empty()) {
        usage();
        return 2;
    }
    int failures = 0;
    double seconds = 0;
    for (const auto& file : recipes) {
        std::string error;
        auto recipe = SoundRecipeReader::read(file, error);
        if (recipe) {
            auto pcm = Synthesizer::toPcm16(Synthesizer::render(*recipe));
            if (Synthesizer::writeCaf(out / (recipe->name + ".caf"), pcm, recipe->rate, error)) {
                seconds += recipe->seconds;
                continue;
            }
        }
        std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
        ++failures;
    }
    std::printf("soundsynth: %zu sounds (%.1f s in all) in %s\n", recipes.size() - failures,
                seconds, out.string().c_str());
    return failures ? 1 : 0;
}
