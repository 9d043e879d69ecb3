// levelcheck: checks every level file against its summary and for a still start, and prints
// one row per level and layout. Summary checks must pass for every layout; the physical
// checks must pass for final layouts and are reported for drafts (see --require-physical).
// The designed levels must be final, so their physical checks always count.
#include "LevelChecker.h"
#include "LevelPlaySession.h"
#include "SingleActionSweep.h"
#include "ToolArguments.h"

#include "levels/Levels.h"
#include "physics/PhysicsElements.h"
#include "platform/foundation/Log.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The numbers in this text are typed by hand. The last designed level, the 150 ticks and the 10
// points also stand as constants in `LevelChecker`, and the limits of --at-tick in `read`, so a
// change to one needs a change here too.
void usage(std::FILE* to) {
    std::fputs(
        "usage: levelcheck [--layout tablet|phone|tallphone|all] [--level N] [--from N --to N]\n"
        "                  [--require-physical final|all|none] [--bullets on|off]\n"
        "                  [--summaries FILE] [--levels DIR] [--failures-only]\n"
        "                  [--single-actions [--at-tick T] [--jobs N]]\n"
        "\n"
        "Checks each level file against its summary (kinds, counts and order, the jar's\n"
        "place, machine settings, ropes; every element's place and size where the summary\n"
        "fixes the layout) and for a still start (no overlaps, the jar clear of fixed\n"
        "blocks and hazards, bombs loaded, shells clear and in sight, nothing moving more\n"
        "than 10 points in the 150 ticks of the zoom, everything on screen, no part of a\n"
        "piece the player touches under a gameplay button), one row per level and layout.\n"
        "\n"
        "A level with a hint is built with it, as it shows at the end of the zoom: its text\n"
        "must lie on the screen in the lines its label holds, its text, arrows and hand under\n"
        "no gameplay button, its text and arrows over no piece (a few arrows that touch the\n"
        "piece they point at are allowed by name, each up to its depth), no arrow on its\n"
        "text, and in a reward level no part of it under the countdown's stopwatches.\n"
        "\n"
        "  --layout L        one layout, or all three (the default)\n"
        "  --level N         one level; --from and --to a range (1 to 116 by default),\n"
        "                    not with --level\n"
        "  --require-physical final|all|none\n"
        "                    whose still-start checks count for the verdict: final (the\n"
        "                    default) those of final layouts and of every designed level\n"
        "                    (1 to 116), all of them, or none; the others are reported\n"
        "  --bullets on|off  build every element but the jar with continuous collision (on)\n"
        "                    or without it (off, as the game builds them: the default), to\n"
        "                    compare the two\n"
        "  --summaries FILE  the summaries to check against instead of\n"
        "                    tools/levelcheck/summaries.json\n"
        "  --levels DIR      read the level files from DIR/tablet and DIR/phone instead of\n"
        "                    the bundle's levels folder\n"
        "  --failures-only   print only the rows of levels that fail or have findings\n"
        "  --single-actions  also play every single action (each block, glue block and\n"
        "                    flip teeth flicked both ways at three strengths, each ice\n"
        "                    tapped, each bottle broken) at tick 170 and every half second\n"
        "                    from 180 to 450 (0.5 to 5 s after the zoom), each in a game of\n"
        "                    its own; a level whose recorded solution takes several\n"
        "                    actions fails when one of them wins it (all six shells of a\n"
        "                    reward level, or a jar level won with any half stars),\n"
        "                    unless its summary fixes its layout: such wins are reported\n"
        "                    and stand\n"
        "  --at-tick T       play the single actions at tick T only (153 to 36000; with\n"
        "                    --single-actions only)\n"
        "  --jobs N          processes the single actions are played in, 1 to 64 (4 by\n"
        "                    default; with --single-actions only)\n"
        "\n"
        "exit status: 0 every level passes, 1 a level fails or its file (or its layout's\n"
        "folder) is missing, 2 wrong arguments or summaries, or no temporary folder for the\n"
        "single actions' plays ($TMPDIR, else /tmp)\n",
        to);
}

const char* name(DeviceLayout layout) {
    return ToolArguments::nameOf(layout);
}

const char* mark(const Check& c) {
    return c.pass ? "ok" : "FAIL";
}

// The values a run has when no option is given; `read` overwrites only what the command line
// names.
struct Arguments {
    bool help = false;
    std::vector<DeviceLayout> layouts = {DeviceLayout::Tablet, DeviceLayout::Phone,
                                         DeviceLayout::TallPhone};
    int from = Levels::kFirstLevel, to = Levels::kLastLevel;
    std::string require = "final";
    // The macro has to be a string literal, since it is joined to the rest of the path at compile
    // time. The default therefore does not depend on the folder the tool is run from.
    std::string summariesPath = TOTTERMERE_SOURCE_DIR "/tools/levelcheck/summaries.json";
    bool failuresOnly = false;
    bool singleActions = false;
    /// The sweep's one tick instead of its moments; 0: the moments.
    int atTick = 0;
    int jobs = 4;
};

// Takes the options in whatever order they come, and checks how they go together only after the
// loop, when all are known. Two of them, --bullets and --levels, are not kept in `Arguments`: they
// change program-wide settings as soon as they are read.
Arguments read(int argc, char** argv) {
    Arguments a;
    bool jobsGiven = false;
    // Empty means not given, which a plain number could not say: "--level 5 --from 1" is refused
    // even though 1 may be the default start.
    std::optional<int> level, from, to;
    ToolArguments args(argc, argv);
    // Takes the option's value and returns it if it is one of the allowed words. Otherwise the
    // message lists them all. Nothing is returned after `fail`, so this counts on `fail` not
    // coming back.
    auto oneOf = [&](std::initializer_list<const char*> allowed, const std::string& what) {
        std::string value = args.text();
        std::string list;
        for (const char* word : allowed) {
            if (value == word)
                return value;
            list += (list.empty() ? "" : ", ") + std::string(word);
        }
        ToolArguments::fail("unknown " + what + " \"" + value + "\" (" + list + ")");
    };
    // Each branch must take its option's value itself, or the next turn of the loop would meet
    // that value as if it were an option.
    while (auto option = args.next()) {
        if (*option == "--help") {
            a.help = true;
        } else if (*option == "--layout") {
            std::string v = oneOf({"tablet", "phone", "tallphone", "all"}, "layout");
            // "all" needs no work, as the list starts with all three. The result of `layoutNamed`
            // is used without a test, so every other word allowed above must be one that it knows.
            if (v != "all")
                a.layouts = {*ToolArguments::layoutNamed(v)};
        } else if (*option == "--level") {
            level = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        } else if (*option == "--from") {
            from = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        } else if (*option == "--to") {
            to = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        } else if (*option == "--require-physical") {
            a.require = oneOf({"final", "all", "none"}, "requirement");
        } else if (*option == "--bullets") {
            // The word has been checked by now, so whatever is not "on" is "off".
            PhysicsElements::setElementsAreBullets(oneOf({"on", "off"}, "bullet setting") == "on");
        } else if (*option == "--levels") {
            LevelLayout::setFolder(args.folder());
        } else if (*option == "--summaries") {
            a.summariesPath = args.path("file");
        } else if (*option == "--failures-only") {
            a.failuresOnly = true;
        } else if (*option == "--single-actions") {
            a.singleActions = true;
        } else if (*option == "--at-tick") {
            // Touches count from the end of the zoom; a script's ticks end at 36000.
            a.atTick = args.whole(153, 36000);
        } else if (*option == "--jobs") {
            a.jobs = args.jobs();
            jobsGiven = true;
        } else {
            args.unknown();
        }
    }
    // One level and a range both say which levels to check: whichever was read second would
    // be taken and the other dropped without a word.
    if (level && (from || to)) {
        // Repeats only the ends that were given, so the message reads "--from 3", "--to 9" or
        // "--from 3 --to 9".
        std::string range;
        if (from)
            range += "--from " + std::to_string(*from);
        if (to)
            range += std::string(from ? " " : "") + "--to " + std::to_string(*to);
        ToolArguments::fail("--level " + std::to_string(*level) + " and " + range +
                            " both say which levels to check: give one or the other");
    }
    // One level is a range of one. The two lines after it leave this alone, because `from` and
    // `to` are empty whenever `level` is set: --level 7 stays 7 to 7.
    if (level)
        a.from = a.to = *level;
    // An end that was not given keeps its default, so "--from 10" alone runs from 10 to the last
    // level.
    a.from = from.value_or(a.from);
    a.to = to.value_or(a.to);
    if (a.from > a.to)
        ToolArguments::fail("--from " + std::to_string(a.from) + " comes after --to " +
                            std::to_string(a.to));
    // Both belong to the sweep: without it they would be taken and do nothing.
    if (a.atTick > 0 && !a.singleActions)
        ToolArguments::fail("--at-tick needs --single-actions: it is the tick the single "
                            "actions are played at");
    // This needs a flag of its own, since "--jobs 4" looks just like the default. The tick needs
    // none: 0 is outside the range the option accepts.
    if (jobsGiven && !a.singleActions)
        ToolArguments::fail("--jobs needs --single-actions: it is the processes the single "
                            "actions are played in");
    return a;
}

} // namespace

// Reads the arguments, loads the summaries, then checks every level of the range in each layout
// and prints the rows as it goes. Whatever stops the run before the table returns 2 for bad
// summaries or no temporary home; after that, failures are only counted, so one bad level does not
// keep the others from being checked.
int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("levelcheck");
    Arguments a;
    // A status here means the run is already over; without one, `a` holds the options and the run
    // goes on.
    if (auto status = ToolArguments::readOrStatus("levelcheck", argc, argv, read, a, usage))
        return *status;
    const auto& layouts = a.layouts;
    const int from = a.from, to = a.to;
    const std::string& require = a.require;
    const bool failuresOnly = a.failuresOnly;

    std::string error;
    auto summaries = LevelChecker::loadSummaries(a.summariesPath, error);
    // Null is the sign of failure, and `error` then holds the whole message.
    if (summaries.is_null()) {
        std::fprintf(stderr, "levelcheck: %s\n", error.c_str());
        return 2;
    }
    LevelChecker checker(std::move(summaries));
    // The sweep plays in temporary homes: where none can be made, the run is refused before
    // any check, as levelsolve refuses it, rather than ending in plays that failed for no
    // reason said. What killed runs of the tools left in TMPDIR goes first, said before the
    // log is kept quiet.
    if (a.singleActions) {
        if (std::string why = LevelPlaySession::refusalOfTemporaryHome(); !why.empty()) {
            std::fprintf(stderr, "levelcheck: %s\n", why.c_str());
            return 2;
        }
        RunFolder::sayRemoved(LevelPlaySession::removeTemporaryHomesLeftBehind());
    }
    // Lives until the end of `main`, so it covers every check and sweep. The tool's own rows and
    // errors do not use the log: they are written with printf and fprintf.
    platform::Log::Capture quiet; // missing art is expected here; keep the table readable

    // `checked` and `failed` count a level once per layout: levels 1 to 10 in three layouts make
    // 30.
    int failed = 0, checked = 0, physicalReported = 0;
    int swept = 0, sweepPlays = 0, leftOut = 0, shortcuts = 0, fixedShortcuts = 0;
    // The widths here must match those of the row format further down, or the columns no longer
    // line up.
    std::printf("%-5s %-9s %-5s | %-6s %-7s %-4s %-8s | %-7s %-5s %-4s %-6s %-7s %-5s | %s\n",
                "level", "layout", "kind", "struct", "profile", "jar", "machines", "overlap",
                "start", "rest", "screen", "buttons", "hints", "verdict");
    // Phone and tall phone read the same "phone" folder, so if it is missing, both layouts report
    // it and both count as failed.
    for (DeviceLayout layout : layouts) {
        // A layout without its folder is one error, not a missing file per level.
        std::filesystem::path folder =
            LevelLayout::folder() / (layout == DeviceLayout::Tablet ? "tablet" : "phone");
        // Passing an error code keeps `is_directory` from throwing. It stays clear when the path
        // exists but is something other than a folder, which is why the message has a text of its
        // own for that case.
        std::error_code missing;
        if (!std::filesystem::is_directory(folder, missing)) {
            // Each level of the range counts as checked and failed, both ends included: 5 to 8
            // adds 4. The totals and the exit status thus come out as if each file had been
            // missing.
            failed += to - from + 1;
            checked += to - from + 1;
            // Standard output may be buffered. Flushing it first keeps the error after the rows
            // already printed when both streams go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "levelcheck: no %s levels: %s: %s\n", name(layout), folder.c_str(),
                         missing ? missing.message().c_str() : "not a folder");
            continue;
        }
        for (int level = from; level <= to; ++level) {
            LevelReport r = checker.check(layout, level);
            ++checked;
            if (r.missing) {
                // Nothing to check: an error, not a row of checks.
                ++failed;
                std::fflush(stdout);
                std::fprintf(stderr, "levelcheck: %s\n", r.structure.detail.c_str());
                continue;
            }
            // Kept beside the verdict because the count of reported findings below needs to know
            // whether the physical checks were already part of it.
            bool needPhysical = LevelChecker::physicalRequired(r, require);
            bool ok = LevelChecker::passes(r, require);
            std::string sweepNote;
            // A level whose structure failed is not played; its row fails anyway.
            if (a.singleActions && r.structure.pass) {
                SingleActionSweep::Options options;
                options.layout = layout;
                options.level = level;
                options.jobs = a.jobs;
                // Without --at-tick the options keep the ticks they were made with.
                if (a.atTick > 0)
                    options.ticks = {a.atTick};
                auto sweep = SingleActionSweep(options).run();
                // A level that the sweep left out adds nothing to the plays, and is counted apart
                // in the closing line.
                if (sweep.leftOut.empty()) {
                    ++swept;
                    sweepPlays += sweep.plays;
                } else {
                    ++leftOut;
                }
                if (!sweep.shortcuts.empty())
                    ++shortcuts;
                // A fixed layout is its design: what one action wins there is reported and
                // stands.
                bool sweepPasses = sweep.passes() || (r.fixedLayout && sweep.playedCleanly());
                // With --failures-only, a sweep that passes gives no text of its own.
                if (!sweepPasses || !failuresOnly)
                    sweepNote = sweep.text();
                // Counted in `shortcuts` as well, so the closing line can say how many of those
                // wins belong to fixed layouts.
                if (r.fixedLayout && !sweep.shortcuts.empty()) {
                    ++fixedShortcuts;
                    sweepNote += " (a fixed layout: they stand)";
                }
                // The sweep can turn a pass into a failure, never the other way round.
                ok = ok && sweepPasses;
            }
            if (!ok)
                ++failed;
            // Findings that did not count for the verdict. A level can be in this count and in
            // `failed` too, when a summary check failed as well.
            if (!r.physicalPasses() && !needPhysical)
                ++physicalReported;
            // A level that passes is still printed when it has physical findings, so that findings
            // which are only reported are not lost with --failures-only.
            if (failuresOnly && ok && r.physicalPasses())
                continue;
            // Each check holds only its first reason, so a level gives at most one note per check,
            // in the order of this list, with the sweep's note last.
            std::string notes;
            for (const Check* c :
                 {&r.structure, &r.finality, &r.profile, &r.placements, &r.jar, &r.machines,
                  &r.overlaps, &r.start, &r.rest, &r.onScreen, &r.buttons, &r.hints})
                if (!c->pass)
                    notes += (notes.empty() ? "" : "; ") + c->detail;
            if (!sweepNote.empty())
                notes += (notes.empty() ? "" : "; ") + sweepNote;
            // Two columns stand for two checks each: "struct" also covers finality, and "profile"
            // also covers placements. The notes at the end of the row tell which of them failed.
            std::printf(
                "%-5d %-9s %-5s | %-6s %-7s %-4s %-8s | %-7s %-5s %-4s %-6s %-7s %-5s | %s%s%s\n",
                level, name(layout), r.draft ? "draft" : "final",
                r.structure.pass && r.finality.pass ? "ok" : "FAIL",
                r.profile.pass && r.placements.pass ? "ok" : "FAIL", mark(r.jar), mark(r.machines),
                mark(r.overlaps), mark(r.start), mark(r.rest), mark(r.onScreen), mark(r.buttons),
                mark(r.hints), ok ? "pass" : "FAIL", notes.empty() ? "" : "  ", notes.c_str());
        }
    }
    std::printf("%d layouts checked, %d failed; %d drafts with physical findings reported\n",
                checked, failed, physicalReported);
    if (a.singleActions)
        std::printf("single actions: %d layouts swept in %d plays, %d with one-action solutions "
                    "left out; %d won by one action, %d of them fixed layouts that stand\n",
                    swept, sweepPlays, leftOut, shortcuts, fixedShortcuts);
    // Missing files and folders are in `failed` and so give 1; physical findings that were only
    // reported do not change the status.
    return failed == 0 ? 0 : 1;
}
