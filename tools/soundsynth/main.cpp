// soundsynth: renders sound recipes (art/sounds/*.json) into the CAF files the game plays.
// The build runs it into bundle/sounds; it can also be run by hand to hear a recipe.
#include "SoundRecipe.h"
#include "Synthesizer.h"
#include "ToolArguments.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void usage(std::FILE* to) {
    std::fputs("usage: soundsynth --out DIR RECIPE.json...\n"
               "\n"
               "  Renders each recipe into DIR/<recipe's name>.caf (mono, 16-bit). The same\n"
               "  recipe always gives the same file; each sound has one recipe, so no two\n"
               "  recipes may have one name. art/sounds/README.md describes recipes.\n"
               "\n"
               "  --out DIR   the folder of the sounds (made when it is not there): one this\n"
               "              user may write in, or a name where one can be made; each sound\n"
               "              is a new file or replaces a regular one whole\n"
               "\n"
               "  Every recipe is read before any sound is written: when one is wrong, none is.\n"
               "\n"
               "exit status: 0 written, 1 a recipe is wrong or a sound cannot be written, 2\n"
               "wrong arguments (a recipe that is no regular file among them, two recipes of\n"
               "one name, or an --out folder this user cannot write in or make)\n",
               to);
}

struct Arguments {
    bool help = false;
    std::filesystem::path out;
    std::vector<std::filesystem::path> recipes;
    // The folder the sounds go to, tried once every other argument is taken.
    platform::FolderChecks places;
};

Arguments read(int argc, char** argv) {
    Arguments a;
    ToolArguments args(argc, argv);
    while (auto word = args.next()) {
        if (*word == "--help")
            a.help = true;
        else if (*word == "--out") {
            a.out = args.path("folder");
            if (a.out.empty())
                ToolArguments::fail("--out needs a folder, not an empty name");
        } else if (!word->empty() && word->front() == '-')
            args.unknown();
        else
            a.recipes.push_back(args.fileToRead());
    }
    if (a.help)
        return a;
    if (a.out.empty())
        ToolArguments::fail("where to? --out DIR is missing");
    if (a.recipes.empty())
        ToolArguments::fail("which sounds? no RECIPE.json is given");
    // Each sound's file is named after its recipe: two recipes of one name would write one
    // file, the second over the first, and a device, FIFO or folder standing there is
    // refused now, before anything is rendered, and left as it is.
    for (auto recipe = a.recipes.begin(); recipe != a.recipes.end(); ++recipe)
        for (auto earlier = a.recipes.begin(); earlier != recipe; ++earlier)
            if (earlier->stem() == recipe->stem())
                ToolArguments::fail(earlier->string() + " and " + recipe->string() +
                                    " are both recipes of the sound " + recipe->stem().string() +
                                    " (" + recipe->stem().string() +
                                    ".caf); give each sound one recipe");
    // The folder is tried, by writing there, once what needs no try is taken: the folders
    // the try makes stay once the recipes are read too.
    ToolArguments::tryFolder(a.places, "--out", a.out.string());
    for (const auto& recipe : a.recipes) {
        std::filesystem::path sound = a.out / (recipe.stem().string() + ".caf");
        if (std::string why = platform::RegularFile::refusalToWrite(sound); !why.empty())
            ToolArguments::fail(sound.string() + ": " + why);
    }
    return a;
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("soundsynth");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("soundsynth", argc, argv, read, a, usage))
        return *status;
    const std::filesystem::path& out = a.out;
    const std::vector<std::filesystem::path>& recipes = a.recipes;
    // Every recipe is read before any sound is written: one that is wrong leaves the folder
    // as it was, not with the sounds of the recipes before it in and "N sounds" said.
    std::vector<SoundRecipe> sounds;
    int failures = 0;
    for (const auto& file : recipes) {
        std::string error;
        if (auto recipe = SoundRecipeReader::read(file, error)) {
            sounds.push_back(std::move(*recipe));
        } else {
            std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
            ++failures;
        }
    }
    if (failures) {
        std::fprintf(stderr, "soundsynth: %d of %zu recipes are wrong; no sound was written\n",
                     failures, recipes.size());
        return 1;
    }
    a.places.keep();
    // Said once, naming the folder, rather than as each sound's file failing to open.
    if (std::string why; !Synthesizer::makeFolder(out, why)) {
        std::fprintf(stderr, "soundsynth: %s\n", why.c_str());
        return 1;
    }
    double seconds = 0;
    for (const auto& recipe : sounds) {
        std::string error;
        auto pcm = Synthesizer::toPcm16(Synthesizer::render(recipe));
        if (Synthesizer::writeCaf(out / (recipe.name + ".caf"), pcm, recipe.rate, error)) {
            seconds += recipe.seconds;
            continue;
        }
        std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
        ++failures;
    }
    std::printf("soundsynth: %zu sounds (%.1f s in all) in %s\n", recipes.size() - failures,
                seconds, out.string().c_str());
    return failures ? 1 : 0;
}
