// From a fresh launch into the game and back: the pack room, pack 1, level 1 won with its
// recorded flicks on the real gameplay screen, the level-complete view, and back to the
// menus through the home screen's way back, where level 2 is now open.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "gameplay/HomeScreenLink.h"
#include "gameplay/LevelCompleteAchievements.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelScript.h"
#include "gameplay/PauseMenu.h"
#include "levels/LevelLayout.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AchievementBanner.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchScript.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

LevelScript levelOneSolution(const std::string& folder) {
    std::ifstream in(LevelLayout::fileName(folder, 1));
    auto document = nlohmann::json::parse(in, nullptr, false);
    std::string error;
    auto script = LevelScript::parse(document["solution"], error);
    EXPECT_TRUE(script) << error;
    return script ? *script : LevelScript{};
}

} // namespace

TEST(Journey, FromTheLaunchThroughAWonFirstLevelAndBackToLevelSelect) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        stage.tap(*home.playBtn);
        stage.settle();
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom) << layout.name;
        stage.tap(*home.packRoom().packButton(0));
        EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
        stage.tap(*home.levelSelect().levelButton(1));
        auto* screen = stage.screenOf<GamePlayViewController>();
        ASSERT_NE(screen, nullptr) << layout.name;
        EXPECT_EQ(navigationState().currentLevel, 1);

        LevelScriptPlayer player(stage.host.window(), *screen,
                                 [&](double seconds) { stage.host.advance(seconds); });
        auto outcome = player.play(
            levelOneSolution(std::string(layout.name) == "tablet" ? "tablet" : "phone"));
        ASSERT_TRUE(outcome.won) << layout.name << ": " << outcome.how;
        stage.host.advance(4);
        EXPECT_TRUE(screen->progress().levelCompleteReached) << layout.name;
        auto read = platform::PropertyList::readFile(ProgressStore::packFilePath(0));
        ASSERT_TRUE(read);
        int halfStars = (*read)["level1"].intValue(-1);
        EXPECT_EQ(halfStars, outcome.halfStars) << layout.name;
        EXPECT_GE(halfStars, 1);

        // The level-complete view's level-select button hands over this way.
        screen->destroyGameScreen();
        navigationState().gameState = GameState::LevelSelect;
        ASSERT_NE(screen->homeViewController, nullptr);
        screen->homeViewController->displayLevelSelectView(*screen->superview());
        screen->removeFromSuperview();
        stage.host.advance(0.5);
        auto& back = stage.home();
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
        EXPECT_FALSE(back.levelSelectView->isHidden());
        EXPECT_FALSE(back.levelSelect().isLocked(2)) << "level 2 is playable";
        EXPECT_TRUE(back.levelSelect().isLocked(3));
        EXPECT_NE(back.levelSelect().stars(1)[0], LevelSelect::Slot::Empty);
        stage.tap(*back.levelSelect().levelButton(2));
        EXPECT_EQ(navigationState().currentLevel, 2);
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 1);
    }
}

// The same way in, and on through the game's own buttons only: next from the level-complete
// view to level 2, the pause menu's home button, and back in through the title to find
// level 2 open. The pack file is then read by a reader that shares no code with the game.
TEST(Journey, FromTheLaunchThroughLevelOneToLevelTwoAndHomeByTheButtons) {
    for (const auto& layout : kHomeLayouts) {
        SCOPED_TRACE(layout.name);
        HomeStage stage(layout.screen);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        stage.tap(*stage.home().playBtn);
        stage.settle();
        ASSERT_EQ(navigationState().gameState, GameState::PackRoom);
        stage.tap(*stage.home().packRoom().packButton(0));
        stage.settle();
        ASSERT_EQ(navigationState().gameState, GameState::LevelSelect);
        stage.tap(*stage.home().levelSelect().levelButton(1));
        auto* screen = stage.screenOf<GamePlayViewController>();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(navigationState().currentLevel, 1);

        LevelScriptPlayer player(stage.host.window(), *screen,
                                 [&](double seconds) { stage.host.advance(seconds); });
        auto outcome = player.play(
            levelOneSolution(std::string(layout.name) == "tablet" ? "tablet" : "phone"));
        ASSERT_TRUE(outcome.won) << outcome.how;
        stage.host.advance(4);
        ASSERT_TRUE(screen->progress().levelCompleteReached);
        ASSERT_FALSE(screen->resultsView().view()->isHidden());

        // Nothing was completed in a first win, so next goes straight on, here.
        ASSERT_TRUE(sharedServices().completedAchievements.empty());
        stage.tap(*screen->completeButtons().next);
        EXPECT_FALSE(screen->completeAchievements().isRevealShown());
        EXPECT_EQ(navigationState().currentLevel, 2);
        EXPECT_EQ(stage.screenOf<GamePlayViewController>(), screen) << "the same screen";
        stage.host.advance(3);
        ASSERT_EQ(navigationState().gameState, GameState::Playing);

        stage.tap(*screen->pauseButton());
        stage.host.advance(0.3);
        ASSERT_EQ(navigationState().gameState, GameState::Paused);
        stage.tap(*screen->pauseMenu().homeButton());
        stage.settle();
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
        EXPECT_EQ(stage.screensOf<HomeViewController>(), 1);

        auto pack = readIndependently(ProgressStore::packFilePath(0));
        EXPECT_EQ(leaf(pack, "level1"), outcome.halfStars);
        EXPECT_GE(leaf(pack, "level1"), 1);
        EXPECT_EQ(leaf(pack, "level2"), -1) << "level 2 was left, not won";

        stage.tap(*stage.home().playBtn);
        stage.settle();
        stage.tap(*stage.home().packRoom().packButton(0));
        stage.settle();
        auto& levels = stage.home().levelSelect();
        EXPECT_FALSE(levels.isLocked(2)) << "level 2 is playable";
        EXPECT_TRUE(levels.isLocked(3));
        stage.tap(*levels.levelButton(2));
        EXPECT_EQ(navigationState().currentLevel, 2);
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 1);
    }
}

// The README's journey is a script of touches for `tottermere --input`, one per layout, kept
// in examples/. Played from the launch with the intro movie skipped the moment SKIP shows,
// as the program plays a script, the tablet's wins level 1 with its flicks, goes on to level
// 2, pauses, returns home and opens level 2 again from the level select.
TEST(Journey, TheExampleScriptsPlayFromTheLaunchToLevelTwoAndBack) {
    const std::filesystem::path examples =
        std::filesystem::path(TOTTERMERE_FIXTURES).parent_path().parent_path() / "examples";
    for (const char* layout : {"tablet", "phone", "tallphone"}) {
        std::string error;
        auto script = platform::TouchScript::read(
            examples / ("journey-" + std::string(layout) + ".json"), error);
        EXPECT_TRUE(script) << error;
    }
    testsupport::TestHost host;
    host.launch(platform::Screen::tablet(), testsupport::TestHost::Intro::Skip);
    std::string error;
    auto script = platform::TouchScript::read(examples / "journey-tablet.json", error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> errors;
    script->start(host.window(), [&](const std::string& e) { errors.push_back(e); });
    host.advance(38.5);
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon) << "level 1 won by the flicks";
    host.advance(14);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(navigationState().currentLevel, 2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    auto pack = readIndependently(ProgressStore::packFilePath(0));
    EXPECT_GE(leaf(pack, "level1"), 1);
    EXPECT_EQ(leaf(pack, "level2"), -1);
}

// The README's journey from a home where one slide is already counted: the fourth and last
// of level 1's flicks makes five and completes "Slider", whose banner rises as the level is
// won. Once the results show,
// no banner stands over their Home and Levels buttons (along the bottom on the phones, where
// banners rise during play); the banner shows again, whole, once the menus come.
TEST(Journey, ABannerRaisedByTheWinningFlickLeavesTheResultsButtonsClear) {
    const std::filesystem::path examples =
        std::filesystem::path(TOTTERMERE_FIXTURES).parent_path().parent_path() / "examples";
    for (const auto& layout : kHomeLayouts) {
        SCOPED_TRACE(layout.name);
        testsupport::TestHost host;
        platform::UserDefaults::standard().set("sliderCount", 1);
        auto& app = host.launch(layout.screen, testsupport::TestHost::Intro::Skip);
        std::string error;
        auto script = platform::TouchScript::read(
            examples / ("journey-" + std::string(layout.name) + ".json"), error);
        ASSERT_TRUE(script) << error;
        script->start(host.window(), [](const std::string&) {});
        auto screen = [&]() -> GamePlayViewController* {
            for (const auto& view : app.viewController->view()->subviews())
                if (auto* found = dynamic_cast<GamePlayViewController*>(view.get()))
                    return found;
            return nullptr;
        };
        auto& banner = platform::AchievementBanner::shared();
        bool raisedInPlay = false;
        // Whether the banner still showed in the last frame before the results.
        bool showingAsResultsCame = false;
        double resultsFor = 0;
        constexpr double kFrame = 1.0 / 60;
        for (int frame = 0; frame < 60 * 40 && resultsFor < 3.0; ++frame) {
            host.advance(kFrame);
            GamePlayViewController* play = screen();
            bool results = play && play->progress().levelCompleteReached &&
                           !play->resultsView().view()->isHidden();
            platform::View* bar = banner.bannerView();
            if (!results) {
                raisedInPlay = raisedInPlay || (play && bar);
                showingAsResultsCame = play && bar;
                continue;
            }
            // The script's later taps (Next, …) are left out: the results stay.
            script->stop();
            resultsFor += kFrame;
            if (!bar)
                continue;
            platform::Rect shown = bar->convertRectTo(bar->bounds(), nullptr);
            for (platform::Button* button :
                 {play->completeButtons().home, play->completeButtons().levelSelect})
                ASSERT_FALSE(shown.intersects(button->convertRectTo(button->bounds(), nullptr)))
                    << "a banner over the results' " << button->currentTitle() << " button "
                    << resultsFor << " s after they came";
        }
        ASSERT_GE(resultsFor, 3.0) << "level 1 was not won";
        EXPECT_TRUE(raisedInPlay) << "the winning flick raised no banner";
        ASSERT_TRUE(showingAsResultsCame) << "the banner had gone before the results";
        EXPECT_EQ(banner.pendingCount() + (banner.bannerView() ? 1 : 0), 1u)
            << "the banner waits for its turn";
        // Home from the results: the menus show the banner whole.
        host.tap(testsupport::TestHost::centerInWindow(*screen()->completeButtons().home));
        host.advance(1.0);
        ASSERT_NE(banner.bannerView(), nullptr) << "the banner shows on the menus";
        EXPECT_EQ(banner.titleLabel()->text, "Slider");
    }
}
