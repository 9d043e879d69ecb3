// levelsolve: searches for a way through one level in one layout, tells what it tried and
// what won, and on request records the best solution in the level's file. A designer's tool.
#include "LevelPlaySession.h"
#include "LevelSolutionWriter.h"
#include "LevelSolver.h"
#include "ToolArguments.h"

#include "gameplay/LevelScript.h"
#include "levels/LevelLayout.h"
#include "levels/Levels.h"
#include "platform/foundation/FolderChecks.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: levelsolve --layout tablet|phone|tallphone --level N [--max-actions K]\n"
        "                  [--budget PLAYS] [--write] [--levels DIR] [--jobs N] [--beam N]\n"
        "                  [--first-tick T] [--interval T] [--strengths A,B,...] [--check N]\n"
        "\n"
        "  --max-actions K  the longest script tried (waits count), 8 by default\n"
        "  --budget PLAYS   plays the search may use, 2000 by default; the variant checks of\n"
        "                   the best scripts come on top\n"
        "  --write          record the best solution that satisfies the rule in the level's\n"
        "                   file under \"solution\" (the tall phone's is the phone file); its\n"
        "                   folder must be one this user may write in\n"
        "  --levels DIR     the level files are DIR/tablet and DIR/phone instead of the\n"
        "                   bundle's levels folder\n"
        "  --jobs N         processes that share the plays, 1 to 64 (4 by default; 1: all in\n"
        "                   this one)\n"
        "  --beam N         states kept at each depth, the lowest jar (or in a reward level the\n"
        "                   most shells paid) first (8)\n"
        "  --first-tick T   the tick of the first action (170; the level-start zoom ends at 150\n"
        "                   and the variants touch 3 ticks early, so at least 153; a script's\n"
        "                   ticks end at 36000)\n"
        "  --interval T     ticks from one action to the next (90; 10 to 36000)\n"
        "  --strengths ...  flick distances in points, above 0 and up to 2000, in decimal and\n"
        "                   apart by commas, each tried to both sides (80,160,240 on the\n"
        "                   tablet, 40,80,120 on the phones)\n"
        "  --check N        how many of each depth's best winning scripts are played with the\n"
        "                   variants of the solution rule (4)\n"
        "\n"
        "exit status: 0 a script satisfies the rule (and was written), 1 none does,\n"
        "2 wrong arguments, the level cannot be read or written, or no temporary folder can\n"
        "be made for the game's files in $TMPDIR (or /tmp)\n",
        to);
}

// The longest flick tried, in points: far beyond a screen.
constexpr double kLongestFlick = 2000;

// "80,160,240": distances in decimal, as every number argument is read ("0x50", " 80", "+80"
// and an empty item are refused).
bool strengths(const std::string& text, std::vector<double>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        auto value = ToolArguments::decimal(text.substr(start, comma - start));
        if (!value || !(*value > 0) || *value > kLongestFlick)
            return false;
        out.push_back(*value);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

struct Arguments {
    bool help = false;
    bool write = false;
    LevelSolver::Options options;
    // The level file's folder for --write, tried once every other argument is taken.
    platform::FolderChecks places;
};

// The folder of the layout's level files: the tall phone's are the phone's.
const char* layoutFolder(const LevelSolver::Options& options) {
    return options.layout == DeviceLayout::Tablet ? "tablet" : "phone";
}

// The level's file, which --write edits. The build's bin/bundle is a link to the
// repository's bundle/, so the file is named where it lies.
std::string levelFile(const LevelSolver::Options& options) {
    std::string file = LevelLayout::fileName(layoutFolder(options), options.level);
    std::error_code linkError;
    if (auto real = std::filesystem::weakly_canonical(file, linkError); !linkError)
        file = real.string();
    return file;
}

Arguments read(int argc, char** argv) {
    Arguments a;
    auto& options = a.options;
    options.level = 0;
    options.jobs = std::max(1, std::min(4, static_cast<int>(std::thread::hardware_concurrency())));
    bool layoutGiven = false;
    constexpr int most = 1000000;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help") {
            a.help = true;
        } else if (*option == "--layout") {
            options.layout = args.layout();
            layoutGiven = true;
        } else if (*option == "--level") {
            options.level = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        } else if (*option == "--max-actions") {
            options.maxActions = args.whole(1, most);
        } else if (*option == "--budget") {
            options.budget = args.whole(1, most);
        } else if (*option == "--jobs") {
            options.jobs = args.jobs();
        } else if (*option == "--check") {
            options.checked = args.whole(1, most);
        } else if (*option == "--beam") {
            options.beam = args.whole(1, most);
        } else if (*option == "--first-tick") {
            // A script's ticks end at kMaxTick: an action beyond it could never be written.
            options.firstTick = args.whole(0, LevelScript::kMaxTick);
        } else if (*option == "--interval") {
            options.interval = args.whole(10, LevelScript::kMaxTick);
        } else if (*option == "--strengths") {
            std::string value = args.text();
            if (!strengths(value, options.strengths))
                ToolArguments::fail("--strengths takes distances above 0 and up to 2000 points, "
                                    "such as 80,160, not \"" +
                                    value + "\"");
        } else if (*option == "--levels") {
            LevelLayout::setFolder(args.folder());
        } else if (*option == "--write") {
            a.write = true;
        } else {
            args.unknown();
        }
    }
    if (a.help)
        return a;
    if (!layoutGiven)
        ToolArguments::fail("which layout? --layout tablet|phone|tallphone is missing");
    if (options.level == 0)
        ToolArguments::fail("which level? --level N is missing");
    long long lastTick =
        options.firstTick + static_cast<long long>(options.maxActions - 1) * options.interval;
    if (lastTick > LevelScript::kMaxTick)
        ToolArguments::fail("the last of " + std::to_string(options.maxActions) +
                            " actions would come at tick " + std::to_string(lastTick) +
                            ", past the end of a script (tick " +
                            std::to_string(LevelScript::kMaxTick) +
                            "): lower --first-tick, --interval or --max-actions");
    // The level file is replaced by a new one made beside it: a folder this process may not
    // write in is said now, not after the search ("--write: FILE: why", as --write names no
    // file itself).
    if (a.write)
        ToolArguments::tryFolderOf(a.places, "--write:", levelFile(options));
    return a;
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("levelsolve");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("levelsolve", argc, argv, read, a, usage))
        return *status;
    // Every play runs in a temporary home for the game's files: where none can be made, the
    // run is refused before the search, as levelplay refuses it, rather than ending in a play
    // that failed for no reason said.
    if (std::string why = LevelPlaySession::refusalOfTemporaryHome(); !why.empty()) {
        std::fprintf(stderr, "levelsolve: %s\n", why.c_str());
        return 2;
    }
    // A level file that cannot be read refuses the run as a wrong argument does, before the
    // folders tried for --write are kept.
    std::string levelError;
    if (!LevelLayout::load(layoutFolder(a.options), a.options.level, levelError)) {
        std::fprintf(stderr, "levelsolve: %s\n", levelError.c_str());
        return 2;
    }
    // The run is taken: the folders its checks made stay, and what killed runs of the tools
    // left in TMPDIR goes now.
    a.places.keep();
    RunFolder::sayRemoved(LevelPlaySession::removeTemporaryHomesLeftBehind());
    const LevelSolver::Options& options = a.options;
    const bool write = a.write;

    const char* layoutName = LevelPlaySession::nameOf(options.layout);
    std::string file = levelFile(options);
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
    if (report.reward)
        std::printf("a reward level: six shells to knock with blocks before the countdown ends "
                    "at tick %d\n",
                    report.countdownEndTick);
    for (const auto& line : LevelSolver::describe(report))
        std::printf("%s\n", line.c_str());
    const auto* best = report.best();
    if (!best) {
        if (report.reward)
            std::printf("no script knocked all six shells with blocks before the countdown ended "
                        "in level %d %s (at most %d)\n",
                        options.level, layoutName, report.mostShellsPaid);
        else
            std::printf("no script won level %d %s\n", options.level, layoutName);
        return 1;
    }
    if (report.reward)
        std::printf("best: %d actions, %d shells paid, %d s of play\n", best->actions,
                    best->shellsPaid, best->seconds);
    else
        std::printf("best: %d actions, %d half stars, %d s of play\n", best->actions,
                    best->halfStars, best->seconds);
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
