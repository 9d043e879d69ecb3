// levelcheck: checks every level file against its summary and for a still start, and prints
// one row per level and layout. Summary checks must pass for every layout; the physical
// checks must pass for final layouts and are reported for drafts (see --require-physical).
// The first pack's levels must be final, so their physical checks always count.
#include "LevelChecker.h"

#include "physics/PhysicsElements.h"
#include "platform/foundation/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void usage() {
    std::puts(
        "usage: levelcheck [--layout tablet|phone|tallphone|all] [--level N] [--from N --to N]\n"
        "                  [--require-physical final|all|none] [--bullets on|off]\n"
        "                  [--summaries FILE] [--levels DIR] [--failures-only]");
}

const char* name(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return "tablet";
    case DeviceLayout::Phone:
        return "phone";
    case DeviceLayout::TallPhone:
        return "tallphone";
    }
    return "?";
}

const char* mark(const Check& c) {
    return c.pass ? "ok" : "FAIL";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<DeviceLayout> layouts = {DeviceLayout::Tablet, DeviceLayout::Phone,
                                         DeviceLayout::TallPhone};
    int from = 1, to = 116;
    std::string require = "final";
    std::string summariesPath = TOTTERMERE_SOURCE_DIR "/tools/levelcheck/summaries.json";
    bool failuresOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelcheck: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--layout") {
            std::string v = value();
            if (v == "tablet")
                layouts = {DeviceLayout::Tablet};
            else if (v == "phone")
                layouts = {DeviceLayout::Phone};
            else if (v == "tallphone")
                layouts = {DeviceLayout::TallPhone};
            else if (v != "all") {
                usage();
                return 2;
            }
        } else if (arg == "--level") {
            from = to = std::atoi(value().c_str());
        } else if (arg == "--from") {
            from = std::atoi(value().c_str());
        } else if (arg == "--to") {
            to = std::atoi(value().c_str());
        } else if (arg == "--require-physical") {
            require = value();
        } else if (arg == "--bullets") {
            PhysicsElements::setElementsAreBullets(value() == "on");
        } else if (arg == "--levels") {
            LevelLayout::setFolder(std::filesystem::path(value()));
        } else if (arg == "--summaries") {
            summariesPath = value();
        } else if (arg == "--failures-only") {
            failuresOnly = true;
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    std::string error;
    auto summaries = LevelChecker::loadSummaries(summariesPath, error);
    if (summaries.is_null()) {
        std::fprintf(stderr, "levelcheck: %s\n", error.c_str());
        return 2;
    }
    LevelChecker checker(std::move(summaries));
    platform::Log::Capture quiet; // missing art is expected here; keep the table readable

    int failed = 0, checked = 0, physicalReported = 0;
    std::printf("%-5s %-9s %-5s | %-6s %-7s %-4s %-8s | %-7s %-5s %-4s %-6s | %s\n", "level",
                "layout", "kind", "struct", "profile", "jar", "machines", "overlap", "start",
                "rest", "screen", "verdict");
    for (DeviceLayout layout : layouts) {
        for (int level = from; level <= to; ++level) {
            LevelReport r = checker.check(layout, level);
            ++checked;
            bool needPhysical = LevelChecker::physicalRequired(r, require);
            bool ok = LevelChecker::passes(r, require);
            if (!ok)
                ++failed;
            if (!r.physicalPasses() && !needPhysical)
                ++physicalReported;
            if (failuresOnly && ok && r.physicalPasses())
                continue;
            std::string notes;
            for (const Check* c : {&r.structure, &r.finality, &r.profile, &r.jar, &r.machines,
                                   &r.overlaps, &r.start, &r.rest, &r.onScreen})
                if (!c->pass)
                    notes += (notes.empty() ? "" : "; ") + c->detail;
            std::printf("%-5d %-9s %-5s | %-6s %-7s %-4s %-8s | %-7s %-5s %-4s %-6s | %s%s%s\n",
                        level, name(layout), r.draft ? "draft" : "final",
                        r.structure.pass && r.finality.pass ? "ok" : "FAIL", mark(r.profile),
                        mark(r.jar), mark(r.machines), mark(r.overlaps), mark(r.start),
                        mark(r.rest), mark(r.onScreen), ok ? "pass" : "FAIL",
                        notes.empty() ? "" : "  ", notes.c_str());
        }
    }
    std::printf("%d layouts checked, %d failed; %d drafts with physical findings reported\n",
                checked, failed, physicalReported);
    return failed == 0 ? 0 : 1;
}
