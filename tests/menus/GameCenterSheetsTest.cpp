// The Game Center sheets and the in-game achievement list of the home screen: the title
// scene pauses only while one really shows, closing gives back the right state, and the
// list is built afresh from the stored records each time.
#include "HomeStage.h"

#include "app/AchievementManager.h"
#include "menus/GameCenterSheets.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/services/LeaderboardSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

namespace {

platform::GameCenterSheet* presentedSheet(HomeStage& stage) {
    return dynamic_cast<platform::GameCenterSheet*>(
        stage.app->viewController->presentedViewController());
}

void finishSheet(HomeStage& stage) {
    auto* sheet = presentedSheet(stage);
    ASSERT_NE(sheet, nullptr);
    stage.tap(*sheet->doneButton());
    stage.host.advance(0.5);
}

int rowsIn(const platform::View& view) {
    int n = 0;
    for (const auto& child : view.subviews())
        n += (child->tag == 101) + rowsIn(*child);
    return n;
}

} // namespace

TEST(GameCenterSheets, TheLeaderboardPausesTheTitleUntilItFinishes) {
    HomeStage stage;
    auto& home = stage.home();
    stage.tap(*home.GCLeaderBoardBtn);
    stage.host.advance(0.5);
    auto* sheet = dynamic_cast<platform::LeaderboardSheet*>(presentedSheet(stage));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->timeScope, platform::LeaderboardTimeScope::Week);
    EXPECT_EQ(sheet->category, AppDelegate::gameCenterIdentifier("oym"));
    EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen);
    finishSheet(stage);
    EXPECT_EQ(stage.app->viewController->presentedViewController(), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

TEST(GameCenterSheets, ASheetThatCannotShowLeavesTheTitleRunning) {
    struct Case {
        const char* name;
        std::function<void(HomeStage&, HomeViewController&)> block;
    };
    const std::vector<Case> cases = {
        {"cannot be made",
         [](HomeStage&, HomeViewController& home) {
             home.gameCenter().makeLeaderboardSheet = [] {
                 return std::shared_ptr<platform::LeaderboardSheet>();
             };
         }},
        {"another sheet is up",
         [](HomeStage& stage, HomeViewController&) {
             stage.app->viewController->presentViewController(platform::AchievementSheet::make(),
                                                              false);
         }},
    };
    for (const auto& c : cases) {
        HomeStage stage;
        auto& home = stage.home();
        c.block(stage, home);
        home.GCLeaderBoardBtnTapped();
        EXPECT_EQ(navigationState().gameState, GameState::Title) << c.name;
        EXPECT_EQ(dynamic_cast<platform::LeaderboardSheet*>(presentedSheet(stage)), nullptr);
    }
}

TEST(GameCenterSheets, TheTabletsAchievementSheetLeavesTheStateWhileShownAndGivesTheTitleBack) {
    HomeStage stage;
    auto& home = stage.home();
    stage.tap(*home.GCAchievementBtn);
    stage.host.advance(0.5);
    ASSERT_NE(dynamic_cast<platform::AchievementSheet*>(presentedSheet(stage)), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    finishSheet(stage);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

TEST(GameCenterSheets, TheListHoldsARowPerRecordAndLeavesNoneBehind) {
    struct Case {
        HomeLayoutCase layout;
        double contentHeight;
    };
    for (auto c : {Case{kHomeLayouts[0], 4800}, Case{kHomeLayouts[1], 2880}}) {
        HomeStage stage(c.layout.screen);
        auto& home = stage.home();
        auto records = sharedServices().achievementManager->getAllAchievementsData();
        ASSERT_EQ(records.size(), 40u);
        records[3].completeStatus = -1;
        sharedServices().achievementManager->updateAchievementData(records);
        for (int round = 0; round < 3; ++round) {
            if (std::string(c.layout.name) == "tablet")
                home.lcachievementBtnTapped();
            else
                stage.tap(*home.GCAchievementBtn);
            EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen);
            ASSERT_EQ(home.achievementView->superview(), &home);
            auto* list = home.gameCenter().list();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->tag, 100);
            EXPECT_EQ(list->contentSize().height, c.contentHeight) << c.layout.name;
            EXPECT_EQ(rowsIn(*home.achievementView), 40);
            if (std::string(c.layout.name) == "tablet")
                home.lcachievementbackBtnTapped();
            else
                home.achievementbackBtnTapped();
            EXPECT_EQ(home.achievementView->superview(), nullptr);
            EXPECT_EQ(rowsIn(*home.achievementView), 0) << "round " << round;
            EXPECT_EQ(navigationState().gameState, GameState::Title);
        }
    }
}

TEST(GameCenterSheets, OnPhonesASheetClosedOverTheOpenListKeepsTheTitlePaused) {
    HomeStage stage(platform::Screen::phone());
    auto& home = stage.home();
    stage.tap(*home.GCAchievementBtn);
    ASSERT_TRUE(home.gameCenter().isListOpen());
    home.achievementGCBtnTapped();
    stage.host.advance(0.5);
    finishSheet(stage);
    EXPECT_TRUE(home.gameCenter().isListOpen());
    EXPECT_EQ(navigationState().gameState, GameState::GameCenterOpen)
        << "the title scene stays still under the list";
    home.achievementbackBtnTapped();
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

// The phones' list reaches down over its own buttons: a finger on them still finds them.
TEST(GameCenterSheets, OnPhonesTheListsButtonsTakeAFingerOverTheList) {
    HomeStage stage(platform::Screen::phone());
    auto& home = stage.home();
    stage.tap(*home.GCAchievementBtn);
    ASSERT_TRUE(home.gameCenter().isListOpen());
    auto button = [&](const std::string& title) -> platform::Button* {
        for (const auto& child : home.achievementView->subviews())
            if (auto* b = dynamic_cast<platform::Button*>(child.get());
                b && b->currentTitle() == title)
                return b;
        return nullptr;
    };
    ASSERT_NE(button("Game Center"), nullptr);
    stage.tap(*button("Game Center"));
    stage.host.advance(0.5);
    ASSERT_NE(dynamic_cast<platform::AchievementSheet*>(presentedSheet(stage)), nullptr);
    finishSheet(stage);
    ASSERT_NE(button("Back"), nullptr);
    stage.tap(*button("Back"));
    EXPECT_FALSE(home.gameCenter().isListOpen());
    EXPECT_EQ(home.achievementView->superview(), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}
