#include "gameplay/LevelScript.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Each line is what a level file holds; reading it and writing it back gives the same line.
class StepLines : public ::testing::TestWithParam<const char*> {};

TEST_P(StepLines, ReadBackAsWritten) {
    std::string error;
    auto script =
        LevelScript::parse(nlohmann::json::array({nlohmann::json::parse(GetParam())}), error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps.size(), 1u);
    EXPECT_EQ(LevelScript::stepText(script->steps[0]), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StepLines,
    ::testing::Values(R"({"tick": 170, "flick": 5, "dx": 240, "moves": 4})",
                      R"({"tick": 160, "flick": 3, "dx": 120})",
                      R"({"tick": 160, "flick": 3, "dx": -80.5, "moves": 3, "at": [10, -5]})",
                      R"({"tick": 200, "tap": 5})", R"({"tick": 200, "tapAt": [480, 300.25]})",
                      R"({"tick": 250, "flickAt": [480, 600], "dx": 90})"));

TEST(LevelScript, TheRuleHasEightDistinctVariantsAroundTheScriptAsItStands) {
    std::set<std::pair<int, double>> seen;
    for (const auto& v : LevelScript::variants()) {
        EXPECT_TRUE(v.ticks == -3 || v.ticks == 0 || v.ticks == 3);
        EXPECT_TRUE(v.factor == 0.8 || v.factor == 1.0 || v.factor == 1.2);
        seen.insert({v.ticks, v.factor});
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen.count({0, 1.0}), 0u);
    EXPECT_GT(LevelScript::kVariantsToWin * 2, LevelScript::kVariantCount);
    EXPECT_EQ(LevelScript::variants()[0].text(), "ticks -3, flicks x0.8");
    EXPECT_EQ(LevelScript::variants()[7].text(), "ticks +3, flicks x1.2");
}

} // namespace
