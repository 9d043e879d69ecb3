/*
 * Plays a short script of flicks on level 1 in each layout and expects a win with every half star.
 */
#include "GameplayStage.h"

namespace {

class Level1Solution : public ::testing::TestWithParam<LayoutCase> {};

// Flick the blocks out from under the jar one row at a time, top first.
constexpr const char* kLevel1 = R"([
    {"tick": 170, "flick": 5, "dx": 240, "moves": 4},
    {"tick": 260, "flick": 4, "dx": 240, "moves": 4},
    {"tick": 350, "flick": 3, "dx": 240, "moves": 4},
    {"tick": 440, "flick": 2, "dx": 240, "moves": 4}
])";

TEST_P(Level1Solution, WinsWithAllSixHalfStars) {
    GameplayStage stage(1, GetParam().screen);
    // The flicks start 90 ticks apart, at 170, 260, 350 and 440, so the jar has time to drop
    // before the next block is pulled.
    auto outcome = stage.play(kLevel1);
    EXPECT_TRUE(outcome.won) << GetParam().name << ": " << outcome.how;
    EXPECT_EQ(outcome.halfStars, 6) << GetParam().name;
    EXPECT_TRUE(stage.screen->progress().levelCompleteReached);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level1Solution, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
