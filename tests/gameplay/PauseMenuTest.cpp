// The pause menu on the real gameplay screen, driven through its buttons: pausing and
// continuing, the way out to the home screen, skipping a level, the shop over the menu.
#include "NavigationStage.h"
#include "support/ShownViews.h"

#include "app/AchievementViewer.h"
#include "app/ProgressStore.h"
#include "gameplay/LevelHints.h"
#include "platform/graphics/Point.h"
#include "shared/ContactSignals.h"

namespace {

using platform::Rect;

// Each case below runs once per entry of kLayouts: the entry's screen builds the stage and its
// name becomes the suffix of the test's name.
class PauseLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PauseLayouts, PauseFreezesTheSceneAndContinueLetsTheWorldRunAfterTheSlide) {
    NavigationStage stage(1, GetParam().screen);
    DeviceLayout layout = stage.screen->deviceLayout();
    platform::Layer& scene = *stage.screen->playView()->layer();
    b2Body* jar = stage.jar();
    // Lifted by 3 so that standing still means something: a jar at rest would keep its position
    // whether or not the world ran.
    jar->SetTransform(jar->GetPosition() + b2Vec2(0, 3), 0); // in the air: it would fall
    // Box2D leaves a sleeping body out of its step and SetTransform does not wake one, so without
    // this the jar could hang in the air in a running world too.
    jar->SetAwake(true);

    stage.tapButton(stage.screen->pauseButton());
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    EXPECT_EQ(navigationState().stateBeforePause, GameState::Playing);
    EXPECT_TRUE(stage.backdropShown());
    EXPECT_EQ(scene.speed(), 0);
    platform::View* menu = stage.pause().view();
    EXPECT_FALSE(menu->isHidden());
    // The centre already reads as its end value here, before the 0.2 s of the slide have been let
    // through.
    EXPECT_EQ(menu->center(), PauseMenu::shownCentre(layout));
    stage.host.advance(0.2);
    // Taken once the menu is in, then compared exactly rather than within a tolerance: a single
    // world step in the 30 ticks would give the falling jar another position.
    b2Vec2 held = jar->GetPosition();
    stage.ticks(30);
    EXPECT_EQ(jar->GetPosition(), held) << "the world stands while paused";

    stage.tapButton(stage.pause().continueButton());
    // The backdrop goes and the layers run on at once; the world waits for the slide.
    EXPECT_FALSE(stage.backdropShown());
    EXPECT_EQ(scene.speed(), 1);
    EXPECT_EQ(menu->center(), PauseMenu::offScreenCentre(layout));
    // The slide out lasts 0.2 s and is cut in two here. After the first 0.1 s the state must still
    // be Paused and the jar exactly where it was; the second 0.1 s completes the slide, and then
    // the state turns to Playing and the menu is hidden.
    stage.host.advance(0.1);
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    EXPECT_EQ(jar->GetPosition(), held);
    stage.host.advance(0.1);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_TRUE(menu->isHidden());
    stage.ticks(5);
    // Height grows with y, as in the lift above, so a smaller y shows that the jar has begun to
    // fall again.
    EXPECT_LT(jar->GetPosition().y, held.y);
}

// Continuing leaves the state at Paused until the slide ends, so a pause tapped in between meets a
// game that still counts as paused. The tap must change nothing: a backdrop put up then would stay
// over the running game, as the end of the slide brings no second continue to take it down.
TEST_P(PauseLayouts, APauseWhileTheMenuSlidesOutIsIgnoredAndLeavesNoBackdrop) {
    NavigationStage stage(1, GetParam().screen);
    stage.openPause();
    stage.tapButton(stage.pause().continueButton());
    // Mid-slide the pause button is reachable again; it must not reopen the menu.
    stage.tapButton(stage.screen->pauseButton());
    EXPECT_FALSE(stage.backdropShown());
    // The ordinary 0.2 s are enough to be playing again, so the ignored tap has neither stopped
    // the slide nor started it over.
    stage.host.advance(0.2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_TRUE(stage.pause().view()->isHidden());
    EXPECT_FALSE(stage.backdropShown());
    // The game goes on and a later pause works as ever.
    stage.openPause();
    EXPECT_FALSE(stage.pause().view()->isHidden());
    EXPECT_TRUE(stage.backdropShown());
}

// Going home is checked in two parts: what is handed over (one displayHome call into the root
// view) and what is left behind (no view, no backdrop, no world, no running timer). The stage
// still holds the screen object after its view has gone, which is why its progress can be read at
// the end.
TEST_P(PauseLayouts, HomeTearsTheScreenDownAndHandsOverToTheTitle) {
    NavigationStage stage(1, GetParam().screen);
    bool tablet = stage.screen->deviceLayout() == DeviceLayout::Tablet;
    EXPECT_EQ(stage.exits.askedAhead, 0);
    stage.openPause();
    // The count goes from 0 to 1 with the opening of the menu, before a way out has been chosen,
    // so the request does not depend on which button follows.
    EXPECT_EQ(stage.exits.askedAhead, 1) << "the menus' pictures are asked for as it opens";
    stage.tapButton(stage.pause().homeButton());
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    // An ASSERT, because the next line reads calls[0], which does not exist if no exit was taken.
    ASSERT_EQ(stage.exits.names(), std::vector<std::string>{"displayHome"});
    EXPECT_EQ(stage.exits.calls[0].into, stage.root);
    EXPECT_FALSE(stage.onScreen());
    EXPECT_FALSE(stage.backdropShown());
    EXPECT_EQ(stage.screen->physicsWorld(), nullptr);
    // The title gets one pull tab on the tablet and none on the other layouts.
    EXPECT_EQ(stage.pullTabs.size(), tablet ? 1u : 0u);
    // Sampled after the teardown: a gameplay timer that survived it would raise the count during
    // the second that follows.
    int ticks = stage.screen->progress().tickCount;
    stage.host.advance(1);
    EXPECT_EQ(stage.screen->progress().tickCount, ticks) << "no gameplay timer is left";
}

TEST_P(PauseLayouts, LevelSelectHandsOverToTheLevelSelectWithoutThePullTab) {
    NavigationStage stage(1, GetParam().screen);
    stage.openPause();
    stage.tapButton(stage.pause().levelSelectButton());
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
    EXPECT_EQ(stage.exits.names(), std::vector<std::string>{"displayLevelSelectView"});
    EXPECT_FALSE(stage.onScreen());
    // Holds on the tablet too, where the way home does add a tab.
    EXPECT_TRUE(stage.pullTabs.empty());
}

// Level 2 starts with a hint over the scene and the bar of the achievements it offers.
TEST_P(PauseLayouts, TheMenuKeepsItsButtonsOnItsBoardClearOfTheBarAndHidesTheHint) {
    NavigationStage stage(2, GetParam().screen);
    const LevelHints& hints = stage.screen->levelHints();
    ASSERT_TRUE(hints.instLabel() && hints.arrow());
    // The hint has to be in sight before the pause, or a label that was hidden all along would
    // pass the check under the menu.
    ASSERT_FALSE(hints.instLabel()->isHidden());
    auto bar = stage.screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView) << "level 2 offers achievements";
    stage.host.advance(0.5); // the bar in place
    stage.openPause();
    stage.host.advance(0.2); // the menu in place

    platform::View* menu = stage.pause().view();
    // The board is expected as the menu's first subview. If another kind of view stands there the
    // cast gives null and the ASSERT stops the test before the board is measured.
    auto* board = dynamic_cast<platform::ImageView*>(menu->subviews().at(0).get());
    ASSERT_TRUE(board && board->image());
    Rect boardRect = *onscreen::shownRect(*board);
    // The buttons must keep off the board's border, taken as 6% of its shorter side: a board of
    // 400 by 300 would give a margin of 300 * 0.06 = 18.
    double frame = std::min(boardRect.width(), boardRect.height()) * 0.06;
    Rect inner = boardRect.insetBy(frame, frame);
    auto buttons = stage.pause().buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_TRUE(buttons[i]);
        Rect rect = *onscreen::shownRect(*buttons[i]);
        EXPECT_TRUE(inner.contains(rect)) << onscreen::describe(*buttons[i]) << " leaves the board";
        EXPECT_TRUE(onscreen::titleFits(*buttons[i])) << onscreen::describe(*buttons[i]);
        // Starting at i + 1 compares each pair once and keeps a button from being tested against
        // itself.
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(rect.intersects(*onscreen::shownRect(*buttons[j])))
                << onscreen::describe(*buttons[i]) << " and " << onscreen::describe(*buttons[j]);
    }
    auto barRect = onscreen::shownRect(*bar->bgView);
    // The bar must really be in sight here: without a rectangle there would be nothing to compare,
    // and the overlap check would have no meaning.
    ASSERT_TRUE(barRect);
    EXPECT_FALSE(barRect->intersects(boardRect)) << "the achievement bar runs over the menu";

    // The hint waits under the menu, whole, and comes back when the menu has gone.
    EXPECT_FALSE(onscreen::shownRect(*hints.instLabel()));
    // A missing rectangle is what counts as hidden here; the same call must give one again after
    // the menu has slid out.
    EXPECT_FALSE(onscreen::shownRect(*hints.arrow()));
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_TRUE(onscreen::shownRect(*hints.instLabel()));
    EXPECT_TRUE(onscreen::shownRect(*hints.arrow()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PauseLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu slides straight down into place: x stays the same and y only changes its sign. On the
// tablet it travels from -384 to 384, which is 768, and on both phone layouts from -160 to 160,
// which is 320.
TEST(PauseMenu, SlidesBetweenTheLayoutsCentres) {
    EXPECT_EQ(PauseMenu::offScreenCentre(DeviceLayout::Tablet), (platform::Point{512, -384}));
    EXPECT_EQ(PauseMenu::shownCentre(DeviceLayout::Tablet), (platform::Point{512, 384}));
    EXPECT_EQ(PauseMenu::offScreenCentre(DeviceLayout::Phone), (platform::Point{240, -160}));
    EXPECT_EQ(PauseMenu::shownCentre(DeviceLayout::Phone), (platform::Point{240, 160}));
    EXPECT_EQ(PauseMenu::offScreenCentre(DeviceLayout::TallPhone), (platform::Point{284, -160}));
    EXPECT_EQ(PauseMenu::shownCentre(DeviceLayout::TallPhone), (platform::Point{284, 160}));
}

TEST(PauseMenu, ARewardLevelPausedAndContinuedPlaysOnAsARewardLevel) {
    NavigationStage stage(97);
    stage.openPause();
    // Level 97 is the first of pack 4, since 4 * 24 = 96 levels come before it. The state kept at
    // the pause is what continuing brings back; a fixed return to Playing would turn the reward
    // level into an ordinary one.
    EXPECT_EQ(navigationState().stateBeforePause, GameState::PlayingRewardLevel);
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

// ---------------------------------------------------------------------------------------
// Skip

struct SkipCase {
    // Used as the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Counted through all packs, 24 levels to a pack, with packs numbered from 0: level 24 ends
    // pack 0 and level 97 opens pack 4.
    int level;
    /// Half stars stored for the skipped level before (−1 never completed).
    int storedBefore;
    /// Packs 0 to 2 full (72 stars each) before the skip.
    bool firstPacksFull;
    /// "here" (the next level on this screen) or the exit taken.
    const char* outcome;
    // Expected after the skip, also when the screen is left: skipping 24 moves on to level 25 in
    // pack 1 although that level is not started here.
    int currentLevel, currentPack;
    GameState state;
};

class Skip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skip, CountsTheLevelCompletedAndGoesToTheNextOne) {
    const SkipCase& c = GetParam();
    NavigationStage stage(c.level);
    // Read before the skip, which may move currentPack on. For level 24 it goes from 0 to 1, while
    // the result to check is in the file of pack 0.
    int pack = navigationState().currentPack;
    // The pack file numbers its levels from 1 within the pack: level 101 in pack 4 is 101 - 96 =
    // 5, stored as "level5".
    int levelInPack = c.level - 24 * pack;
    if (c.storedBefore >= 0)
        seedPack(pack, {{levelInPack, c.storedBefore}});
    if (c.firstPacksFull) {
        // Six half stars on 24 levels make 144 half stars, or 72 whole ones, a pack. Only packs 0
        // to 2 are filled, so the record of a skipped level in pack 4 is left alone.
        std::map<int, int> all;
        for (int level = 1; level <= 24; ++level)
            all[level] = 6;
        for (int p = 0; p < 3; ++p)
            seedPack(p, all);
    }
    int starts = stage.screen->progress().levelStarts;
    stage.openPause();
    stage.tapButton(stage.pause().skipButton());

    auto leaves = readIndependently(ProgressStore::packFilePath(pack));
    // A level never completed goes from -1 to 0, completed without stars, while a better result
    // stays: 5 remains 5.
    EXPECT_EQ(leaf(leaves, "level" + std::to_string(levelInPack)), std::max(0, c.storedBefore));
    EXPECT_EQ(navigationState().currentLevel, c.currentLevel);
    EXPECT_EQ(navigationState().currentPack, c.currentPack);
    EXPECT_EQ(navigationState().gameState, c.state);
    EXPECT_FALSE(stage.backdropShown());
    // Made a std::string so that the text is compared; == on two char pointers would compare
    // addresses.
    if (std::string(c.outcome) == "here") {
        EXPECT_TRUE(stage.exits.calls.empty());
        EXPECT_TRUE(stage.onScreen());
        // Exactly one more start than before the menu opened: the next level begins on this same
        // screen, and begins once.
        EXPECT_EQ(stage.screen->progress().levelStarts, starts + 1);
        EXPECT_TRUE(navigationState().zoomInProgress) << "the next level starts with the zoom";
        EXPECT_TRUE(stage.pause().view()->isHidden());
        EXPECT_EQ(stage.screen->playView()->layer()->speed(), 1);
    } else {
        EXPECT_EQ(stage.exits.names(), std::vector<std::string>{c.outcome});
        EXPECT_FALSE(stage.onScreen());
    }
}

// The two rows for level 101 differ only in the stars of the first packs: without them the skip
// ends at the level select, with them level 102 starts. Where the way out is scrollToCurrentPack
// the state stays at Paused, as the menu had set it. Level 116 is the last of pack 4, so 117
// already counts as pack 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Skip,
    ::testing::Values(
        SkipCase{"NeverCompleted", 3, -1, false, "here", 4, 0, GameState::Playing},
        SkipCase{"WonBeforeKeepsItsStars", 3, 5, false, "here", 4, 0, GameState::Playing},
        SkipCase{"EndOfAPack", 24, -1, false, "scrollToCurrentPack", 25, 1, GameState::Paused},
        SkipCase{"RewardLevelLocked", 101, -1, false, "displayLevelSelectView", 102, 4,
                 GameState::LevelSelect},
        SkipCase{"RewardLevelOpen", 101, -1, true, "here", 102, 4, GameState::PlayingRewardLevel},
        SkipCase{"LastRewardLevel", 116, -1, false, "scrollToCurrentPack", 117, 5,
                 GameState::Paused}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The shop over the menu, and the power-ups it sells

void seedStock(int holyWater, int shield, int parachute) {
    // Each stock is a record of its own with a Count inside. The one called parachute belongs to
    // the wings button.
    seedProgress({{"holywater", platform::Value::Dictionary{{"Count", holyWater}}},
                  {"shield", platform::Value::Dictionary{{"Count", shield}}},
                  {"parachute", platform::Value::Dictionary{{"Count", parachute}}}});
}

TEST_P(PauseLayouts, TheShopOpensOverTheMenuAndItsCloseKeepsThePowerUpsInUse) {
    NavigationStage stage(1, GetParam().screen);
    seedStock(2, 0, 0);
    // The stock was written after the stage had been built, so the buttons are set up again to go
    // by it.
    stage.screen->initializePowerUps();
    PowerUps& powerUps = stage.screen->powerUps();
    stage.tapButton(powerUps.holyWaterButton());
    ASSERT_EQ(powerUpFlags().holyWaterActive, 1);
    stage.openPause();
    stage.tapButton(stage.pause().shopButton());
    ASSERT_EQ(stage.exits.names(), std::vector<std::string>{"loadStoreView"});
    const char* files[] = {"storeViewController_ipad", "storeViewController",
                           "storeViewController5"};
    // The layout's enum value is the index, so the names above must stand in the order of
    // DeviceLayout.
    EXPECT_EQ(stage.exits.calls[0].file, files[static_cast<int>(stage.screen->deviceLayout())]);
    EXPECT_EQ(stage.exits.calls[0].previous, GameState::Paused);
    EXPECT_EQ(navigationState().gameState, GameState::ShopOpen);
    EXPECT_EQ(stage.exits.calls[0].into, stage.screen.get());
    // The shop's board stands alone: the menu's wider board would frame it on both sides,
    // and the level-start bar, in the window above the screen, would lie over its Back.
    EXPECT_TRUE(stage.pause().view()->isHidden());
    auto bar = stage.screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView) << "level 1's bar still stands";
    EXPECT_TRUE(bar->bgView->isHidden());

    // Of the 2 holy waters one was spent by the tap, which leaves the 1 written here. Its button
    // must stay hidden after the close all the same, because that power-up is in use, while the
    // shield with its new stock appears.
    seedStock(1, 3, 0); // bought a shield in the shop
    stage.exits.closeShop();
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    EXPECT_EQ(powerUpFlags().holyWaterActive, 1) << "a power-up paid for goes on acting";
    EXPECT_TRUE(powerUps.holyWaterButton()->isHidden());
    EXPECT_FALSE(powerUps.shieldButton()->isHidden());
    EXPECT_TRUE(powerUps.wingsButton()->isHidden());
    EXPECT_FALSE(stage.pause().view()->isHidden()) << "the menu is still open";
    EXPECT_FALSE(bar->bgView->isHidden());
    for (platform::Button* button : stage.pause().buttons())
        EXPECT_TRUE(button && !button->isHidden() && button->isEnabled());
    // A second close of some other shop changes nothing here any more.
    powerUps.shieldButton()->setHidden(true);
    // The shield button, hidden by hand just before, serves as a marker: with 3 shields in stock,
    // a screen that still answered StoreClose would set up its buttons again and show it.
    platform::NotificationCenter::defaultCenter().post("StoreClose");
    EXPECT_TRUE(powerUps.shieldButton()->isHidden());
}

TEST(PauseMenu, WithoutAShopTheShopButtonLeavesTheMenuAsItIs) {
    NavigationStage stage(1);
    // Emptied before the menu opens, so the tap finds no shop to call. The state must stay at
    // Paused, and the menu must still be able to continue the game.
    stage.screen->exits.loadStoreView = nullptr;
    stage.openPause();
    stage.tapButton(stage.pause().shopButton());
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

// ---------------------------------------------------------------------------------------
// Leaving while a machine is halfway

// Level 55 past its gun's first shot, the bullet set down inside a block and the world
// stepped once by hand: a hit is recorded that no gun check has seen yet.
struct HitWaiting : NavigationStage {
    HitWaiting() : NavigationStage(55) {
        // Waits for the first bullet of the first gun, for at most 400 ticks, so a gun that does
        // not fire ends in a failed check and not in an endless loop.
        for (int i = 0; i < 400 && !levelState().gunBullets[0][0]; ++i)
            ticks(1);
        b2Body* bullet = levelState().gunBullets[0][0];
        EXPECT_TRUE(bullet);
        b2Vec2 jar = jarScene().jarBody->GetPosition();
        // The search below keeps the block farthest from the jar, so the bullet set into it hits
        // that block well away from the jar.
        b2Body* block = nullptr;
        for (b2Body* body : screen->elementBodies())
            if (Box2DAdapter::kindOf(body) == ElementKind::Block &&
                (!block ||
                 (body->GetPosition() - jar).Length() > (block->GetPosition() - jar).Length()))
                block = body;
        EXPECT_TRUE(block);
        bullet->SetTransform(block->GetPosition(), bullet->GetAngle());
        // Stepping the world directly runs Box2D's contact callbacks without a tick of the screen.
        // The hit is therefore noted, but the gun check that would use it up has not run.
        screen->physicsWorld()->Step(1.0f / 180, 8, 100);
        EXPECT_EQ(contactSignals().bulletHitFlag, 1);
    }
    // The body pointers are checked along with the flags, since a pointer left over would refer to
    // a body of the level that was left.
    static void expectNoHitWaiting() {
        const auto& signals = contactSignals();
        EXPECT_EQ(signals.bulletHitFlag, 0);
        EXPECT_EQ(signals.bulletHitBody, nullptr);
        EXPECT_EQ(signals.bulletHitIceFlag, 0);
        EXPECT_EQ(signals.bulletHitIceBody, nullptr);
    }
};

TEST(LeavingMidHit, TheRetryButtonLeavesNoHitForTheNewLevel) {
    HitWaiting stage;
    stage.tapButton(stage.screen->retryButton());
    HitWaiting::expectNoHitWaiting();
    stage.ticks(30); // the new level's gun checks find nothing of the old bullet
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

TEST(LeavingMidHit, ThePauseMenusHomeLeavesNoHitBehind) {
    HitWaiting stage;
    stage.openPause();
    stage.tapButton(stage.pause().homeButton());
    HitWaiting::expectNoHitWaiting();
    EXPECT_EQ(stage.screen->physicsWorld(), nullptr);
    // Gives anything still scheduled half a second to run now that there is no world.
    stage.host.advance(0.5);
}

// The reward level's end, 0.3 s after all six shells, belongs to the level that scheduled it.
struct RewardEndPending : NavigationStage {
    RewardEndPending() : NavigationStage(97) {
        // The shells are knocked only after the zoom has ended and 30 more ticks have passed. Both
        // loops are bounded, so a level that gets stuck shows up in the check at the end.
        for (int i = 0; i < 600 && navigationState().zoomInProgress; ++i)
            ticks(1);
        ticks(30);
        knockShells(*screen, 6, [this] { ticks(1); });
        for (int i = 0; i < 60 && !screen->rewardCountdown().endPending(); ++i)
            ticks(1);
        EXPECT_TRUE(screen->rewardCountdown().endPending());
    }
};

TEST(RewardEndTimer, FallingUnderThePauseMenuEndsTheLevelOnceItContinues) {
    RewardEndPending stage;
    stage.openPause();
    // Longer than the 0.3 s of the delay, so the end falls due while the menu is open. It is held
    // back, and the 0.2 s of the slide out are then enough to reach LevelWon: the delay does not
    // start over.
    stage.host.advance(0.5);
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_TRUE(stage.screen->progress().levelCompleteReached);
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    EXPECT_FALSE(stage.screen->rewardCountdown().endPending());
}

TEST(RewardEndTimer, IsCancelledByTheRetryButton) {
    RewardEndPending stage;
    stage.tapButton(stage.screen->retryButton());
    EXPECT_FALSE(stage.screen->rewardCountdown().endPending());
    // Well past the 0.3 s: an end that had survived the retry would complete the newly started
    // level in this time.
    stage.host.advance(1);
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

// The end falls while the menu is open: it waits for play, which never comes.
TEST(RewardEndTimer, FallingUnderThePauseMenuWaitsAndIsCancelledByHome) {
    RewardEndPending stage;
    stage.openPause();
    stage.host.advance(0.5);
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    // Still pending although its time has passed: under the menu the end is kept and not dropped,
    // so going home has to cancel it.
    EXPECT_TRUE(stage.screen->rewardCountdown().endPending());
    stage.tapButton(stage.pause().homeButton());
    EXPECT_FALSE(stage.screen->rewardCountdown().endPending());
    stage.host.advance(1);
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

TEST(RewardEndTimer, FallingUnderThePauseMenuIsCancelledBySkip) {
    RewardEndPending stage;
    stage.openPause();
    stage.host.advance(0.5);
    stage.tapButton(stage.pause().skipButton());
    // The skip goes on to level 98 on the same screen, where an end left over from 97 would finish
    // a level whose shells have not been touched.
    EXPECT_EQ(navigationState().currentLevel, 98);
    EXPECT_FALSE(stage.screen->rewardCountdown().endPending());
    stage.host.advance(1);
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

} // namespace
