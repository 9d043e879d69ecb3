/*
 * Checks how a level script, a JSON array of timed taps and flicks, is read, written back and
 * varied. Two tables drive the reading: one sends a single step through parse and stepText and
 * wants the same text back, the other wants no script and a message holding a given fragment. The
 * plain tests after them cover nesting depth, the step limit, clamping in varied, rounding in
 * stepText and the fixed list of variants. No state passes between tests; each hands parse its own
 * error string.
 */
#include "gameplay/LevelScript.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Each line is what a level file holds; reading it and writing it back gives the same line.
class StepLines : public ::testing::TestWithParam<const char*> {};

TEST_P(StepLines, ReadBackAsWritten) {
    std::string error;
    // parse takes a whole script, so the lone step is wrapped in an array first.
    auto script =
        LevelScript::parse(nlohmann::json::array({nlohmann::json::parse(GetParam())}), error);
    // Stops here on a refusal, because the lines below read through script.
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps.size(), 1u);
    // The comparison is of text, not of JSON values, so key order, the spaces after colons and
    // commas, and the form of numbers all count.
    EXPECT_EQ(LevelScript::stepText(script->steps[0]), GetParam());
}

// A flick row without "moves" or "at" must come back without them: stepText may not write out a
// default.
INSTANTIATE_TEST_SUITE_P(
    Table, StepLines,
    ::testing::Values(R"({"tick": 170, "flick": 5, "dx": 240, "moves": 4})",
                      R"({"tick": 160, "flick": 3, "dx": 120})",
                      R"({"tick": 160, "flick": 3, "dx": -80.5, "moves": 3, "at": [10, -5]})",
                      R"({"tick": 200, "tap": 5})", R"({"tick": 200, "tapAt": [480, 300.25]})",
                      R"({"tick": 250, "flickAt": [480, 600], "dx": 90})"));

// A step of the wrong shape is refused with its number and the field that is wrong.
struct BadStep {
    const char* steps;
    // A fragment looked for anywhere in the message, so a row can leave out the wording it does
    // not pin down.
    const char* says;
};

class BadSteps : public ::testing::TestWithParam<BadStep> {};

TEST_P(BadSteps, AreRefusedNamingTheStepAndTheField) {
    std::string error;
    // The row's text has to be well-formed JSON, since this inner parse throws on a syntax error
    // before LevelScript sees anything.
    auto script = LevelScript::parse(nlohmann::json::parse(GetParam().steps), error);
    EXPECT_FALSE(script);
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// Steps are counted from 1 in the messages: the bad "moves" in the second row sits at index 1 and
// is reported as step 2. The last row fails before any step is read, so its message has no step
// number.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSteps,
    ::testing::Values(
        BadStep{R"([{"tick": 200, "tap": "x"}])", R"(step 1: "tap" must be a whole number)"},
        BadStep{R"([{"tick": 200, "tap": 2}, {"tick": 210, "flick": 3, "dx": 9, "moves": "5"}])",
                R"(step 2: "moves" must be a whole number from 1 to 120, not "5")"},
        BadStep{R"([{"tick": 200, "flick": null, "dx": 5}])", R"(step 1: "flick" must be)"},
        BadStep{R"([{"tick": 200, "flick": 3, "dx": "far"}])", R"(step 1: "dx" must be a number)"},
        BadStep{R"([{"tick": 200, "flick": 3}])", R"(step 1: a flick needs "dx")"},
        BadStep{R"([{"tick": 1e12, "tap": 3}])", R"(step 1: "tick" must be a whole number)"},
        BadStep{R"([{"tick": -4, "tap": 3}])", R"(step 1: "tick" must be a whole number from 0)"},
        BadStep{R"([{"tick": 200, "tap": 0}])", R"(step 1: "tap" must be a whole number from 1)"},
        BadStep{R"([{"tick": 200, "tapAt": [1, "2"]}])", R"(step 1: "tapAt" must be [x, y])"},
        BadStep{R"([{"tick": 200, "flickAt": [1e300, 2], "dx": 3}])",
                R"("flickAt" must be [x, y])"},
        BadStep{R"([{"tick": 200, "flick": 2, "at": 7, "dx": 3}])",
                R"(step 1: "at" must be [x, y])"},
        BadStep{R"([{"tick": 200, "flick": 2, "dx": 3, "moves": 0}])", R"("moves" must be)"},
        BadStep{R"([{"tick": 200}])", "step 1: neither a tap nor a flick"},
        // Keys the step does not use are refused, as the game's own scripts refuse them.
        BadStep{R"([{"tick": 200, "flick": 2, "dx": 3, "dy": 4}])", R"(step 1: unknown key "dy")"},
        BadStep{R"([{"tick": 200, "tap": 2, "dx": 30}])",
                R"(step 1: "dx" does not belong to a "tap" step)"},
        BadStep{R"([{"tick": 200, "flickAt": [5, 5], "dx": 30, "at": [1, 1]}])",
                R"(step 1: "at" does not belong to a "flickAt" step)"},
        BadStep{R"([{"tick": 200, "tap": 2, "flick": 3, "dx": 30}])",
                R"(step 1: give exactly one of "tap", "tapAt", "flick" and "flickAt")"},
        BadStep{R"([{"tap": 2}])", R"(step 1: no "tick")"},
        BadStep{R"([7])", "step 1: a step is an object"},
        BadStep{R"({"tick": 200, "tap": 2})", "a script is an array of steps"}));

// A value nested a hundred thousand deep is refused by its type, never walked.
TEST(LevelScript, AStepOrValueNestedDeepIsRefusedByItsType) {
    // The brackets balance, so the text is valid JSON and only its shape can be refused.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    EXPECT_FALSE(LevelScript::parseText("[" + deep + "]", "deep.json", error));
    EXPECT_EQ(error, "deep.json: step 1: a step is an object such as {\"tick\": 200, \"tap\": 5}, "
                     "not an array");
    // The step is now a proper object and the deep array is the value of "tap", so the message
    // names the field. The same error string is used again, and the exact match below fails if the
    // earlier message is still in it.
    EXPECT_FALSE(
        LevelScript::parseText(R"([{"tick": 200, "tap": )" + deep + "}]", "deep.json", error));
    EXPECT_EQ(error,
              R"(deep.json: step 1: "tap" must be a whole number from 1 to 200, not an array)");
}

TEST(LevelScript, AScriptOfTooManyStepsIsRefused) {
    auto steps = nlohmann::json::array();
    // The <= makes one step more than the limit, the smallest script that must be refused.
    for (int i = 0; i <= LevelScript::kMaxSteps; ++i)
        steps.push_back({{"tick", 200}, {"tap", 2}});
    std::string error;
    EXPECT_FALSE(LevelScript::parse(steps, error));
    EXPECT_NE(error.find("at most 1000 steps"), std::string::npos) << error;
}

// However far a variant moves the ticks or scales the flicks, they stay in range.
TEST(LevelScript, AVariantKeepsTicksAndFlicksInRange) {
    std::string error;
    auto script = LevelScript::parse(
        nlohmann::json::parse(
            R"([{"tick": 35990, "flick": 2, "dx": 4000}, {"tick": 5, "tap": 1}])"),
        error);
    ASSERT_TRUE(script) << error;
    // Read in tick order: the tap first.
    auto later = script->varied(2147483647, 1e300);
    // 5 + 2147483647 does not fit in an int, so the sum has to be limited without overflowing on
    // the way.
    EXPECT_EQ(later.steps[0].tick, LevelScript::kMaxTick);
    EXPECT_EQ(later.steps[1].tick, LevelScript::kMaxTick);
    EXPECT_EQ(later.steps[1].dx, LevelScript::kMaxPoint);
    // The smallest int, written as a subtraction because 2147483648 is itself too large for an int
    // literal. The factor -2 turns 4000 into -8000, which is cut to the negative limit.
    auto earlier = script->varied(-2147483647 - 1, -2);
    EXPECT_EQ(earlier.steps[1].tick, 0);
    EXPECT_EQ(earlier.steps[1].dx, -LevelScript::kMaxPoint);
    // Within the limits nothing is cut: 5 + 3 = 8, 35990 + 3 = 35993 and 4000 * 0.5 = 2000. These
    // also show that the two extreme calls left the script itself unchanged.
    auto plain = script->varied(3, 0.5);
    EXPECT_EQ(plain.steps[0].tick, 8);
    EXPECT_EQ(plain.steps[1].tick, 35993);
    EXPECT_EQ(plain.steps[1].dx, 2000);
}

// Numbers that round to a whole number at two places are written as one: "1", never "1.".
TEST(LevelScript, AStepWrittenWithARoundedNumberReadsAgain) {
    LevelScript::Step step;
    step.tick = 200;
    step.kind = LevelScript::Step::Kind::Flick;
    step.element = 3;
    // At two places 0.999 becomes 1.00 and is written "1"; -0.001 becomes zero and must lose its
    // sign, giving "0" and not "-0".
    step.dx = 0.999;
    step.x = -0.001;
    step.y = 2.5;
    std::string line = LevelScript::stepText(step);
    EXPECT_EQ(line, R"({"tick": 200, "flick": 3, "dx": 1, "at": [0, 2.5]})");
    std::string error;
    EXPECT_TRUE(LevelScript::parse(nlohmann::json::array({nlohmann::json::parse(line)}), error))
        << error;
}

TEST(LevelScript, TheRuleHasEightDistinctVariantsAroundTheScriptAsItStands) {
    // A set drops repeats, so its size shows that the variants differ. Three tick shifts times
    // three factors make nine pairs, and leaving out the unchanged one (0, 1.0) gives eight.
    std::set<std::pair<int, double>> seen;
    for (const auto& v : LevelScript::variants()) {
        EXPECT_TRUE(v.ticks == -3 || v.ticks == 0 || v.ticks == 3);
        EXPECT_TRUE(v.factor == 0.8 || v.factor == 1.0 || v.factor == 1.2);
        seen.insert({v.ticks, v.factor});
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen.count({0, 1.0}), 0u);
    // Winning takes more than half of the variants: with eight, four would not be enough and five
    // would.
    EXPECT_GT(LevelScript::kVariantsToWin * 2, LevelScript::kVariantCount);
    // The order is fixed too, from the lowest pair to the highest, and text() writes a plus sign
    // before a positive shift.
    EXPECT_EQ(LevelScript::variants()[0].text(), "ticks -3, flicks x0.8");
    EXPECT_EQ(LevelScript::variants()[7].text(), "ticks +3, flicks x1.2");
}

} // namespace
