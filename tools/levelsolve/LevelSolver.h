#pragma once

#include "gameplay/LevelScript.h"
#include "levels/LevelLayout.h"
#include "shared/DeviceLayout.h"

#include <optional>
#include <string>
#include <vector>

/// A designer's search for a way through one level in one layout. It plays candidate scripts
/// through the real gameplay screen, each in a game launched afresh on the manual clock (one
/// after another in this process, or shared among a few forked worker processes), and grows
/// them one action at a time: a flick of a
/// draggable element (blocks, glue blocks, flip teeth) to either side at a few strengths, a
/// tap on ice, two taps that break a bottle, or a wait. Actions come one every `interval`
/// ticks from `firstTick` on. After each action the level is looked at when the next one
/// would come; a script whose jar is lost by then, whose last action changed nothing, or
/// that reaches a state already seen is dropped, and of the rest the `beam` with the lowest
/// jar go on. The best scripts that win are then played with the variants of the solution
/// rule, in every layout their file serves (the phone file serves the tall phone too).
///
/// A reward level has no jar: its goal is all six shells knocked by blocks before the
/// countdown ends. There the shells paid so far order the scripts, a script whose countdown
/// has run out or that lost a shell to something other than a block is dropped, no action
/// comes after the countdown's end and no play waits past it.
class LevelSolver {
public:
    struct Options {
        int level = 1;
        DeviceLayout layout = DeviceLayout::Tablet;
        int maxActions = 8;
        /// Plays the search may use; the variant checks come on top.
        int budget = 2000;
        int beam = 8;
        int firstTick = 170;
        int interval = 90;
        /// Flick distances in points, each tried to both sides; empty: 80, 160, 240 on the
        /// tablet and half of that on the phones.
        std::vector<double> strengths;
        /// How long a search play waits after its last step for the jar to come down.
        double settleSeconds = 8;
        /// Worker processes the plays of a round are shared among; 1: all in this process.
        int jobs = 4;
        /// Each play in a copy of this process forked for it alone (up to `jobs` at a time),
        /// as a game in a process of its own: slower, and what the plays that share a process
        /// must agree with.
        bool processPerPlay = false;
        /// How many of the best new winning scripts of each depth are played with the
        /// variants.
        int checked = 4;
    };

    struct Action {
        enum class Kind { Flick, Tap, BreakBottle, Wait } kind = Kind::Wait;
        int element = 0;
        double dx = 0;
        std::string text() const;
    };

    /// A script played with the rule's variants in one layout.
    struct Verdict {
        DeviceLayout layout = DeviceLayout::Tablet;
        bool won = false;
        std::string how;
        int variantsWon = 0;
        /// One line per variant that did not win: its change and how the play went.
        std::vector<std::string> lost;
        bool passes() const { return won && variantsWon >= LevelScript::kVariantsToWin; }
    };

    struct Solution {
        LevelScript script;
        int actions = 0;
        int halfStars = 0;
        int seconds = 0;
        /// Empty until the solution was checked with the variants.
        std::vector<Verdict> verdicts;
        /// A reward level's shells knocked by blocks in the search's play; -1 elsewhere.
        int shellsPaid = -1;
        bool passesRule() const;
        /// The fewest variants won in any checked layout.
        int variantsWon() const;
    };

    struct Report {
        /// A reward level: six shells to knock before the countdown ends, no jar.
        bool reward = false;
        /// The tick a reward level's countdown ends at (-1 elsewhere).
        int countdownEndTick = -1;
        /// The most shells a search play of a reward level had knocked with blocks.
        int mostShellsPaid = 0;
        int searchPlays = 0;
        int checkPlays = 0;
        int explored = 0;
        /// Jar levels: the jar was lost; reward levels: the countdown ran out before the next
        /// action, or a shell was knocked by something other than a block.
        int prunedLost = 0;
        int prunedNoEffect = 0;
        int prunedRepeated = 0;
        int prunedBeyondBeam = 0;
        /// Plays whose child process died.
        int failedPlays = 0;
        int depthReached = 0;
        bool budgetSpent = false;
        /// Every winning script found, the checked ones first, best first.
        std::vector<Solution> solutions;
        std::string error;
        const Solution* best() const { return solutions.empty() ? nullptr : &solutions.front(); }
    };

    explicit LevelSolver(Options options);

    Report solve();
    /// How long a search play of `script` waits after its last touch: the search's settle,
    /// at least until `probeTick`, and in a reward level no longer than until its countdown
    /// ends (`countdownEndTick`, -1 elsewhere).
    double settleFor(const LevelScript& script, int probeTick, int countdownEndTick) const;
    /// Plays `script` and its variants in every layout its file serves.
    std::vector<Verdict> checkWithVariants(const LevelScript& script, Report& report) const;

    /// What the player can do in a level, from its file.
    static std::vector<Action> actionsOf(const LevelLayout& layout,
                                         const std::vector<double>& strengths);
    static std::vector<double> defaultStrengths(DeviceLayout layout);
    static bool isRewardLevel(int level);
    /// The earliest first action every variant of the rule still makes after the level-start
    /// zoom, which ends (touches count again) at `zoomEndTick`.
    static int earliestFirstTick(int zoomEndTick);
    /// The layouts a layout's file serves: the tablet's, or both phones.
    static std::vector<DeviceLayout> layoutsServedBy(DeviceLayout layout);
    /// Lines that tell a designer what the search did and what won.
    static std::vector<std::string> describe(const Report& report);

    /// `progress`, when set, hears one line per finished depth.
    std::function<void(const std::string&)> progress;

private:
    struct Node;
    struct Trial;
    std::vector<std::optional<Trial>> play(const std::vector<LevelScript>& scripts,
                                           DeviceLayout layout, const std::vector<int>& probeTicks,
                                           const std::vector<double>& settleSeconds) const;
    void rank(std::vector<Solution>& solutions) const;

    Options options;
};
