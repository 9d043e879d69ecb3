// The home screen as a whole: its set-up, the holiday poster, the cross-fade between the
// title and the pack room, the entry points the gameplay screen uses to come back, the
// teardown and round trips through a level, and a home interface that cannot be loaded.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "gameplay/HomeScreenLink.h"
#include "gameplay/PauseMenu.h"
#include "menus/TitleScene.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

int savedShells() {
    auto read = platform::PropertyList::readFile(ProgressStore::progressFilePath());
    return read ? (*read)["shell"]["Count"].intValue(-1) : -1;
}

// Makes one trip to settle the counts, then `trips` more: each must release its gameplay
// screen and leave the home screen alone with the same views and timers as after the first.
void expectStableTrips(HomeStage& stage, const std::function<std::weak_ptr<platform::View>()>& trip,
                       int trips) {
    trip();
    int views = stage.windowViews();
    std::size_t timers = HomeStage::timers();
    for (int n = 0; n < trips; ++n) {
        auto gone = trip();
        EXPECT_TRUE(gone.expired()) << "trip " << n << ": the gameplay screen is released";
        EXPECT_EQ(stage.screensOf<HomeViewController>(), 1);
        EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
        ASSERT_EQ(stage.windowViews(), views) << "trip " << n;
        ASSERT_EQ(HomeStage::timers(), timers) << "trip " << n;
    }
}

} // namespace

TEST(HomeScreen, TheFirstLaunchShowsThePosterOncePayingFiveHundredShellsForEightSeconds) {
    HomeStage stage(platform::Screen::tablet(), false);
    auto& home = stage.home();
    int before = savedShells();
    ASSERT_NE(home.viewWithTag(786), nullptr) << "the poster is up at the end of set-up";
    EXPECT_EQ(navigationState().gameState, GameState::PosterShown);
    EXPECT_EQ(platform::UserDefaults::standard().integer("Xmas_Img"), 1);
    // Its touches are the poster's: the play button under it does nothing.
    stage.tap(*home.playBtn);
    EXPECT_EQ(navigationState().gameState, GameState::PosterShown);
    stage.host.advance(5.3); // it went up 3.61 s after the launch
    EXPECT_NE(home.viewWithTag(786), nullptr);
    stage.host.advance(0.5);
    EXPECT_EQ(home.viewWithTag(786), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_EQ(savedShells(), before);
    EXPECT_EQ(progressMirror().shellBalance, before);

    // A later home screen (back from a level) never shows it again.
    HomeViewController::link().displayHome(stage.root());
    auto* again = dynamic_cast<HomeViewController*>(stage.root().subviews().back().get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewWithTag(786), nullptr);
    EXPECT_EQ(savedShells(), before);
}

// In the background nothing of the home screen moves: the poster's eight seconds, and then
// the title scene, wait for the return and go on from where they stood.
TEST(HomeScreen, ThePostersEightSecondsAndTheTitleSceneWaitWhileTheGameIsAway) {
    HomeStage stage(platform::Screen::tablet(), false);
    auto& home = stage.home();
    auto& app = platform::Application::shared();
    ASSERT_NE(home.viewWithTag(786), nullptr);
    stage.host.advance(2.0); // it went up 3.61 s after the launch: 3.61 s of it are left
    app.sendToBackground();
    stage.host.advance(60);
    EXPECT_NE(home.viewWithTag(786), nullptr) << "its timer did not fire while away";
    EXPECT_EQ(navigationState().gameState, GameState::PosterShown);
    app.returnToForeground();
    stage.host.advance(3.5);
    EXPECT_NE(home.viewWithTag(786), nullptr);
    stage.host.advance(0.2);
    EXPECT_EQ(home.viewWithTag(786), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);

    stage.host.advance(1.0);
    auto* scene = home.titleScene();
    ASSERT_TRUE(scene && home.titleSceneRunning());
    int steps = scene->physicsSteps(), frames = scene->frameSteps();
    EXPECT_GT(steps, 0);
    app.sendToBackground();
    stage.host.advance(60);
    EXPECT_EQ(scene->physicsSteps(), steps) << "the title's world stands";
    EXPECT_EQ(scene->frameSteps(), frames);
    app.returnToForeground();
    stage.host.advance(1.0);
    EXPECT_GT(scene->physicsSteps(), steps) << "and goes on";
}

TEST(HomeScreen, ThePosterPaysItsShellsIntoTheProgressFile) {
    testsupport::TestHost host;
    host.launch();
    host.advance(3.0); // before the home screen
    int start = progressMirror().shellBalance;
    host.advance(3.0);
    auto read = platform::PropertyList::readFile(ProgressStore::progressFilePath());
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["shell"]["Count"].intValue(0), start + 500);
    EXPECT_EQ(progressMirror().shellBalance, start + 500);
}

TEST(HomeScreen, ThePlayButtonCrossFadesToThePackRoomAndBackToTheTitle) {
    for (const auto& layout : kHomeLayouts) {
        HomeStage stage(layout.screen);
        auto& home = stage.home();
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_TRUE(home.titleSceneRunning());
        EXPECT_TRUE(home.ostranaBtn->isHidden());
        EXPECT_TRUE(home.levelSelectView->isHidden());
        EXPECT_EQ(home.packView->alpha(), 0);
        stage.tap(*home.playBtn);
        EXPECT_EQ(navigationState().gameState, GameState::PackRoom) << "at once";
        EXPECT_TRUE(home.titleSceneRunning()) << "the scene is dropped 0.3 s later";
        stage.host.advance(0.31);
        EXPECT_FALSE(home.titleSceneRunning()) << layout.name;
        EXPECT_EQ(home.fadeStateNow(), 2);
        stage.settle();
        EXPECT_EQ(home.bgView->alpha(), 0);
        EXPECT_EQ(home.packView->alpha(), 1);
        stage.tap(*home.packHomeBtn);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_TRUE(home.titleSceneRunning());
        stage.settle();
        EXPECT_EQ(home.fadeStateNow(), 4);
        EXPECT_EQ(home.packView->alpha(), 0);
        EXPECT_EQ(home.bgView->alpha(), 1);
        EXPECT_EQ(home.titleView->alpha(), 1);
    }
}

TEST(HomeScreen, TripsBetweenTheTitleAndThePackRoomKeepOneTickTimer) {
    HomeStage stage;
    auto& home = stage.home();
    std::size_t onTitle = HomeStage::timers();
    stage.tap(*home.playBtn);
    stage.settle();
    std::size_t inRoom = HomeStage::timers();
    EXPECT_EQ(inRoom + 1, onTitle) << "only the scene's physics timer stops";
    for (int trip = 0; trip < 12; ++trip) {
        stage.tap(*home.packHomeBtn);
        stage.settle();
        EXPECT_EQ(HomeStage::timers(), onTitle) << "trip " << trip;
        stage.tap(*home.playBtn);
        stage.settle();
        EXPECT_EQ(HomeStage::timers(), inRoom) << "trip " << trip;
    }
}

TEST(HomeScreen, TheGameplayScreensWayBackOpensEachPageOfAFreshHomeScreen) {
    struct Case {
        const char* name;
        std::function<void(HomeScreenLink&, platform::View&)> go;
        GameState state;
        bool levelSelectShown;
        double packAlpha;
    };
    const std::vector<Case> cases = {
        {"home", [](HomeScreenLink& l, platform::View& v) { l.displayHome(v); }, GameState::Title,
         false, 0},
        {"level select", [](HomeScreenLink& l, platform::View& v) { l.displayLevelSelectView(v); },
         GameState::LevelSelect, true, 1},
        {"pack room", [](HomeScreenLink& l, platform::View& v) { l.scrollToCurrentPack(v); },
         GameState::PackRoom, false, 1},
    };
    for (const auto& c : cases) {
        HomeStage stage;
        stage.home().levelSelect(); // the first home screen, replaced below
        stage.root().subviews().back()->removeFromSuperview();
        navigationState().currentPack = 1;
        navigationState().gameState = c.state;
        c.go(HomeViewController::link(), stage.root());
        auto& home = stage.home();
        EXPECT_EQ(stage.screensOf<HomeViewController>(), 1) << c.name;
        EXPECT_EQ(navigationState().gameState, c.state) << c.name;
        EXPECT_EQ(!home.levelSelectView->isHidden(), c.levelSelectShown) << c.name;
        EXPECT_EQ(home.packView->alpha(), c.packAlpha) << c.name;
        EXPECT_EQ(home.titleSceneRunning(), c.state == GameState::Title) << c.name;
        stage.host.advance(0.5);
        if (c.state == GameState::PackRoom) {
            EXPECT_NEAR(home.packScroll->contentOffset().x, home.packRoom().pageWidth(), 1e-6);
        }
    }
}

TEST(HomeScreen, TwentyTripsThroughALevelLeaveOneScreenAndStableCounts) {
    HomeStage stage;
    // One trip: level 1 from level select, a moment of play, then home as the gameplay
    // screen's home button hands over.
    auto trip = [&] {
        auto& home = stage.home();
        navigationState().currentPack = 0;
        navigationState().gameState = GameState::LevelSelect;
        home.createLevelSelectView();
        home.levelBtnTapped(1);
        stage.host.advance(0.2);
        auto* screen = stage.screenOf<GamePlayViewController>();
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return std::weak_ptr<platform::View>();
        std::weak_ptr<platform::View> weak = screen->weak_from_this();
        screen->destroyGameScreen();
        EXPECT_TRUE(screen->subviews().empty()) << "the teardown leaves no views in the screen";
        EXPECT_EQ(screen->playView(), nullptr) << "and keeps none of them";
        EXPECT_EQ(screen->hudView(), nullptr);
        EXPECT_EQ(screen->physicsWorld(), nullptr);
        navigationState().gameState = GameState::Title;
        screen->homeViewController->displayHome(*screen->superview());
        screen->removeFromSuperview();
        stage.host.advance(0.2);
        return weak;
    };
    // Every trip checks the counts, so a leak of one view or timer a trip shows at once.
    expectStableTrips(stage, trip, 20);
}

// The same trips as a player makes them, every step a finger on a button: the title's Play,
// the first pack, level 1, then the pause menu's Home.
TEST(HomeScreen, TripsThroughTheButtonsLeaveOneScreenAndStableCounts) {
    HomeStage stage;
    auto trip = [&] {
        stage.tap(*stage.home().playBtn);
        stage.settle();
        stage.tap(*stage.home().packRoom().packButton(0));
        stage.settle();
        stage.tap(*stage.home().levelSelect().levelButton(1));
        stage.host.advance(3);
        auto* screen = stage.screenOf<GamePlayViewController>();
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return std::weak_ptr<platform::View>();
        std::weak_ptr<platform::View> weak = screen->weak_from_this();
        stage.tap(*screen->pauseButton());
        stage.host.advance(0.3);
        stage.tap(*screen->pauseMenu().homeButton());
        stage.settle();
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        return weak;
    };
    expectStableTrips(stage, trip, 5);
}

TEST(HomeScreen, DestroyViewTakesEveryViewAndTimerAway) {
    HomeStage stage;
    auto& home = stage.home();
    stage.tap(*home.playBtn);
    stage.settle();
    home.packBtnTapped(0);
    std::size_t before = HomeStage::timers();
    home.destroyView();
    EXPECT_TRUE(home.subviews().empty());
    EXPECT_EQ(home.playBtn, nullptr);
    EXPECT_EQ(home.packScroll, nullptr);
    EXPECT_EQ(home.levelScroll, nullptr);
    EXPECT_FALSE(home.titleSceneRunning());
    // The title's tick and the timer that would load the next level's screen.
    EXPECT_EQ(HomeStage::timers() + 2, before) << "the tick timer and the spare screen's stopped";
    EXPECT_EQ(home.spareLevelScreen(), nullptr);
}

TEST(HomeScreen, AHomeInterfaceThatCannotBeLoadedShowsTheErrorInsteadOfLoading) {
    platform::Log::Capture log;
    HomeStage stage(platform::Screen::tablet(), false, [](testsupport::TestHost& host) {
        // The bundle as it stands, with a home interface that is not JSON.
        namespace fs = std::filesystem;
        fs::path bundle = host.home() / "bundle";
        fs::create_directories(bundle / "interface");
        for (const auto& entry : fs::directory_iterator(platform::Paths::bundle()))
            if (entry.path().filename() != "interface")
                fs::create_symlink(fs::canonical(entry.path()), bundle / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(platform::Paths::bundle() / "interface"))
            fs::copy_file(entry.path(), bundle / "interface" / entry.path().filename());
        std::ofstream(bundle / "interface" / "HomeViewController_ipad.json", std::ios::trunc)
            << "{ not json";
        platform::Paths::setBundle(bundle);
    });
    EXPECT_EQ(stage.screensOf<HomeViewController>(), 0);
    auto& fade = sharedServices().fadeView;
    EXPECT_TRUE(!fade || !fade->superview() || fade->isHidden()) << "the loading screen is gone";
    bool shown = false;
    std::function<void(const platform::View&)> find = [&](const platform::View& view) {
        if (auto* label = dynamic_cast<const platform::Label*>(&view))
            shown = shown || label->text.find("The home screen cannot be shown") == 0;
        for (const auto& child : view.subviews())
            find(*child);
    };
    find(stage.root());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(log.contains("The home screen cannot be shown"));
}
