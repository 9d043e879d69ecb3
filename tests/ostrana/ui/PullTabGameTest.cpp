// The pull tab in the game: the real menus and gameplay screen on the manual clock, the
// social session pointed at the local service, which serves our theme's pages.

#include "PullTabGameSupport.h"

#include "gameplay/PauseMenu.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

#include <memory>

using pulltabgame::GameWithService;
using Tab = OvPullTabViewController;

TEST(PullTabInTheGame, OnTheTabletTitleABannerRotatesALinkPushesAPageAndTheTabComesBack) {
    platform::Log::Capture log;
    GameWithService game(platform::Screen::tablet());
    auto& host = game.stage.host;
    // The title asks for the tab at the launch; the holiday poster over it sends it away: at
    // once when its first page has come (over the network, in real time) during the
    // launch's six seconds on the clock, else once it comes.
    EXPECT_TRUE(log.contains("--> activateOstranaTrimwellUI"));
    EXPECT_TRUE(log.contains("Pull tab hidden: holiday poster"));
    if (auto* early = game.tab()) {
        EXPECT_TRUE(early->deactivateOnShow());
    }
    game.waitOutThePoster(); // the poster goes and the tab is asked for again
    auto& tab = game.waitForTab();
    EXPECT_EQ(tab.state(), Tab::News);
    game.expectAtTheBottom();

    // A banner rotates.
    host.advance(5.2);
    EXPECT_EQ(tab.banners().currentBannerRow, 1);

    // A tap on the banner opens its page in the panel; the tab's back button brings the
    // news feed back and closes the panel to the handle.
    auto& table = tab.primaryViewController()->tableView();
    host.tap(table.convertPointTo(table.rectForRow({0, 1}).center(), nullptr));
    host.advance(0.05);
    EXPECT_EQ(tab.state(), Tab::FullVisibility);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        auto* incoming = tab.incomingViewController();
        return incoming && incoming->currentUIDescription()->dataAvailable();
    }));
    host.advance(0.5);
    ASSERT_EQ(tab.urlHistoryCount(), 2u);
    EXPECT_NE(tab.currentDisplayedUiDescription()->url()->find("story.ouid?inTabbedView=1"),
              std::string::npos);
    game.tapTabItem("backbutton");
    host.advance(0.6);
    EXPECT_EQ(tab.urlHistoryCount(), 1u);
    EXPECT_EQ(tab.state(), Tab::TabVisible);
    // A tap on the handle pulls the news out again.
    game.tapTabItem("newstab");
    EXPECT_EQ(tab.state(), Tab::News);

    // The pack room hides the tab on the tablet; a level's pause menu home button shows it.
    game.stage.tap(*game.stage.home().playBtn);
    game.stage.settle();
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    game.stage.tap(*game.stage.home().packRoom().packButton(0));
    game.stage.settle();
    game.stage.tap(*game.stage.home().levelSelect().levelButton(1));
    auto* screen = game.stage.screenOf<GamePlayViewController>();
    ASSERT_NE(screen, nullptr);
    host.advance(4);
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    game.stage.tap(*screen->pauseButton());
    host.advance(0.3);
    game.stage.tap(*screen->pauseMenu().homeButton());
    game.stage.settle();
    ASSERT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_EQ(game.waitForTab().state(), Tab::News) << "back on the title, the tab is back";
    game.expectAtTheBottom();
}

TEST(PullTabInTheGame, OnPhonesThePackRoomShowsTheTabAndALevelHidesIt) {
    for (const auto* layout : {&kHomeLayouts[1], &kHomeLayouts[2]}) {
        SCOPED_TRACE(layout->name);
        GameWithService game(layout->screen);
        auto& host = game.stage.host;
        host.advance(8.1);
        EXPECT_EQ(game.tab(), nullptr) << "phones show no tab over the title";
        game.stage.tap(*game.stage.home().playBtn);
        auto& tab = game.waitForTab();
        game.stage.settle();
        EXPECT_EQ(tab.state(), Tab::News);
        game.expectAtTheBottom();

        game.stage.tap(*game.stage.home().packRoom().packButton(0));
        game.stage.settle();
        EXPECT_EQ(game.tab(), &tab) << "level select keeps the same tab";
        game.stage.tap(*game.stage.home().levelSelect().levelButton(1));
        ASSERT_NE(game.stage.screenOf<GamePlayViewController>(), nullptr);
        EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive()) << "sliding out";
        host.advance(0.2);
        EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive()) << "gone once a level starts";

        // The pause menu's level select brings level select, and the tab, back.
        auto* screen = game.stage.screenOf<GamePlayViewController>();
        host.advance(4);
        game.stage.tap(*screen->pauseButton());
        host.advance(0.3);
        game.stage.tap(*screen->pauseMenu().levelSelectButton());
        game.stage.settle();
        ASSERT_EQ(navigationState().gameState, GameState::LevelSelect);
        EXPECT_EQ(game.waitForTab().state(), Tab::News);
    }
}

TEST(PullTabInTheGame, WithTheServiceDownTheTabGoesAndTheGamePlaysOn) {
    GameWithService game(platform::Screen::phone(), false);
    auto& host = game.stage.host;
    host.advance(8.1);
    game.stage.tap(*game.stage.home().playBtn);
    EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive()) << "asked for";
    EXPECT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
    game.stage.settle();
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    game.stage.tap(*game.stage.home().packRoom().packButton(0));
    game.stage.settle();
    game.stage.tap(*game.stage.home().levelSelect().levelButton(1));
    ASSERT_NE(game.stage.screenOf<GamePlayViewController>(), nullptr);
    host.advance(4);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}
