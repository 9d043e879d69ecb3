// The solved levels are proven playable: every level of the ranges carries a recorded
// solution, and CI plays it through the real gameplay screen. The ranges are set in
// tests/CMakeLists.txt (solved_levels).
//
// The rule, for each level of the ranges in the tablet, phone and tall-phone layouts (the
// tall phone plays the phone file's solution): the solution played as it stands must win;
// and of its eight variants (every tick moved by -3, 0 or +3 combined with every flick
// distance scaled by 0.8, 1.0 or 1.2, the unmodified pair left out) at least five must win,
// so that no solution is knife-edge. Every play is a fresh game on the test host's manual
// clock. The variants are played until the rule is decided either way: once five have won,
// or four have lost, the rest cannot change the verdict.
#include "GameplayStage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

struct PackCase {
    int level;
    LayoutCase layout;
};

void PrintTo(const PackCase& c, std::ostream* out) {
    *out << "level " << c.level << " " << c.layout.name;
}

// The ranges "1-49,61-63,70" as levels; a malformed range is a build fault, so it throws.
std::vector<int> solvedLevelNumbers(const std::string& ranges) {
    std::vector<int> levels;
    std::stringstream in(ranges);
    std::string range;
    while (std::getline(in, range, ',')) {
        auto dash = range.find('-');
        int first = std::stoi(range.substr(0, dash));
        int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        if (first < 1 || last < first)
            throw std::invalid_argument("solved_levels: bad range \"" + range + "\"");
        for (int level = first; level <= last; ++level)
            levels.push_back(level);
    }
    return levels;
}

std::vector<PackCase> solvedLevels() {
    std::vector<PackCase> cases;
    for (int level : solvedLevelNumbers(TOTTERMERE_SOLVED_LEVELS))
        for (const auto& layout : kLayouts)
            cases.push_back({level, layout});
    return cases;
}

// The level file's "solution", or why there is none.
std::optional<LevelScript> recordedSolution(const PackCase& c, std::string& why) {
    std::string folder = std::string(c.layout.name) == "tablet" ? "tablet" : "phone";
    std::string file = LevelLayout::fileName(folder, c.level);
    std::ifstream in(file);
    auto document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        why = file + " cannot be read as a level file";
        return std::nullopt;
    }
    if (!document.contains("solution")) {
        why = file + " has no \"solution\": record one (levelsolve --write, or by hand)";
        return std::nullopt;
    }
    std::string error;
    auto script = LevelScript::parse(document["solution"], error);
    if (!script)
        why = file + ": the solution is not a script: " + error;
    return script;
}

LevelScriptPlayer::Outcome playFresh(const PackCase& c, const LevelScript& script) {
    GameplayStage stage(c.level, c.layout.screen);
    LevelScriptPlayer player(stage.host.window(), *stage.screen,
                             [&](double seconds) { stage.host.advance(seconds); });
    return player.play(script);
}

class Solution : public ::testing::TestWithParam<PackCase> {};

TEST_P(Solution, WinsAndSoDoMostOfItsVariants) {
    const PackCase& c = GetParam();
    std::string why;
    auto script = recordedSolution(c, why);
    ASSERT_TRUE(script) << "level " << c.level << " (" << c.layout.name << "): " << why;
    ASSERT_FALSE(script->steps.empty())
        << "level " << c.level << " (" << c.layout.name << "): the solution has no steps";

    auto asItStands = playFresh(c, *script);
    EXPECT_TRUE(asItStands.won) << "level " << c.level << " (" << c.layout.name
                                << "): the solution as recorded did not win: " << asItStands.how;
    EXPECT_EQ(asItStands.skippedSteps, 0) << "level " << c.level << " (" << c.layout.name
                                          << "): steps touch elements that are already gone";

    int won = 0;
    int lostCount = 0;
    std::string lost;
    for (const auto& v : LevelScript::variants()) {
        if (won >= LevelScript::kVariantsToWin ||
            lostCount > LevelScript::kVariantCount - LevelScript::kVariantsToWin)
            break;
        auto outcome = playFresh(c, script->varied(v.ticks, v.factor));
        if (outcome.won) {
            ++won;
        } else {
            ++lostCount;
            lost += "\n  " + v.text() + ": " + outcome.how;
        }
    }
    EXPECT_GE(won, LevelScript::kVariantsToWin)
        << "level " << c.level << " (" << c.layout.name << "): " << lostCount << " of "
        << LevelScript::kVariantCount << " variants lost, so fewer than "
        << LevelScript::kVariantsToWin << " can win; these lost:" << lost;
}

INSTANTIATE_TEST_SUITE_P(Recorded, Solution, ::testing::ValuesIn(solvedLevels()),
                         [](const ::testing::TestParamInfo<PackCase>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "level%02d_%s", info.param.level,
                                           info.param.layout.name);
                             return std::string(name);
                         });

} // namespace
