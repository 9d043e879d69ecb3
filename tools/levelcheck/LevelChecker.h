#pragma once

#include "GameplayButtons.h"

#include "levels/LevelLayout.h"
#include "shared/DeviceLayout.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class b2Body;
class LevelScene;

/// One check of one layout: passed, or what failed.
struct Check {
    bool pass = true;
    std::string detail;
    void fail(const std::string& why) {
        if (pass)
            detail = why;
        pass = false;
    }
};

/// Everything levelcheck knows about one level in one layout.
struct LevelReport {
    int level = 0;
    DeviceLayout layout = DeviceLayout::Tablet;
    bool draft = false;
    /// The summary lays the level out element by element: the layout is its design, so the
    /// file must place every element as the summary does, and what a sweep of single actions
    /// finds in it is reported, not held against it.
    bool fixedLayout = false;
    /// The file could not be read at all (it is missing): nothing was checked, and
    /// `structure` says which file.
    bool missing = false;
    // Must pass for every layout: the files' own rules and the level's summary.
    Check structure;
    /// The designed levels (1 to kLastFinalLevel): their files must be final.
    Check finality;
    Check profile;
    /// A fixed layout's elements stand where its summary places them, with its sizes.
    Check placements;
    Check jar;
    Check machines;
    // Physical: must pass for final layouts, reported for drafts.
    Check overlaps;
    Check start;
    Check rest;
    Check onScreen;
    /// Every piece the player touches can be touched: no part of it lies under a button of the
    /// gameplay screen.
    Check buttons;
    /// The level's hint is read whole and hides nothing the player needs (HintPlacement).
    Check hints;

    bool summaryPasses() const {
        return structure.pass && finality.pass && profile.pass && placements.pass && jar.pass &&
               machines.pass;
    }
    bool physicalPasses() const {
        return overlaps.pass && start.pass && rest.pass && onScreen.pass && buttons.pass &&
               hints.pass;
    }
};

/// Checks level files against their summaries and against the physics of a still start.
class LevelChecker {
public:
    /// Ticks of the level-start zoom during which a level must stand still.
    static constexpr int kRestTicks = 150;
    /// How far (points) a dynamic body may move during the zoom.
    static constexpr float kRestDistance = 10.0f;
    /// How deep (points) two bodies may overlap at the start.
    static constexpr float kOverlapTolerance = 0.5f;
    /// How much of a touchable piece (square points) may lie under a button: none, beyond
    /// the rounding of its corners.
    static constexpr double kButtonOverlapTolerance = 0.5;
    /// The share of a reward shell that pieces drawn in front of it or the buttons may hide at
    /// the start before it counts as hidden.
    static constexpr double kHiddenShellShare = 0.25;
    /// Points across a shell's disc, each way, at which its cover is looked for.
    static constexpr int kShellSamples = 24;
    /// Levels up to this one are designed: a draft among them fails, and
    /// their physical checks are required whatever the file says.
    static constexpr int kLastFinalLevel = 116;

    /// Whether a report's physical checks count for its verdict: `require` is "all", "none" or
    /// "final" (final layouts and every designed level).
    static bool physicalRequired(const LevelReport& report, const std::string& require);
    /// The verdict of a report: the summary checks, and the physical ones where required.
    static bool passes(const LevelReport& report, const std::string& require);

    /// Reads the gameplay screen's button frames from the bundle's interface files.
    explicit LevelChecker(nlohmann::json summaries);
    /// The summaries of `path`, checked for their shape (see SummaryFile); null with `error`
    /// set when the file cannot be read or is of the wrong shape.
    static nlohmann::json loadSummaries(const std::string& path, std::string& error);

    LevelReport check(DeviceLayout layout, int level) const;

private:
    const nlohmann::json* summaryFor(const char* layoutFolder, int level) const;
    void checkSummary(const LevelLayout& file, const nlohmann::json& summary, DeviceLayout layout,
                      LevelReport& report) const;
    void checkPhysics(DeviceLayout layout, int level, LevelReport& report) const;
    void checkButtons(DeviceLayout layout, int level, const std::vector<b2Body*>& bodies,
                      LevelReport& report) const;
    /// A reward shell the player cannot see at the start, hidden behind the pictures of the
    /// pieces drawn in front of it, a button or the water band or past an edge of the screen,
    /// fails the start, unless its summary says it starts out of sight (a shell that rises or
    /// falls into view): such a shell must then come into sight on its way.
    void checkShellsInSight(DeviceLayout layout, LevelScene& scene, LevelReport& report) const;
    void checkHints(DeviceLayout layout, int level, LevelScene& scene, LevelReport& report) const;

    nlohmann::json summaries;
    GameplayButtons::Table buttons;
};
