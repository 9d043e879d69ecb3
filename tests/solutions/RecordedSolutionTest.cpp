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
//
// And each of these levels is played once in each layout without a touch: no level may be
// won by waiting (see WithoutTouchesItIsNotWon).
#include "GameplayStage.h"

#include "gameplay/GameEvent.h"
#include "gameplay/RewardLevel.h"
#include "levels/Levels.h"
#include "shared/GameState.h"
#include "shared/LevelState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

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

// Whether nothing in the level can move again without a touch: no machine that acts on its
// own (rockets, guns, bombs, flip teeth, movers, clamps, glue) and every body at rest.
bool nothingCanMove(const b2World& world) {
    const auto& s = levelState();
    for (int count :
         {s.rocketCount, s.gunCount, s.bombCount, s.flipTeethCount, s.verticalMoverCount,
          s.horizontalMoverCount, s.movingTeethCount, s.clampCount, s.glueBlockCount})
        if (count > 0)
            return false;
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext())
        if (body->GetType() != b2_staticBody && body->IsAwake())
            return false;
    return true;
}

// A level played from its start without a touch, as far as it goes by itself: a reward level
// to the end of its countdown, a jar level until its jar is lost, until nothing can move any
// more or for a minute.
struct UntouchedPlay {
    LevelScriptPlayer::Outcome outcome;
    int ticks = 0;
    int zoomEnd = -1;
    std::vector<GameEvent> paid;
};

UntouchedPlay playUntouched(int level, const platform::Screen& screen) {
    const bool reward = level >= Levels::kFirstRewardLevel;
    UntouchedPlay play;
    GameplayStage stage(level, screen);
    if (!stage.screen)
        return play;
    stage.screen->onGameEvent = [&](const GameEvent& event) {
        if (event.name == "zoom-end")
            play.zoomEnd = event.tick;
        else if (event.name == "shell-paid")
            play.paid.push_back(event);
    };
    const int startsAtBegin = stage.screen->progress().levelStarts;
    auto finished = [&] {
        const auto& p = stage.screen->progress();
        return navigationState().gameState == GameState::LevelWon || p.levelCompleteReached ||
               p.levelStarts > startsAtBegin;
    };
    const int limit = reward ? 60 * (RewardLevel::kSeconds + 10) : 60 * 60;
    int& tick = play.ticks;
    for (; tick < limit && !finished(); ++tick) {
        stage.ticks(1);
        if (!reward && play.zoomEnd >= 0 && tick % 30 == 0 &&
            nothingCanMove(*stage.screen->physicsWorld()))
            break;
    }
    for (int i = 0; i < 240 && navigationState().gameState == GameState::LevelWon &&
                    !stage.screen->progress().levelCompleteReached;
         ++i)
        stage.ticks(1);
    play.outcome = LevelScriptPlayer::outcomeOf(*stage.screen, startsAtBegin, "still standing");
    return play;
}

// No level is won by waiting. A reward level is played without a touch to the end of its
// countdown and must end lost, short of six shells; and a shell knocked while the start zoom
// ignores touches would be paid at the first tick after it, so nothing may be paid by then.
// A jar level is played until its jar is lost, until nothing can move any more, or for a
// minute, and must not be won: a jar that stands still is not lost, but never comes down
// either. Some jar levels are lost without a touch by design (a rocket or a gun the player
// must be quicker than); but the tall phone builds the phone's file, 44 points to the right
// on a wider ground, so untouched the two phones end alike: a loss that one of them comes to
// by itself and the other does not is a fault of the layout, not its design.
TEST_P(Solution, WithoutTouchesItIsNotWon) {
    const PackCase& c = GetParam();
    const bool reward = c.level >= Levels::kFirstRewardLevel;
    UntouchedPlay play = playUntouched(c.level, c.layout.screen);
    const auto& outcome = play.outcome;

    EXPECT_FALSE(outcome.won) << "level " << c.level << " (" << c.layout.name
                              << ") is won without a single touch, after " << play.ticks
                              << " ticks";
    if (reward) {
        EXPECT_TRUE(outcome.won || outcome.lost)
            << "level " << c.level << " (" << c.layout.name
            << "): without touches the countdown did not end: " << outcome.how;
        ASSERT_GE(play.zoomEnd, 0);
        for (const auto& event : play.paid)
            EXPECT_GT(event.tick, play.zoomEnd + 1)
                << "level " << c.level << " (" << c.layout.name << "): " << event.line()
                << ": a shell knocked during the start zoom, paid without a touch";
        return;
    }
    const std::string name = c.layout.name;
    if (!outcome.lost || (name != "phone" && name != "tallphone"))
        return;
    const LayoutCase& other = name == "phone" ? kLayouts[2] : kLayouts[1];
    UntouchedPlay otherPlay = playUntouched(c.level, other.screen);
    EXPECT_TRUE(otherPlay.outcome.lost)
        << "level " << c.level << " (" << c.layout.name << ") ends by itself without a touch ("
        << outcome.how << ", after " << play.ticks << " ticks), but the " << other.name
        << ", which builds the same file, does not (" << otherPlay.outcome.how << ")";
}

INSTANTIATE_TEST_SUITE_P(Recorded, Solution, ::testing::ValuesIn(solvedLevels()),
                         [](const ::testing::TestParamInfo<PackCase>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "level%02d_%s", info.param.level,
                                           info.param.layout.name);
                             return std::string(name);
                         });

} // namespace
