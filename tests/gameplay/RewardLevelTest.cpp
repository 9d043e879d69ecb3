// The reward levels' countdown and shells on the real gameplay screen.
#include "ResultsStage.h"

#include "gameplay/RewardLevel.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "shared/CollectedShells.h"

#include <array>
#include <cmath>
#include <regex>

namespace {

// Level 97 opened on the tablet, held at the end of its start zoom.
struct Countdown : GameplayStage {
    Countdown() : GameplayStage(97) {
        for (int i = 0; i < 600 && navigationState().zoomInProgress; ++i)
            ticks(1);
    }
    void knock(int n) {
        knockShells(*screen, n, [this] { ticks(1); });
    }
    std::string label() const { return screen->rewardTimeLabel()->text; }
    const RewardLevel& reward() const { return screen->rewardCountdown(); }
    bool ended() const { return screen->progress().levelCompleteReached; }
};

TEST(RewardCountdown, StartsAtTwentyAfterTheZoomAndCountsWholeSeconds) {
    Countdown level;
    ASSERT_FALSE(navigationState().zoomInProgress);
    EXPECT_EQ(level.label(), "20");
    level.ticks(59);
    EXPECT_EQ(level.label(), "20");
    level.ticks(1);
    EXPECT_EQ(level.label(), "19");
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

TEST(RewardCountdown, TheLastSecondShowsZeroAndTheLevelEndsThreeTenthsLater) {
    Countdown level;
    level.knock(2);
    level.ticks(60 * 20 - 2 - 1);
    EXPECT_EQ(level.label(), "01");
    level.ticks(1);
    EXPECT_EQ(level.label(), "00");
    EXPECT_TRUE(level.reward().endPending());
    level.ticks(17);
    EXPECT_FALSE(level.ended());
    level.ticks(2);
    ASSERT_TRUE(level.ended());
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    const auto& results = level.screen->resultsView().results();
    EXPECT_EQ(results.cellsCount, 100);
    EXPECT_EQ(results.shellsPaid, 0);
    EXPECT_EQ(level.screen->resultsView().collectedLabel()->text, "X 100");
    EXPECT_EQ(level.screen->resultsView().paidLabel()->text, "X 0");
    EXPECT_EQ(level.screen->resultsView().levelLabel()->text, "Level   R - 1");
}

TEST(RewardCountdown, AllSixShellsAreNoticedAtTheNextSecond) {
    Countdown level;
    level.ticks(30);
    level.knock(6); // six ticks, mid-second
    EXPECT_EQ(collectedShells().collectedShellCount, 6);
    EXPECT_EQ(level.reward().rewardStarsCollected, 6);
    EXPECT_EQ(level.reward().rewardTimeSec, 20);
    level.ticks(23);
    EXPECT_EQ(level.reward().rewardTimeSec, 20);
    level.ticks(1); // the second changes: 19 is shown and the level is over
    EXPECT_EQ(level.label(), "19");
    EXPECT_EQ(level.reward().rewardTimeSec, 0);
    level.ticks(19);
    ASSERT_TRUE(level.ended());
    EXPECT_EQ(level.screen->resultsView().results().shellsPaid, 300);
    EXPECT_EQ(level.label(), "19");
}

TEST(RewardCountdown, EachShellKnockedByABlockShowsItsFiftyWhereItWas) {
    Countdown level;
    platform::View* play = level.screen->playView().get();
    std::size_t before = play->subviews().size();
    level.knock(1);
    EXPECT_EQ(level.reward().rewardStarsCollected, 1);
    EXPECT_EQ(level.screen->progress().bonusPoints, 50);
    ASSERT_EQ(play->subviews().size(), before + 1);
    platform::Label* label = nullptr;
    for (const auto& view : play->subviews())
        if (auto* found = dynamic_cast<platform::Label*>(view.get()))
            label = found;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "50");
    // Beside the shell that was knocked: the 200 × 80 label's corner 10 points right and up
    // of the shell's centre (it grows about its own centre as it fades).
    b2Body* shell = collectedShells().collectedShellBody[0];
    platform::Point centre = Box2DAdapter::viewOf(shell)->center();
    EXPECT_NEAR(label->center().x, std::trunc(centre.x + 10) + 100, 1e-9);
    EXPECT_NEAR(label->center().y, std::trunc(centre.y - 10) + 40, 1e-9);
}

// The end that was pending when the level went away must not reach the next one.
TEST(RewardCountdown, ARetryInTheLastTenthsStartsAFreshLevelThatIsNotEndedAtOnce) {
    Countdown level;
    level.ticks(60 * 20);
    ASSERT_TRUE(level.reward().endPending());
    level.screen->resetBtnTapped();
    EXPECT_FALSE(level.reward().endPending());
    level.ticks(60);
    EXPECT_FALSE(level.ended());
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
    // The restarted level counts its own twenty seconds.
    EXPECT_EQ(level.reward().rewardTimeSec, 19);
}

TEST(RewardCountdown, TheTeardownInTheLastTenthsDropsThePendingEnd) {
    Countdown level;
    level.ticks(60 * 20);
    ASSERT_TRUE(level.reward().endPending());
    level.screen->destroyGameScreen();
    level.ticks(60);
    EXPECT_FALSE(level.ended());
    EXPECT_NE(navigationState().gameState, GameState::LevelWon);
}

} // namespace

namespace {

// The way through level 97 recorded in its file: the two towers of ice are tapped away and
// their blocks fall through the two columns of shells.
// The countdown between its two stopwatches: in every layout the number is drawn whole,
// neither watch on any part of it, and both watches stay clear of the pause button.
class RewardStopwatches : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RewardStopwatches, StandClearOfTheNumber) {
    GameplayStage stage(97, GetParam().screen);
    platform::Label* label = stage.screen->rewardTimeLabel();
    ASSERT_TRUE(label);
    using platform::TextMetrics;
    platform::Rect box = label->bounds();
    platform::Rect number =
        TextMetrics::inkBounds(label->text, label->font)
            .offsetBy(box.midX() - TextMetrics::width(label->text, label->font) / 2,
                      box.midY() - TextMetrics::glyphHeight(label->font) / 2);
    ASSERT_FALSE(number.isEmpty());
    platform::Rect pause =
        stage.screen->pauseButton()->convertRectTo(stage.screen->pauseButton()->bounds(), label);
    int watches = 0;
    for (const auto& clock : label->layer()->sublayers()) {
        platform::Rect b = clock->bounds();
        platform::Rect at =
            platform::Rect::make(clock->position().x - b.width() / 2,
                                 clock->position().y - b.height() / 2, b.width(), b.height());
        watches += 1;
        EXPECT_FALSE(at.intersects(number))
            << "a watch at x " << at.minX() << "-" << at.maxX() << " on the number at "
            << number.minX() << "-" << number.maxX();
        EXPECT_FALSE(at.intersects(pause)) << "a watch on the pause button";
    }
    EXPECT_EQ(watches, 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RewardStopwatches, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RewardSolution, Level97OnTheTabletKnocksAllSixAndPaysThreeHundred) {
    GameplayStage level(97);
    std::string error;
    auto script = LevelScript::load(LevelLayout::folder() / "tablet" / "level-097.json", error);
    ASSERT_TRUE(script) << error;
    std::vector<GameEvent> paid;
    level.screen->onGameEvent = [&](const GameEvent& e) {
        if (e.name == "shell-paid")
            paid.push_back(e);
    };
    LevelScriptPlayer player(level.host.window(), *level.screen,
                             [&](double seconds) { level.host.advance(seconds); });
    auto outcome = player.play(*script);
    EXPECT_TRUE(outcome.won) << outcome.how;
    EXPECT_EQ(outcome.rewardShellsPaid, 6);
    // Each payment names its shell (elements 16 to 21) and the block (2 to 5) that hit it.
    ASSERT_EQ(paid.size(), 6u);
    for (std::size_t i = 0; i < paid.size(); ++i) {
        EXPECT_GE(paid[i].element, 16);
        EXPECT_LE(paid[i].element, 21);
        EXPECT_NE(paid[i].line().find("paid=" + std::to_string(i + 1)), std::string::npos)
            << paid[i].line();
        EXPECT_TRUE(std::regex_search(paid[i].line(), std::regex(" block=[2-5]\\b")))
            << paid[i].line();
    }
    ASSERT_TRUE(level.screen->progress().levelCompleteReached);
    EXPECT_EQ(level.screen->rewardCountdown().rewardStarsCollected, 6);
    EXPECT_EQ(level.screen->resultsView().results().shellsPaid, 300);
    EXPECT_EQ(leaf(readIndependently(ProgressStore::packFilePath(4)), "levelScore1"), 300);
}

// A reward level always ends in its level-complete view; a script that brings only one
// tower down pays three shells, and for the tools that is a loss that says so, not a win.
TEST(RewardSolution, ThreeShellsOfSixAreALossThatCountsThem) {
    GameplayStage level(97);
    std::string error;
    auto script = LevelScript::parseText(
        R"([{"tick": 170, "tap": 6}, {"tick": 172, "tap": 7}, {"tick": 174, "tap": 8}])",
        "one tower", error);
    ASSERT_TRUE(script) << error;
    LevelScriptPlayer player(level.host.window(), *level.screen,
                             [&](double seconds) { level.host.advance(seconds); });
    auto outcome = player.play(*script);
    ASSERT_TRUE(level.screen->progress().levelCompleteReached);
    EXPECT_FALSE(outcome.won);
    EXPECT_TRUE(outcome.lost);
    EXPECT_EQ(outcome.rewardShellsPaid, 3);
    EXPECT_EQ(outcome.how, "lost: the countdown ended with 3 of 6 shells knocked by blocks");
}

// A level with a jar has no shells to count.
TEST(RewardSolution, LevelsWithAJarCountNoShells) {
    GameplayStage level(1);
    auto outcome = LevelScriptPlayer::outcomeOf(*level.screen, level.screen->progress().levelStarts,
                                                "unfinished");
    EXPECT_EQ(outcome.rewardShellsPaid, -1);
    EXPECT_FALSE(outcome.won);
}

} // namespace

namespace {

// The countdown alone, fed the records the contact rules write: in the bundle's reward
// levels teeth never meet a shell, so the rule for them is shown on a small fixture.
TEST(RewardShells, KnockedByTeethCountTowardsSixButPayNothing) {
    testsupport::TestHost host;
    std::vector<int> labels;
    bool ended = false;
    RewardLevel::Context context;
    context.layout = [] { return DeviceLayout::Tablet; };
    context.animationView = [] { return nullptr; };
    context.timeLabel = [] { return nullptr; };
    context.addLabelScore = [&](int, int, int points, int kind) {
        EXPECT_EQ(kind, 2);
        labels.push_back(points);
    };
    context.zoomInProgress = [] { return false; };
    context.currentLevel = [] { return 97; };
    context.levelComplete = [&] { ended = true; };
    RewardLevel reward(context);
    reward.start();

    auto& shells = collectedShells();
    const ElementKind hitters[] = {ElementKind::Block, ElementKind::Teeth, ElementKind::Block,
                                   ElementKind::Block, ElementKind::Teeth, ElementKind::Block};
    for (std::size_t i = 0; i < 6; ++i) {
        shells.collectedShellNew[i] = 1;
        shells.collectedShellHitterKind[i] = tagOf(hitters[i]);
    }
    shells.collectedShellCount = 6;
    reward.checkRewardCompletionCondition();
    EXPECT_EQ(reward.rewardStarsCollected, 4);
    EXPECT_EQ(labels, (std::vector<int>{50, 50, 50, 50}));

    // All six are in: the next second ends the level, 0.3 s later.
    for (int tick = 1; tick < 60; ++tick)
        reward.checkRewardCompletionCondition();
    EXPECT_EQ(reward.rewardTimeSec, 0);
    EXPECT_TRUE(reward.endPending());
    EXPECT_FALSE(ended);
    host.advance(0.31);
    EXPECT_TRUE(ended);
    EXPECT_EQ(labels.size(), 4u); // nothing paid twice
}

} // namespace

namespace {

// A reward level's moving shells on the real gameplay screen: each stays within its path
// (give or take a tick of travel) and has turned back at least once in 15 seconds.
struct ShellCourse {
    int level;
    ShellMotion mode;
};

class RewardShellCourse : public ::testing::TestWithParam<ShellCourse> {};

TEST_P(RewardShellCourse, MovingShellsTurnBackAtTheEndsOfTheirPaths) {
    const ShellCourse c = GetParam();
    GameplayStage stage(c.level);
    const bool vertical = c.mode == ShellMotion::Vertical;
    auto& s = levelState();
    std::array<float, kShellCapacity> firstSign{};
    std::array<bool, kShellCapacity> turned{};
    std::array<bool, kShellCapacity> strayed{};
    int moving = 0;
    for (std::size_t i = 0; i < firstSign.size(); ++i)
        if (s.shellBody[i] && s.shellMode[i] == static_cast<std::int32_t>(c.mode)) {
            b2Vec2 v = s.shellBody[i]->GetLinearVelocity();
            firstSign[i] = (vertical ? v.y : v.x) > 0 ? 1.0f : -1.0f;
            moving += 1;
        }
    ASSERT_GT(moving, 0);

    const float slack = 0.05f; // one tick at 1 m/s, and a little
    for (int tick = 0; tick < 900; ++tick) {
        stage.ticks(1);
        for (std::size_t i = 0; i < firstSign.size(); ++i) {
            if (firstSign[i] == 0)
                continue;
            b2Body* body = s.shellBody[i];
            b2Vec2 at = body->GetPosition();
            b2Vec2 v = body->GetLinearVelocity();
            float pos = vertical ? at.y : at.x;
            float from = vertical ? s.shellFrom[i].y : s.shellFrom[i].x;
            float to = vertical ? s.shellTo[i].y : s.shellTo[i].x;
            if (pos < from - slack || pos > to + slack)
                strayed[i] = true;
            if ((vertical ? v.y : v.x) * firstSign[i] < 0)
                turned[i] = true;
        }
    }
    for (std::size_t i = 0; i < firstSign.size(); ++i) {
        if (firstSign[i] == 0)
            continue;
        EXPECT_TRUE(turned[i]) << "shell " << i;
        EXPECT_FALSE(strayed[i]) << "shell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RewardShellCourse,
                         ::testing::Values(ShellCourse{105, ShellMotion::Vertical},
                                           ShellCourse{106, ShellMotion::Horizontal},
                                           ShellCourse{107, ShellMotion::Horizontal}));

} // namespace
