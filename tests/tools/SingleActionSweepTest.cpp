#include "SingleActionSweep.h"

#include "levels/LevelLayout.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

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
// that holds nothing: a flick of the block wins as well by itself, to either side. One
// strength keeps the plays few.
TEST(SingleActionSweep, FindsTheOneActionThatEarnsWhatALongerSolutionEarns) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/sweep"));
    SingleActionSweep::Options options;
    options.jobs = 2;
    options.strengths = {240};

    options.level = 1;
    auto designed = SingleActionSweep(options).run();
    EXPECT_TRUE(designed.error.empty()) << designed.error;
    EXPECT_TRUE(designed.leftOut.empty()) << designed.leftOut;
    EXPECT_EQ(designed.designActions, 2);
    EXPECT_EQ(designed.designHalfStars, 6);
    // The recorded solution, the block flicked to either side and the ice tapped.
    EXPECT_EQ(designed.plays, 4);
    EXPECT_EQ(designed.failedPlays, 0);
    EXPECT_TRUE(designed.shortcuts.empty());
    EXPECT_TRUE(designed.passes()) << designed.text();

    options.level = 2;
    auto detour = SingleActionSweep(options).run();
    EXPECT_TRUE(detour.error.empty()) << detour.error;
    EXPECT_EQ(detour.designActions, 2);
    ASSERT_EQ(detour.shortcuts.size(), 2u) << detour.text();
    for (const auto& shortcut : detour.shortcuts) {
        EXPECT_EQ(shortcut.action.rfind("flick 2 by ", 0), 0u) << shortcut.action;
        EXPECT_GE(shortcut.halfStars, detour.designHalfStars);
        EXPECT_EQ(shortcut.shellsPaid, -1);
    }
    EXPECT_FALSE(detour.passes());
    EXPECT_NE(detour.text().find("2 of them earn what the 2 actions of the recorded solution earn: "
                                 "flick 2 by +240 (6 half stars), flick 2 by -240 (6 half stars)"),
              std::string::npos)
        << detour.text();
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
