// On from the level-complete view, through its buttons on the real gameplay screen: the
// replay, the next level here or on the home screen, and the way home.
#include "NavigationStage.h"

#include "platform/graphics/AffineTransform.h"

namespace {

// A level won on the real screen with the level-complete view slid into place.
struct Won : NavigationStage {
    explicit Won(int level = 1, const platform::Screen& s = platform::Screen::tablet())
        : NavigationStage(level, s) {
        land();
        // Half a second outlasts the 0.3 s entry animation, so the tests tap buttons that have
        // come to rest.
        host.advance(0.5);
    }
    GamePlayViewController::CompleteButtons buttons() const { return screen->completeButtons(); }
    // Tells of the view itself and nothing more. On phones the button bars hang from the screen,
    // not from this view, so hiding it leaves them standing; barsOnScreen() has to be asked as
    // well.
    bool viewShown() const { return !screen->resultsView().view()->isHidden(); }
    /// Phones: whether any of the view's button bars is still on the screen.
    bool barsOnScreen() const {
        // A bar counts while the screen is its direct parent, even if it is hidden; a null bar or
        // one taken off the screen does not.
        for (int bar = 0; bar < 3; ++bar)
            if (platform::View* view = screen->resultsView().buttonBar(bar);
                view && view->superview() == screen.get())
                return true;
        return false;
    }
};

class CompleteLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CompleteLayouts, ReplayStartsTheLevelAgainAtOnceWithoutTheZoom) {
    Won stage(1, GetParam().screen);
    ASSERT_TRUE(stage.viewShown());
    // Both counters are read before the tap and compared as differences: opening the level may
    // already have counted, and the replay count is shared state outside the stage.
    int starts = stage.screen->progress().levelStarts;
    int replays = promoPopupState().consecutiveReplays;
    stage.tapButton(stage.buttons().replay);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_EQ(navigationState().currentLevel, 1);
    EXPECT_EQ(stage.screen->progress().levelStarts, starts + 1);
    EXPECT_FALSE(navigationState().zoomInProgress);
    EXPECT_EQ(promoPopupState().consecutiveReplays, replays + 1);
    EXPECT_FALSE(stage.viewShown());
    EXPECT_FALSE(stage.barsOnScreen());
    EXPECT_FALSE(stage.backdropShown());
    EXPECT_EQ(stage.screen->resultsView().results().countUpPhase, 0) << "the count-up stopped";
    EXPECT_TRUE(stage.screen->playView()->transform().isIdentity()) << "the win zoom is undone";
    EXPECT_TRUE(stage.exits.calls.empty());
    // The level plays on: its jar falls again.
    stage.ticks(30);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

TEST_P(CompleteLayouts, NextPlaysTheNextLevelHereWithTheZoom) {
    Won stage(1, GetParam().screen);
    // The count starts above zero, or the reset to 0 checked below would prove nothing.
    promoPopupState().consecutiveReplays = 3;
    int starts = stage.screen->progress().levelStarts;
    stage.tapButton(stage.buttons().next);
    EXPECT_EQ(navigationState().currentLevel, 2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_TRUE(navigationState().zoomInProgress);
    EXPECT_EQ(promoPopupState().consecutiveReplays, 0);
    EXPECT_EQ(stage.screen->progress().levelStarts, starts + 1);
    EXPECT_FALSE(stage.viewShown());
    EXPECT_FALSE(stage.barsOnScreen());
    EXPECT_TRUE(stage.onScreen());
    EXPECT_TRUE(stage.exits.calls.empty());
    EXPECT_EQ(stage.screen->buildError(), "");
}

TEST_P(CompleteLayouts, HomeHandsOverToTheTitleWithThePullTabOnTheTabletOnly) {
    Won stage(1, GetParam().screen);
    bool tablet = stage.screen->deviceLayout() == DeviceLayout::Tablet;
    EXPECT_EQ(stage.exits.askedAhead, 1) << "the menus' pictures are asked for as it opens";
    stage.tapButton(stage.buttons().home);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_EQ(stage.exits.names(), std::vector<std::string>{"displayHome"});
    EXPECT_FALSE(stage.onScreen());
    EXPECT_FALSE(stage.backdropShown());
    EXPECT_EQ(stage.pullTabs.size(), tablet ? 1u : 0u);
    EXPECT_FALSE(stage.barsOnScreen());
}

TEST_P(CompleteLayouts, LevelSelectHandsOverToTheLevelSelectWithoutThePullTab) {
    Won stage(1, GetParam().screen);
    stage.tapButton(stage.buttons().levelSelect);
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
    EXPECT_EQ(stage.exits.names(), std::vector<std::string>{"displayLevelSelectView"});
    EXPECT_TRUE(stage.pullTabs.empty());
    EXPECT_FALSE(stage.onScreen());
    // The tick count is taken after the handover; a second of host time must then add nothing to
    // it, or the level would run on behind the menu.
    int ticks = stage.screen->progress().tickCount;
    stage.host.advance(1);
    EXPECT_EQ(stage.screen->progress().tickCount, ticks);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompleteLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NextLevel, AfterTheLastLevelOfAPackOpensThePackRoomAtTheNextPack) {
    // Packs count from 0 and pack 0 ends with level 24, so Next moves on to level 25 in pack 1 and
    // leaves the screen instead of starting the level here.
    Won stage(24);
    stage.tapButton(stage.buttons().next);
    EXPECT_EQ(navigationState().currentLevel, 25);
    EXPECT_EQ(navigationState().currentPack, 1);
    EXPECT_EQ(stage.exits.names(), std::vector<std::string>{"scrollToCurrentPack"});
    EXPECT_FALSE(stage.onScreen());
}

// A reward level played out: its countdown runs to the end.
struct RewardWon : NavigationStage {
    explicit RewardWon(int level) : NavigationStage(level) {
        for (int i = 0; i < 600 && navigationState().zoomInProgress; ++i)
            ticks(1);
        // Its countdown runs out (the shells it has may be fewer than six).
        for (int i = 0; i < 22 && !screen->progress().levelCompleteReached; ++i)
            host.advance(1);
        // EXPECT rather than ASSERT, because ASSERT returns from its function and cannot be used
        // in a constructor; after a failure here the test still runs on.
        EXPECT_TRUE(screen->progress().levelCompleteReached);
        host.advance(0.5);
    }
};

struct RewardNextCase {
    const char* name;
    int level;
    bool firstPacksFull;
    // Either "here", when the next level starts on this screen, or the name of the one exit call
    // expected.
    const char* outcome;
    int currentLevel, currentPack;
    GameState state;
};
class RewardNext : public ::testing::TestWithParam<RewardNextCase> {};

TEST_P(RewardNext, GoesOnHereOrToTheHomeScreenByTheGate) {
    const RewardNextCase& c = GetParam();
    RewardWon stage(c.level);
    // Stored after the reward level has ended, so the tap must judge the gate by what is saved at
    // that moment. Packs 0 to 2 get 6 half stars in each of their 24 levels: 3 * 24 * 6 = 432 half
    // stars.
    if (c.firstPacksFull) {
        std::map<int, int> all;
        for (int level = 1; level <= 24; ++level)
            all[level] = 6;
        for (int p = 0; p < 3; ++p)
            seedPack(p, all);
    }
    stage.tapButton(stage.screen->completeButtons().next);
    EXPECT_EQ(navigationState().currentLevel, c.currentLevel);
    EXPECT_EQ(navigationState().currentPack, c.currentPack);
    if (std::string(c.outcome) == "here") {
        EXPECT_EQ(navigationState().gameState, c.state);
        EXPECT_TRUE(stage.onScreen());
        EXPECT_TRUE(navigationState().zoomInProgress);
        EXPECT_TRUE(stage.screen->resultsView().view()->isHidden());
    } else {
        EXPECT_EQ(stage.exits.names(), std::vector<std::string>{c.outcome});
        // The state depends on the exit: the locked level 102 leads to LevelSelect, while after
        // level 116 the pack room is asked for with the state still LevelWon.
        EXPECT_EQ(navigationState().gameState, c.state);
        EXPECT_FALSE(stage.onScreen());
    }
}

// Level 101 stands in two rows that differ in firstPacksFull alone before the tap, so the gate
// decides between them. Level 116 ends pack 4, hence 117 in pack 5.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardNext,
    ::testing::Values(
        RewardNextCase{"OpenNextLevel", 97, false, "here", 98, 4, GameState::PlayingRewardLevel},
        RewardNextCase{"LockedNextLevel", 101, false, "displayLevelSelectView", 102, 4,
                       GameState::LevelSelect},
        RewardNextCase{"GateMet", 101, true, "here", 102, 4, GameState::PlayingRewardLevel},
        RewardNextCase{"LastRewardLevel", 116, false, "scrollToCurrentPack", 117, 5,
                       GameState::LevelWon}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayRewardLevel, StartsItAgainAsARewardLevel) {
    RewardWon stage(97);
    stage.tapButton(stage.screen->completeButtons().replay);
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
    EXPECT_EQ(navigationState().currentLevel, 97);
    EXPECT_EQ(stage.screen->rewardTimeLabel()->text, "20");
    // The first run ended by its countdown running out; nothing of that end may be left over to
    // finish the new run.
    EXPECT_FALSE(stage.screen->rewardCountdown().endPending());
}

} // namespace
