// levelsolve: searches for a way through one level in one layout, tells what it tried and
// what won, and on request records the best solution in the level's file. A designer's tool.
#include "LevelPlaySession.h"
#include "LevelSolutionWriter.h"
#include "LevelSolver.h"

#include "levels/LevelLayout.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

void usage() {
    std::puts(
        "usage: levelsolve --layout tablet|phone|tallphone --level N [--max-actions K]\n"
        "                  [--budget PLAYS] [--write] [--levels DIR] [--jobs N] [--beam N]\n"
        "                  [--first-tick T] [--interval T] [--strengths A,B,...] [--check N]\n"
        "\n"
        "  --max-actions K  the longest script tried (waits count), 8 by default\n"
        "  --budget PLAYS   plays the search may use, 2000 by default; the variant checks of\n"
        "                   the best scripts come on top\n"
        "  --write          record the best solution that satisfies the rule in the level's\n"
        "                   file under \"solution\" (the tall phone's is the phone file)\n"
        "  --levels DIR     the level files are DIR/tablet and DIR/phone instead of the\n"
        "                   bundle's levels folder\n"
        "  --jobs N         plays at a time, each in its own process (4 by default)\n"
        "  --beam N         states kept at each depth, the lowest jar first (8)\n"
        "  --first-tick T   the tick of the first action (170; the level-start zoom ends at 150)\n"
        "  --interval T     ticks from one action to the next (90)\n"
        "  --strengths ...  flick distances in points, each tried to both sides\n"
        "                   (80,160,240 on the tablet, 40,80,120 on the phones)\n"
        "  --check N        how many of each depth's best winning scripts are played with the\n"
        "                   variants of the solution rule (4)");
}

bool number(const std::string& text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool strengths(const std::string& text, std::vector<double>& out) {
    std::stringstream in(text);
    std::string part;
    out.clear();
    while (std::getline(in, part, ',')) {
        char* end = nullptr;
        double value = std::strtod(part.c_str(), &end);
        if (part.empty() || *end != '\0' || !(value > 0) || value > 2000)
            return false;
        out.push_back(value);
    }
    return !out.empty();
}

} // namespace

int main(int argc, char** argv) {
    LevelSolver::Options options;
    options.level = 0;
    options.jobs = std::max(1, std::min(4, static_cast<int>(std::thread::hardware_concurrency())));
    bool write = false;
    bool layoutGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelsolve: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto count = [&](int& out, int least) {
            std::string value = next();
            if (!number(value, out) || out < least) {
                std::fprintf(stderr, "levelsolve: %s takes a whole number from %d, not \"%s\"\n",
                             arg.c_str(), least, value.c_str());
                std::exit(2);
            }
        };
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--layout") {
            auto layout = LevelPlaySession::layoutNamed(next());
            if (!layout) {
                usage();
                return 2;
            }
            options.layout = *layout;
            layoutGiven = true;
        } else if (arg == "--level") {
            count(options.level, 1);
        } else if (arg == "--max-actions") {
            count(options.maxActions, 1);
        } else if (arg == "--budget") {
            count(options.budget, 1);
        } else if (arg == "--jobs") {
            count(options.jobs, 1);
        } else if (arg == "--check") {
            count(options.checked, 1);
        } else if (arg == "--beam") {
            count(options.beam, 1);
        } else if (arg == "--first-tick") {
            count(options.firstTick, 0);
        } else if (arg == "--interval") {
            count(options.interval, 10);
        } else if (arg == "--strengths") {
            if (!strengths(next(), options.strengths)) {
                std::fprintf(stderr, "levelsolve: --strengths takes distances such as 80,160\n");
                return 2;
            }
        } else if (arg == "--levels") {
            LevelLayout::setFolder(std::filesystem::path(next()));
        } else if (arg == "--write") {
            write = true;
        } else {
            usage();
            return 2;
        }
    }
    if (!layoutGiven || options.level < 1 || options.level > 96) {
        usage();
        return 2;
    }

    const char* layoutName = LevelPlaySession::nameOf(options.layout);
    std::string folder = options.layout == DeviceLayout::Tablet ? "tablet" : "phone";
    std::string file = LevelLayout::fileName(folder, options.level);
    std::printf("levelsolve: level %d %s (%s), first action at tick %d, one every %d ticks\n",
                options.level, layoutName, file.c_str(), options.firstTick, options.interval);
    LevelSolver solver(options);
    solver.progress = [](const std::string& line) {
        std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    };
    auto report = solver.solve();
    if (!report.error.empty()) {
        std::fprintf(stderr, "levelsolve: %s\n", report.error.c_str());
        return 2;
    }
    for (const auto& line : LevelSolver::describe(report))
        std::printf("%s\n", line.c_str());
    const auto* best = report.best();
    if (!best) {
        std::printf("no script won level %d %s\n", options.level, layoutName);
        return 1;
    }
    std::printf("best: %d actions, %d half stars, %d s of play\n", best->actions, best->halfStars,
                best->seconds);
    for (const auto& verdict : best->verdicts)
        for (const auto& lost : verdict.lost)
            std::printf("  %s, %s\n", LevelPlaySession::nameOf(verdict.layout), lost.c_str());
    std::printf("  \"solution\": [\n");
    for (std::size_t i = 0; i < best->script.steps.size(); ++i)
        std::printf("    %s%s\n", LevelScript::stepText(best->script.steps[i]).c_str(),
                    i + 1 < best->script.steps.size() ? "," : "");
    std::printf("  ]\n");
    if (!best->passesRule()) {
        std::printf("levelsolve: no script found satisfies the rule (a win, and %d of the %d "
                    "variants)%s\n",
                    LevelScript::kVariantsToWin, LevelScript::kVariantCount,
                    write ? "; nothing written" : "");
        return 1;
    }
    if (write) {
        std::string error;
        if (!LevelSolutionWriter::write(file, best->script, error)) {
            std::fprintf(stderr, "levelsolve: %s\n", error.c_str());
            return 2;
        }
        std::printf("levelsolve: wrote the solution into %s\n", file.c_str());
    }
    return 0;
}
