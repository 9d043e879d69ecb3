/*
 * Runs the level solver on small fixture levels and checks its search, its budget, its report and
 * the solutions it finds. Each search starts from an Options value, usually from one of the two
 * fixture helpers, and solve returns a report whose error has to be empty before the rest means
 * anything. The strictest checks replay a recorded solution on a real stage and compare searches
 * run in one process with searches that give each play its own. The level folder is set through a
 * static call on LevelLayout, not through the options, so a test sets it before it solves.
 */
#include "LevelSolver.h"
#include "LevelSolutionWriter.h"

#include "GameplayStage.h"

#include "gameplay/RewardLevel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Kind = LevelSolver::Action::Kind;

// Only the action list is made here and nothing is played, so it does not matter that the elements
// all lie on the same spot. Elements count from 1: the ground box is 1 and the jar 9. Each
// draggable one gives four flicks for the strengths 50 and 100, right before left, so three of
// them with one tap and one bottle make 14 actions. The ground box, the fixed block, the teeth and
// the jar give none.
TEST(LevelSolver, OffersFlicksOfWhatTheFingerDragsAndTapsOnWhatItBreaks) {
    std::string error;
    auto layout = LevelLayout::parse(R"({"level": 30, "layout": "tablet", "elements": [
        {"maker": "groundBox"},
        {"maker": "block", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10},
        {"maker": "ice", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10},
        {"maker": "fixedBlock", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10},
        {"maker": "teeth", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10},
        {"maker": "flipTeeth", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10, "phase": 0},
        {"maker": "glueBlock", "x": 0, "y": 0, "halfWidth": 10, "halfHeight": 10},
        {"maker": "wineBottle", "x": 0, "y": 0, "radius": 10},
        {"maker": "jar", "x": 0, "y": 0}]})",
                                     "inline", error);
    ASSERT_TRUE(layout) << error;
    auto actions = LevelSolver::actionsOf(*layout, {50, 100});
    struct Want {
        Kind kind;
        int element;
        double dx;
    };
    std::vector<Want> want = {
        {Kind::Flick, 2, 50},   {Kind::Flick, 2, -50},    {Kind::Flick, 2, 100},
        {Kind::Flick, 2, -100}, {Kind::Tap, 3, 0},        {Kind::Flick, 6, 50},
        {Kind::Flick, 6, -50},  {Kind::Flick, 6, 100},    {Kind::Flick, 6, -100},
        {Kind::Flick, 7, 50},   {Kind::Flick, 7, -50},    {Kind::Flick, 7, 100},
        {Kind::Flick, 7, -100}, {Kind::BreakBottle, 8, 0}};
    // Stops the test on a wrong count, as the loop below indexes both lists by the same number.
    ASSERT_EQ(actions.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(actions[i].kind, want[i].kind) << i;
        EXPECT_EQ(actions[i].element, want[i].element) << i;
        EXPECT_EQ(actions[i].dx, want[i].dx) << i;
    }
    // The layout asked for comes first and the other phone after it. A phone level gets the same
    // two in the opposite order, as the verdicts in the fixture test show.
    EXPECT_EQ(LevelSolver::layoutsServedBy(DeviceLayout::TallPhone),
              (std::vector<DeviceLayout>{DeviceLayout::TallPhone, DeviceLayout::Phone}));
}

// The fixture's phone level: the jar stands on ice on a block. Breaking the ice and pushing
// the block away, in either order, brings it down.
LevelSolver::Options fixtureSearch() {
    LevelSolver::Options options;
    options.level = 1;
    options.layout = DeviceLayout::Phone;
    options.strengths = {80};
    // One more than the two actions the level needs, so the search has room for a longer way and
    // still has to put the short one first.
    options.maxActions = 3;
    options.budget = 60;
    options.checked = 2;
    // The fixture's jar is down within a few seconds of its last push.
    options.settleSeconds = 4;
    return options;
}

TEST(LevelSolver, FindsAWayThroughAFixtureLevelAndTheGameAgreesWithIt) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    auto report = LevelSolver(fixtureSearch()).solve();
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_TRUE(report.best());
    const auto& best = *report.best();
    EXPECT_EQ(best.actions, 2);
    EXPECT_EQ(best.script.steps.size(), 2u);
    ASSERT_EQ(best.verdicts.size(), 2u);
    EXPECT_EQ(best.verdicts[0].layout, DeviceLayout::Phone);
    EXPECT_EQ(best.verdicts[1].layout, DeviceLayout::TallPhone);
    EXPECT_TRUE(best.passesRule());
    EXPECT_GT(report.explored, 0);
    EXPECT_LE(report.searchPlays, 60);
    // Nine check plays for each layout, as the single-layout tablet level shows with its 9, and
    // this solution is checked on two layouts: 2 * 9 = 18.
    EXPECT_EQ(report.checkPlays % 18, 0);
    EXPECT_EQ(report.failedPlays, 0);
    // Ice broken first or the block pushed first: more than one way reaches the same state.
    EXPECT_GT(report.prunedRepeated + report.prunedNoEffect, 0);
    auto lines = LevelSolver::describe(report);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("plays: "), std::string::npos);
    EXPECT_NE(lines[3].find("satisfies the rule"), std::string::npos) << lines[3];

    // Recorded in a copy of the level, the solution wins on the test host as the solver said.
    fs::path levels = host.home() / "levels";
    fs::create_directories(levels / "phone");
    fs::copy_file(testsupport::TestHost::fixture("levels/solver/phone/level-001.json"),
                  levels / "phone" / "level-001.json");
    std::string error;
    ASSERT_TRUE(LevelSolutionWriter::write(levels / "phone" / "level-001.json", best.script, error))
        << error;
    auto recorded = LevelScript::load((levels / "phone" / "level-001.json").string(), error);
    ASSERT_TRUE(recorded) << error;
    for (const auto& [layout, screen] :
         {std::pair{DeviceLayout::Phone, platform::Screen::phone()},
          {DeviceLayout::TallPhone, platform::Screen::tallPhone()}}) {
        // A new stage for each screen, so nothing from the first play carries over into the
        // second.
        GameplayStage stage(1, screen, levels);
        // The player moves the game on only through this callback, so the host's clock advances by
        // just the seconds the script asks for.
        LevelScriptPlayer player(stage.host.window(), *stage.screen,
                                 [&](double seconds) { stage.host.advance(seconds); });
        auto outcome = player.play(*recorded);
        EXPECT_TRUE(outcome.won) << outcome.how;
        EXPECT_EQ(outcome.halfStars, best.halfStars);
        // Compared without a tolerance and against one value for both screens: a replay must take
        // exactly the time the solver reported, and the taller screen must not change it.
        EXPECT_EQ(outcome.seconds, best.seconds);
    }
}

// Running out of budget is not an error: the error stays empty and budgetSpent tells of it. With
// three plays the search does not reach the two-action win, so there is nothing to check.
TEST(LevelSolver, StopsWhereItsBudgetEnds) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    auto options = fixtureSearch();
    options.budget = 3;
    auto report = LevelSolver(options).solve();
    EXPECT_TRUE(report.error.empty()) << report.error;
    EXPECT_LE(report.searchPlays, 3);
    EXPECT_TRUE(report.budgetSpent);
    EXPECT_EQ(report.checkPlays, 0);
}

// The fixture's reward level on the tablet: each of two tall ice pillars holds a block above
// three shells. Tapping both pillars drops the blocks through all six; a flick throws a block
// across to the other pillar's shells, which leaves the first three out of reach.
LevelSolver::Options rewardFixtureSearch() {
    LevelSolver::Options options;
    options.level = 97;
    options.layout = DeviceLayout::Tablet;
    options.strengths = {80};
    // One tap for each pillar is all the level needs.
    options.maxActions = 2;
    options.beam = 1;
    options.budget = 20;
    options.checked = 1;
    // The blocks are through their shells within a second of the tap.
    options.settleSeconds = 2;
    return options;
}

TEST(LevelSolver, KnocksARewardLevelsSixShellsWithBlocksBeforeTheCountdownEnds) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    auto report = LevelSolver(rewardFixtureSearch()).solve();
    ASSERT_TRUE(report.error.empty()) << report.error;
    EXPECT_TRUE(report.reward);
    // Twenty seconds of countdown from the end of the 150-tick start zoom.
    EXPECT_EQ(report.countdownEndTick, 150 + RewardLevel::kSeconds * 60);
    EXPECT_EQ(report.mostShellsPaid, 6);
    ASSERT_TRUE(report.best());
    const auto& best = *report.best();
    EXPECT_EQ(best.actions, 2);
    ASSERT_EQ(best.script.steps.size(), 2u);
    // Both pillars tapped, the first after the zoom and the second one interval later.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(best.script.steps[i].kind, LevelScript::Step::Kind::Tap) << i;
        EXPECT_EQ(best.script.steps[i].element, static_cast<int>(i) + 2) << i;
        EXPECT_EQ(best.script.steps[i].tick, 170 + 90 * static_cast<int>(i)) << i;
    }
    EXPECT_EQ(best.shellsPaid, 6);
    ASSERT_EQ(best.verdicts.size(), 1u);
    EXPECT_EQ(best.verdicts[0].layout, DeviceLayout::Tablet);
    EXPECT_TRUE(best.passesRule());
    EXPECT_LE(report.searchPlays, 20);
    // One solution on one layout, nine plays.
    EXPECT_EQ(report.checkPlays, 9);
    EXPECT_EQ(report.failedPlays, 0);
    auto lines = LevelSolver::describe(report);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[1].find("ran out of time or lost a shell"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("6 shells paid"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("satisfies the rule"), std::string::npos) << lines[3];
}

TEST(LevelSolver, TellsHowManyShellsARewardLevelGotWhenItsBudgetEnds) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    auto options = rewardFixtureSearch();
    // The level as it starts and the two single taps: three shells each, never six.
    options.budget = 3;
    auto report = LevelSolver(options).solve();
    EXPECT_TRUE(report.error.empty()) << report.error;
    EXPECT_TRUE(report.budgetSpent);
    EXPECT_EQ(report.searchPlays, 3);
    // best gives null when no solution was found, which is why the other tests assert on it before
    // they dereference it. The most shells paid is still reported.
    EXPECT_EQ(report.best(), nullptr);
    EXPECT_EQ(report.mostShellsPaid, 3);
    EXPECT_EQ(report.checkPlays, 0);
}

// Plays that share a process, one after another in the solver's own or in a few workers,
// give the search and its checks exactly what a game in a process of its own gives: the same
// plays, prunings, winners and verdicts, for a jar level and for a reward level.
TEST(LevelSolver, PlaysInOneProcessAgreeWithAProcessForEachPlay) {
    struct Case {
        const char* name;
        LevelSolver::Options options;
        int jobs;
    };
    auto jar = fixtureSearch();
    // Two actions still reach the win, and leaving out the third level of the search keeps the
    // number of plays down, as this search runs twice.
    jar.maxActions = 2;
    for (const Case& c : {Case{"jar level, every play in this process", jar, 1},
                          Case{"reward level, three workers", rewardFixtureSearch(), 3}}) {
        testsupport::TestHost host;
        LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
        auto apart = c.options;
        // The reference run: each play has a process of its own, four at a time. It must have no
        // failed plays, or the comparison would be with an incomplete search.
        apart.processPerPlay = true;
        apart.jobs = 4;
        auto reference = LevelSolver(apart).solve();
        ASSERT_TRUE(reference.error.empty()) << c.name << ": " << reference.error;
        ASSERT_TRUE(reference.best()) << c.name;
        ASSERT_EQ(reference.failedPlays, 0) << c.name;

        auto together = c.options;
        together.jobs = c.jobs;
        auto report = LevelSolver(together).solve();
        ASSERT_TRUE(report.error.empty()) << c.name << ": " << report.error;
        // The whole description has to match, so it can hold nothing that depends on the number of
        // jobs or on how long the search really took.
        EXPECT_EQ(LevelSolver::describe(report), LevelSolver::describe(reference)) << c.name;
        EXPECT_EQ(report.searchPlays, reference.searchPlays) << c.name;
        EXPECT_EQ(report.checkPlays, reference.checkPlays) << c.name;
        ASSERT_EQ(report.solutions.size(), reference.solutions.size()) << c.name;
        // Solutions are compared by position, so the order in which workers finish must not change
        // their ranking.
        for (std::size_t i = 0; i < report.solutions.size(); ++i) {
            const auto& a = report.solutions[i];
            const auto& b = reference.solutions[i];
            ASSERT_EQ(a.script.steps.size(), b.script.steps.size()) << c.name << " " << i;
            for (std::size_t k = 0; k < a.script.steps.size(); ++k)
                EXPECT_EQ(LevelScript::stepText(a.script.steps[k]),
                          LevelScript::stepText(b.script.steps[k]))
                    << c.name << " solution " << i;
            EXPECT_EQ(a.halfStars, b.halfStars) << c.name << " solution " << i;
            EXPECT_EQ(a.seconds, b.seconds) << c.name << " solution " << i;
            EXPECT_EQ(a.variantsWon(), b.variantsWon()) << c.name << " solution " << i;
        }
    }
}

// With a zoom of 150 ticks the earliest first action is at 150 + 3 = 153, so 152 is one tick too
// soon. The refusal comes after a single play and before any search, which is why searchPlays is 1
// and there are no solutions.
TEST(LevelSolver, RefusesAFirstActionThatTheStartZoomWouldIgnore) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    auto options = fixtureSearch();
    options.firstTick = 152;
    auto report = LevelSolver(options).solve();
    EXPECT_NE(report.error.find("--first-tick must be at least 153"), std::string::npos)
        << report.error;
    EXPECT_EQ(report.searchPlays, 1);
    EXPECT_TRUE(report.solutions.empty());
    EXPECT_EQ(LevelSolver::earliestFirstTick(150), 153);
}

// The wait runs from the last step, or from tick 0 without one, and is the longer of the settle
// time and the ticks up to and including the probe, cut off before the countdown ends. With no
// steps, 2 seconds are 120 ticks, but a probe at 170 needs 171. After the tap at 1300 both would
// pass the countdown's end at 1350, so 49 ticks are left, up to 1349. A countdown end of -1 stands
// for a level without one.
TEST(LevelSolver, WaitsUntilTheProbeAndNeverPastTheCountdown) {
    using Step = LevelScript::Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        double settleSeconds;
        int probeTick;
        int countdownEndTick;
        int ticks;
    };
    Step tapAt1300{1300, Step::Kind::Tap, 2};
    Step flickAt1000{1000, Step::Kind::Flick, 3, 0, 0, 80, 4};
    Step tapAt300{300, Step::Kind::Tap, 2};
    const Case cases[] = {
        {"the level as it starts, looked at after a short settle", {}, 2, 170, -1, 171},
        {"a jar level's settle after a tap", {tapAt300}, 8, 390, -1, 480},
        {"a tap late in the countdown", {tapAt1300}, 8, 1390, 1350, 49},
        {"a flick with time to spare", {flickAt1000}, 2, 1090, 1350, 120},
    };
    for (const auto& c : cases) {
        LevelSolver::Options options;
        options.settleSeconds = c.settleSeconds;
        LevelScript script;
        script.steps = c.steps;
        double seconds = LevelSolver(options).settleFor(script, c.probeTick, c.countdownEndTick);
        // The cast drops any fraction, so the seconds returned must not come out a shade under the
        // wanted number of ticks.
        EXPECT_EQ(static_cast<int>(seconds * 60), c.ticks) << c.what;
    }
}

// Setting a folder that does not exist goes through quietly; the failure shows only when solve
// reads the level, and it must name the file and come before any play.
TEST(LevelSolver, SaysWhenTheLevelCannotBeRead) {
    testsupport::TestHost host;
    LevelLayout::setFolder(host.home() / "nowhere");
    auto report = LevelSolver(fixtureSearch()).solve();
    EXPECT_NE(report.error.find("level-001.json"), std::string::npos) << report.error;
    EXPECT_EQ(report.searchPlays, 0);
}

} // namespace
