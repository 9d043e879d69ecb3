// levelcheck's hint rule on fixture levels built around the game's own hints: phone level 10
// has a fixed block where its text lies, phone level 62 one where its arrow's head pulses,
// tablet level 10 keeps clear of both.
#include "HintPlacement.h"

#include "levels/LevelLayout.h"
#include "levels/LevelScene.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct HintCase {
    const char* name;
    DeviceLayout layout;
    int level;
    /// The start of the one fault found, or null where the hint is clear.
    const char* fault;
};

class HintRule : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintRule, TheTextAndArrowsLieOverNoPiece) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/checks"));
    LevelScene scene(c.layout, c.level);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    auto faults = HintPlacement::faults(c.layout, c.level, scene, {});
    std::string all;
    for (const auto& fault : faults)
        all += fault + "\n";
    if (!c.fault) {
        EXPECT_TRUE(faults.empty()) << all;
        return;
    }
    ASSERT_EQ(faults.size(), 1u) << all;
    EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(Table, HintRule,
                         ::testing::Values(HintCase{"text_over_a_block", DeviceLayout::Phone, 10,
                                                    "the hint's text lies over element 4 ("},
                                           HintCase{"arrow_over_a_block", DeviceLayout::Phone, 62,
                                                    "the hint's first arrow lies over element 4 ("},
                                           HintCase{"clear", DeviceLayout::Tablet, 10, nullptr},
                                           HintCase{"a_level_without_a_hint", DeviceLayout::Phone,
                                                    4, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A button over the first arrow of a level whose hint is otherwise clear: the arrow lies
// under it (a power-up button counts in a jar level).
TEST(HintRule, AButtonMayNotLieOverAnyPartOfTheHint) {
    testsupport::TestHost host;
    LevelLayout::setFolder(testsupport::TestHost::fixture("levels/checks"));
    LevelScene scene(DeviceLayout::Tablet, 10);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    const auto& all = GameplayButtons::all();
    auto powerUp =
        std::find_if(all.begin(), all.end(), [](const auto& b) { return !b.inRewardLevels; });
    ASSERT_NE(powerUp, all.end());
    // The tablet's first arrow of level 10 stands at (220, 430), 60 × 40.
    std::vector<GameplayButtons::Placed> buttons = {
        {&*powerUp, platform::Rect::make(215, 420, 60, 60)}};
    auto faults = HintPlacement::faults(DeviceLayout::Tablet, 10, scene, buttons);
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults[0]);
    EXPECT_EQ(faults[0], std::string("the hint's first arrow lies under the ") + powerUp->name);
}

} // namespace
