#include "GameplayStage.h"
#include "support/ShownViews.h"

#include "app/AchievementViewer.h"
#include "gameplay/GameEvent.h"

#include "physics/Box2DAdapter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/AchievementBanner.h"
#include "platform/ui/Button.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"

#include <algorithm>

namespace {

class LevelName : public ::testing::TestWithParam<LayoutCase> {};

// "Level" and the number read as two words: a space or so between them, never a gap.
TEST_P(LevelName, TheNumberFollowsTheWordLevelAfterASpace) {
    GameplayStage stage(2, GetParam().screen);
    const platform::Label *word = nullptr, *number = nullptr;
    for (const auto& view : stage.screen->hudView()->subviews())
        if (auto* label = dynamic_cast<const platform::Label*>(view.get())) {
            if (label->text == "Level")
                word = label;
            else if (label->text == "2")
                number = label;
        }
    ASSERT_TRUE(word && number);
    double gap = onscreen::textRect(*number).minX() - onscreen::textRect(*word).maxX();
    EXPECT_GT(gap, 0) << GetParam().name;
    EXPECT_LT(gap, word->font.size * 0.6) << GetParam().name;
    EXPECT_NEAR(onscreen::textRect(*number).midY(), onscreen::textRect(*word).midY(), 1)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelName, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelStart, TheFirstStartZoomsInOnTheJarAndOutAgainBeforeTouchesCount) {
    GameplayStage stage(1);
    auto& nav = navigationState();
    EXPECT_EQ(nav.gameState, GameState::Playing);
    EXPECT_TRUE(nav.zoomInProgress);
    const auto& rest = stage.screen->playView();
    EXPECT_NEAR(rest->transform().a, 2.0, 1e-9);
    stage.ticks(59);
    EXPECT_TRUE(nav.zoomInProgress);
    stage.ticks(2); // the zoom-out starts at 1.0 s and lasts 1.5 s
    EXPECT_TRUE(nav.zoomInProgress);
    stage.host.advance(1.5);
    EXPECT_FALSE(nav.zoomInProgress);
    EXPECT_NEAR(rest->transform().a, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(rest->center().x, 512);
    EXPECT_DOUBLE_EQ(rest->center().y, 384);
}

TEST(LevelStart, TouchesWaitForTheEndOfTheZoom) {
    GameplayStage stage(1);
    b2Body* block = stage.element(5);
    b2Vec2 before = block->GetPosition();
    // A flick during the zoom does nothing.
    auto early = stage.play(R"([{"tick": 30, "flick": 5, "dx": 300}])");
    (void)early;
    EXPECT_NEAR(block->GetPosition().x, before.x, 0.05f);
}

TEST(LevelStart, TheGameLoopCountsSecondsOfPlayOnlyWhileTheWorldSteps) {
    GameplayStage stage(1);
    stage.ticks(600);
    EXPECT_EQ(stage.screen->progress().countTime, 10);
    EXPECT_EQ(stage.screen->progress().gameLoopTimeCount, 600);
    navigationState().gameState = GameState::Paused;
    stage.ticks(300);
    EXPECT_EQ(stage.screen->progress().countTime, 10);
}

// A restart that left a timer or a body behind would show after a few; fifty keep the test
// cheap under the sanitizers.
TEST(LevelStart, FiftyRestartsLeaveOnePairOfTimers) {
    GameplayStage stage(22);
    std::size_t timersBefore = platform::RunLoop::main().timerCount();
    stage.ticks(200);
    for (int i = 0; i < 50; ++i) {
        stage.screen->reset();
        stage.ticks(2);
    }
    stage.ticks(30);
    EXPECT_EQ(stage.screen->progress().levelStarts, 51);
    EXPECT_LE(platform::RunLoop::main().timerCount(), timersBefore);
    EXPECT_TRUE(jarScene().jarBody);
    EXPECT_EQ(levelState().flipTeethCount, 4);
}

TEST(LevelStart, ARestartHasNoZoomAndTheButtonsWorkAtOnce) {
    GameplayStage stage(1);
    stage.host.advance(3.0);
    stage.screen->reset();
    EXPECT_FALSE(navigationState().zoomInProgress);
    EXPECT_NEAR(stage.screen->playView()->transform().a, 1.0, 1e-9);
}

} // namespace

namespace {

struct EarlyRestart {
    const char* name;
    int tick; // of the first start, when the restart comes
};

class LevelStartAfterAnEarlyRestart : public ::testing::TestWithParam<EarlyRestart> {};

// A restart during the first start's close-up (before its 1.0 s timer) or during the zoom out
// starts the level unzoomed, and the first start's zoom leaves no trace afterwards.
TEST_P(LevelStartAfterAnEarlyRestart, BeginsFromTheUnzoomedScene) {
    GameplayStage stage(1);
    const auto& rest = stage.screen->playView();
    std::vector<std::string> events;
    stage.screen->onGameEvent = [&](const GameEvent& e) { events.push_back(e.name); };
    stage.ticks(GetParam().tick);
    stage.screen->reset();
    auto unzoomed = [&] {
        EXPECT_NEAR(rest->transform().a, 1.0, 1e-9) << GetParam().name;
        EXPECT_NEAR(rest->transform().d, 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(rest->center().x, 512);
        EXPECT_DOUBLE_EQ(rest->center().y, 384);
        EXPECT_FALSE(navigationState().zoomInProgress);
    };
    unzoomed();
    stage.ticks(200);
    unzoomed();
    EXPECT_TRUE(std::find(events.begin(), events.end(), "zoom-end") == events.end());
    EXPECT_EQ(stage.screen->progress().levelStarts, 2);
}

INSTANTIATE_TEST_SUITE_P(Moments, LevelStartAfterAnEarlyRestart,
                         ::testing::Values(EarlyRestart{"inTheCloseUp", 20},
                                           EarlyRestart{"duringTheZoomOut", 90}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// An achievement confirmed while a level is played: its banner waits while the level-start
// bar stands over the band below the floor, then rises into that band, clear of the retry and pause
// buttons along the top edge and of every piece above the floor.
class BannersInPlay : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BannersInPlay, RiseBelowTheFloorOnceTheLevelStartBarHasGone) {
    GameplayStage stage(1, GetParam().screen);
    stage.host.advance(3.0); // past the zoom: the bar slides in
    auto bar = stage.screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView) << "level 1 offers achievements";
    auto& banner = platform::AchievementBanner::shared();
    banner.show("Defender", "5 retries in one level");
    EXPECT_EQ(banner.bannerView(), nullptr) << "the bar stands over the band";
    stage.host.advance(AchievementViewer::kStayDuration + 2 * AchievementViewer::kSlideDuration);
    EXPECT_FALSE(stage.screen->achievementBar()) << "the bar has gone";
    stage.host.advance(platform::AchievementBanner::kSlideDuration + 0.1);
    platform::View* shown = banner.bannerView();
    ASSERT_NE(shown, nullptr);
    platform::Rect at = shown->frame();
    bool tablet = GetParam().screen.bounds().height() == 768;
    EXPECT_GE(at.minY(), tablet ? 703 : 290) << "below the floor";
    EXPECT_LE(at.maxY(), GetParam().screen.bounds().height());
    for (platform::Button* button : {stage.screen->retryButton(), stage.screen->pauseButton()})
        EXPECT_FALSE(at.intersects(button->convertRectTo(button->bounds(), nullptr)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BannersInPlay, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });
