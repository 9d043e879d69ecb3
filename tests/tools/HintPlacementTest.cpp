// levelcheck's hint rule on fixture levels built around the game's own hints: phone level 10
// has a fixed block where its text lies, phone level 62 one where its arrow's head pulses,
// tablet level 10 keeps clear of both.
#include "HintPlacement.h"
#include "LevelChecker.h"

#include "levels/LevelLayout.h"
#include "levels/LevelScene.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The game's levels are judged as levelcheck judges them, at the end of the start zoom.
void settle(LevelScene& scene) {
    while (scene.ticks() < LevelChecker::kRestTicks)
        scene.tick();
}

// No fault where `fault` is null, else exactly one that begins with it.
void expectFault(const std::vector<std::string>& faults, const char* fault) {
    std::string all;
    for (const auto& one : faults)
        all += one + "\n";
    if (!fault) {
        EXPECT_TRUE(faults.empty()) << all;
        return;
    }
    ASSERT_EQ(faults.size(), 1u) << all;
    EXPECT_EQ(faults[0].rfind(fault, 0), 0u) << faults[0];
}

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
    expectFault(faults, c.fault);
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

// The reward level's arrow to the countdown on the tall phone, at (413, 15) pointing right,
// runs its head over the left stopwatch (433 to 465) as it pulses. Drawn with the countdown,
// as the game draws it, it lies over the stopwatch; drawn in the play view, under it, the
// stopwatch hides its head. The tablet's and the 480-point phone's arrows stand clear of both
// stopwatches either way.
struct StopwatchCase {
    const char* name;
    DeviceLayout layout;
    HintPlacement::Drawing drawing;
    const char* fault;
};

class HintStopwatches : public ::testing::TestWithParam<StopwatchCase> {};

TEST_P(HintStopwatches, NoPartOfTheHintLiesUnderAStopwatch) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelLayout::setFolder(std::nullopt);
    LevelScene scene(c.layout, 97);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    settle(scene);
    auto faults = HintPlacement::faults(c.layout, 97, scene, {}, c.drawing);
    expectFault(faults, c.fault);
}

constexpr auto kAsTheGame = HintPlacement::Drawing::AsTheGameDoes;
constexpr auto kUnder = HintPlacement::Drawing::AllUnderCountdown;

INSTANTIATE_TEST_SUITE_P(
    Level97, HintStopwatches,
    ::testing::Values(StopwatchCase{"tallphone", DeviceLayout::TallPhone, kAsTheGame, nullptr},
                      StopwatchCase{
                          "tallphone_under", DeviceLayout::TallPhone, kUnder,
                          "the hint's second arrow lies under the countdown's left stopwatch ("},
                      StopwatchCase{"phone_under", DeviceLayout::Phone, kUnder, nullptr},
                      StopwatchCase{"tablet_under", DeviceLayout::Tablet, kUnder, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The places where an arrow touches the piece it points at on the phones (levels 28, 34, 62
// and 97) are allowed by name, each up to its depth: the game's levels pass with them, and
// the fixture's block under level 62's arrow on the phone, another piece, is still refused
// (the table above).
TEST(HintRule, TheNamedTouchesPassInTheGamesLevels) {
    testsupport::TestHost host;
    LevelLayout::setFolder(std::nullopt);
    auto placed = GameplayButtons::readAll();
    for (int level : {28, 34, 62, 97})
        for (DeviceLayout layout : {DeviceLayout::Phone, DeviceLayout::TallPhone}) {
            SCOPED_TRACE("level " + std::to_string(level) +
                         (layout == DeviceLayout::Phone ? " phone" : " tall phone"));
            LevelScene scene(layout, level);
            ASSERT_TRUE(scene.result()) << scene.result().error;
            settle(scene);
            for (const auto& fault :
                 HintPlacement::faults(layout, level, scene, placed.frames[layout]))
                ADD_FAILURE() << fault;
        }
    for (const auto& allowed : HintPlacement::allowedOverlaps()) {
        EXPECT_GT(allowed.depth, 0) << allowed.level;
        EXPECT_NE(std::string(allowed.reason), "") << allowed.level;
    }
}

} // namespace
