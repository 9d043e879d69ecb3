// A list flicked and left while it still coasts (BACK tapped at once) must give the run
// loop back: every screen's timers (the fades of the home screen, the pause menu's slide,
// the level's loop) run on afterwards. Played through the real shop and achievement list
// by a finger on the manual clock.
#include "HomeStage.h"

#include "gameplay/PauseMenu.h"
#include "menus/GameCenterSheets.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "shared/JarScene.h"
#include "shop/StoreRows.h"
#include "shop/storeViewController.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace {

// A quick flick up the list; it is still coasting when the finger is gone.
void flick(HomeStage& stage, platform::ScrollView& list) {
    platform::Point centre = testsupport::TestHost::centerInWindow(list);
    platform::Point reach{0, list.bounds().height() * 0.35};
    stage.host.drag(centre + reach, centre - reach, 5, 0.05);
    stage.host.advance(0.05);
    ASSERT_TRUE(list.isDecelerating()) << "the flick did not make the list coast";
    ASSERT_EQ(platform::RunLoop::main().currentMode(), platform::RunLoopMode::Tracking);
}

// The title's play button still opens the pack room: its fade runs on default-mode timers.
void playReachesThePackRoom(HomeStage& stage) {
    EXPECT_EQ(platform::RunLoop::main().currentMode(), platform::RunLoopMode::Default);
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    EXPECT_EQ(home.packView->alpha(), 1) << "the pack room never faded in";
    EXPECT_EQ(home.bgView->alpha(), 0) << "the title's buttons never faded out";
}

} // namespace

TEST(CoastingList, TheShopClosedWhileItsListCoastsLeavesTheTitlesTimersRunning) {
    for (const auto& layout : kHomeLayouts) {
        SCOPED_TRACE(layout.name);
        HomeStage stage(layout.screen);
        stage.tap(*stage.home().storeBtn);
        stage.host.advance(0.5);
        auto* shop = HomeStage::findIn<storeViewController>(stage.home());
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(shop->storeRows().storeScrollView, nullptr);
        flick(stage, *shop->storeRows().storeScrollView);
        ASSERT_NE(HomeStage::shopBack(*shop), nullptr);
        stage.tap(*HomeStage::shopBack(*shop));
        stage.host.advance(0.5);
        EXPECT_EQ(HomeStage::findIn<storeViewController>(stage.home()), nullptr)
            << "the shop stayed";
        playReachesThePackRoom(stage);
    }
}

TEST(CoastingList, TheAchievementListLeftWhileItCoastsLeavesTheTitlesTimersRunning) {
    for (const auto& layout : {kHomeLayouts[1], kHomeLayouts[2]}) {
        SCOPED_TRACE(layout.name);
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.GCAchievementBtn);
        ASSERT_TRUE(home.gameCenter().isListOpen());
        flick(stage, *home.gameCenter().list());
        platform::Button* back = nullptr;
        for (const auto& child : home.achievementView->subviews())
            if (auto* button = dynamic_cast<platform::Button*>(child.get());
                button && button->currentTitle() == "Back")
                back = button;
        ASSERT_NE(back, nullptr);
        stage.tap(*back);
        EXPECT_FALSE(home.gameCenter().isListOpen());
        playReachesThePackRoom(stage);
    }
}

// From a level's pause menu: the real shop over it, flicked and closed while it coasts;
// the menu's continue slides it away and the level plays on.
TEST(CoastingList, TheShopClosedWhileItsListCoastsOverThePauseMenuLetsTheLevelPlayOn) {
    for (const auto& layout : kHomeLayouts) {
        SCOPED_TRACE(layout.name);
        HomeStage stage(layout.screen);
        auto* screen = stage.playFirstLevel();
        ASSERT_NE(screen, nullptr);
        stage.host.advance(4); // past the zoom
        ASSERT_EQ(navigationState().gameState, GameState::Playing);
        b2Body* jar = jarScene().jarBody;
        ASSERT_NE(jar, nullptr);

        stage.tap(*screen->pauseButton());
        stage.host.advance(0.3);
        ASSERT_EQ(navigationState().gameState, GameState::Paused);
        stage.tap(*screen->pauseMenu().shopButton());
        stage.host.advance(0.5);
        auto* shop = HomeStage::findIn<storeViewController>(*screen);
        ASSERT_NE(shop, nullptr) << "the pause menu's shop did not open";
        flick(stage, *shop->storeRows().storeScrollView);
        ASSERT_NE(HomeStage::shopBack(*shop), nullptr);
        stage.tap(*HomeStage::shopBack(*shop));
        stage.host.advance(0.5);
        ASSERT_EQ(navigationState().gameState, GameState::Paused);

        // In the air, so that a running world moves it.
        jar->SetTransform(jar->GetPosition() + b2Vec2(0, 3), 0);
        jar->SetAwake(true);
        b2Vec2 held = jar->GetPosition();
        stage.tap(*screen->pauseMenu().continueButton());
        stage.host.advance(1.0);
        EXPECT_EQ(navigationState().gameState, GameState::Playing) << "the menu never slid away";
        EXPECT_LT(jar->GetPosition().y, held.y) << "the level stands still";
    }
}
