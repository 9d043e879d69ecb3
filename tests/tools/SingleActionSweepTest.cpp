#include "SingleActionSweep.h"

#include "levels/LevelLayout.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

struct ActionCountCase {
    const char* name;
    const char* steps;
    int actions;
};

class ActionsInASolution : public ::testing::TestWithParam<ActionCountCase> {};

// Each flick is an action, and so is each element tapped: a bottle's second tap, which breaks
// what the first cracked, belongs to the action of the first.
TEST_P(ActionsInASolution, CountFlicksAndTheElementsTapped) {
    const auto& c = GetParam();
    std::string error;
    auto script = LevelScript::parse(nlohmann::json::parse(c.steps), error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(SingleActionSweep::actionsIn(*script), c.actions);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActionsInASolution,
    ::testing::Values(
        ActionCountCase{"one_flick", R"([{"tick": 170, "flick": 3, "dx": 80}])", 1},
        ActionCountCase{"a_tap_and_a_flick",
                        R"([{"tick": 170, "tap": 3}, {"tick": 260, "flick": 2, "dx": 80}])", 2},
        ActionCountCase{"a_bottle_broken", R"([{"tick": 170, "tap": 4}, {"tick": 174, "tap": 4}])",
                        1},
        ActionCountCase{"two_bottles_broken", R"([{"tick": 170, "tap": 4}, {"tick": 172, "tap": 5},
                                                  {"tick": 180, "tap": 4}, {"tick": 181, "tap": 5}])",
                        2},
        ActionCountCase{"one_point_tapped_twice",
                        R"([{"tick": 170, "tapAt": [10, 20]}, {"tick": 180, "tapAt": [10, 20]}])",
                        1}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixture level 1 stands the jar on a block on an ice block: its recorded solution breaks the
// ice and then flicks the block out, and neither action alone brings the jar down. Level 2
// stands the jar on a block on the ground, and its recorded solution first breaks an ice block
// that holds nothing: a flick of the block wins as well by itself, to either side, at either
// moment. One strength and two moments keep the plays few.
TEST(SingleActionSweep, FindsTheOneActionThatWinsALongerDesignAtEachMoment) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/sweep"));
    SingleActionSweep::Options options;
    options.jobs = 2;
    options.strengths = {240};
    options.ticks = {170, 300};

    options.level = 1;
    auto designed = SingleActionSweep(options).run();
    EXPECT_TRUE(designed.error.empty()) << designed.error;
    EXPECT_TRUE(designed.leftOut.empty()) << designed.leftOut;
    EXPECT_EQ(designed.designActions, 2);
    EXPECT_EQ(designed.designHalfStars, 6);
    // The recorded solution, then the block flicked to either side and the ice tapped, each
    // at both moments.
    EXPECT_EQ(designed.plays, 7);
    EXPECT_EQ(designed.failedPlays, 0);
    EXPECT_TRUE(designed.shortcuts.empty());
    EXPECT_TRUE(designed.passes()) << designed.text();

    options.level = 2;
    auto detour = SingleActionSweep(options).run();
    EXPECT_TRUE(detour.error.empty()) << detour.error;
    EXPECT_EQ(detour.designActions, 2);
    ASSERT_EQ(detour.shortcuts.size(), 4u) << detour.text();
    std::multiset<int> ticks;
    for (const auto& shortcut : detour.shortcuts) {
        EXPECT_EQ(shortcut.action.rfind("flick 2 by ", 0), 0u) << shortcut.action;
        EXPECT_EQ(shortcut.shellsPaid, -1);
        ticks.insert(shortcut.tick);
    }
    EXPECT_EQ(ticks, (std::multiset<int>{170, 170, 300, 300}));
    EXPECT_FALSE(detour.passes());
    EXPECT_NE(detour.text().find("4 of them win what the 2 actions of the recorded solution win: "
                                 "flick 2 by +240 at tick 170 (6 half stars), flick 2 by +240 at "
                                 "tick 300 (6 half stars)"),
              std::string::npos)
        << detour.text();
}

// A win with fewer half stars than the recorded solution's passes the level all the same.
// Fixture level 3 is a tower of blocks and ice whose recorded solution takes it down in seven
// actions for six half stars; breaking the small ice beside the jar's shelf tips the shelf,
// and the jar slides to the ground with one half star left.
TEST(SingleActionSweep, CountsAWinWithFewerHalfStarsThanTheDesign) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/sweep"));
    SingleActionSweep::Options options;
    options.jobs = 2;
    options.strengths = {240};
    options.ticks = {170};
    options.level = 3;
    auto tower = SingleActionSweep(options).run();
    EXPECT_TRUE(tower.error.empty()) << tower.error;
    EXPECT_EQ(tower.designActions, 7);
    EXPECT_EQ(tower.designHalfStars, 6);
    auto tap = std::find_if(tower.shortcuts.begin(), tower.shortcuts.end(),
                            [](const auto& s) { return s.action == "tap 7"; });
    ASSERT_NE(tap, tower.shortcuts.end()) << tower.text();
    EXPECT_EQ(tap->tick, 170);
    EXPECT_LT(tap->halfStars, tower.designHalfStars);
    EXPECT_FALSE(tower.passes());
}

// The sweep's moments: the solver's first tick, then every half second from half a second to
// five seconds after the zoom, which ends at tick 150.
TEST(SingleActionSweep, PlaysEachActionAtTheFirstTickAndEveryHalfSecondToFiveSeconds) {
    EXPECT_EQ(SingleActionSweep::moments(),
              (std::vector<int>{170, 180, 210, 240, 270, 300, 330, 360, 390, 420, 450}));
}

// A level whose recorded solution is one action has nothing to cut short; one without a
// recorded solution cannot be swept, and says so.
TEST(SingleActionSweep, LeavesOutOneActionDesignsAndSaysWhatItCannotRead) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/solver"));
    SingleActionSweep::Options options;
    options.level = 97;
    auto unsolved = SingleActionSweep(options).run();
    EXPECT_NE(unsolved.error.find("has no \"solution\""), std::string::npos) << unsolved.error;
    EXPECT_FALSE(unsolved.passes());
    EXPECT_EQ(unsolved.plays, 0);

    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/checks"));
    options.level = 3;
    auto single = SingleActionSweep(options).run();
    EXPECT_TRUE(single.error.empty()) << single.error;
    EXPECT_EQ(single.designActions, 1);
    EXPECT_FALSE(single.leftOut.empty());
    EXPECT_EQ(single.plays, 0);
    EXPECT_TRUE(single.passes());
}

} // namespace
