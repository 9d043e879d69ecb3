// The achievements of the level-complete view on the real gameplay screen, on the manual
// clock: the reveal of those completed in the level before the next level, the list of all
// achievements and the Game Center sheet, none of which changes the game state.
#include "NavigationStage.h"
#include "support/ShownViews.h"

#include "app/AchievementManager.h"
#include "gameplay/LevelCompleteAchievements.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/ui/ScrollView.h"

namespace {

/// A level on the real screen in which `completeTwo` completes two achievements through
/// the game's own rules before the win: five slides in a row (Slider), and the win itself
/// as the third in a row (Hattrick, after two earlier wins).
struct AchievementsStage : NavigationStage {
    AchievementsStage(int level, const platform::Screen& s, bool completeTwo)
        : NavigationStage(level, s) {
        // These calls have to come before land(): the two replay wins only count towards three in
        // a row if the landing follows them as the third.
        if (completeTwo) {
            auto& manager = *sharedServices().achievementManager;
            manager.checkReplayAchievementWithLevelID(50);
            manager.checkReplayAchievementWithLevelID(51);
            for (int slide = 0; slide < 5; ++slide)
                manager.checkSliderAchievement();
        }
        land();
        host.advance(0.5);
    }
    GamePlayViewController::CompleteButtons buttons() const { return screen->completeButtons(); }
    LevelCompleteAchievements& shown() { return screen->completeAchievements(); }
    /// The tiles of the reveal by their tag, in row order.
    std::vector<int> tileTags() {
        std::vector<int> tags;
        // Without a reveal list the result is empty, so a caller that indexes it relies on the
        // reveal still being up.
        if (auto* list = shown().revealList())
            for (const auto& tile : list->subviews())
                tags.push_back(tile->tag);
        return tags;
    }
    // Counts matches at any depth below the view, but not the view itself: each child adds one if
    // its own tag fits, plus whatever its subtree holds.
    int tilesTagged(const platform::View& view, int tag) {
        int n = 0;
        for (const auto& child : view.subviews())
            n += (child->tag == tag) + tilesTagged(*child, tag);
        return n;
    }
    platform::GameCenterSheet* presented() {
        // The result is null both when nothing is presented and when the presented controller is
        // not a Game Center sheet.
        return dynamic_cast<platform::GameCenterSheet*>(
            AppDelegate::shared().viewController->presentedViewController());
    }
};

class RevealLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RevealLayouts, CompletedAchievementsFlyOffOneAfterAnotherBeforeTheNextLevel) {
    AchievementsStage stage(1, GetParam().screen, true);
    const auto& completed = sharedServices().completedAchievements;
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].ID, 0);
    EXPECT_EQ(completed[1].ID, 1);
    bool pad = stage.screen->deviceLayout() == DeviceLayout::Tablet;
    // Height of one row in points. It gives both the content height and the distance the list
    // scrolls for each tile that has flown.
    double pitch = pad ? 120 : 72;

    stage.tapButton(stage.buttons().next);
    ASSERT_TRUE(stage.shown().isRevealShown());
    EXPECT_EQ(stage.shown().effectsView()->superview(), stage.screen.get());
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    EXPECT_EQ(navigationState().currentLevel, 1) << "the next level waits for the reveal";
    std::vector<int> tags = stage.tileTags();
    ASSERT_GE(tags.size(), 3u) << "the two completed, then those offered for level 2";
    EXPECT_EQ(tags[0], 103) << "the first completed tile flies";
    EXPECT_EQ(tags[1], 101) << "the second waits";
    for (std::size_t i = 2; i < tags.size(); ++i)
        EXPECT_EQ(tags[i], 102) << "row " << i << " is offered, not completed";
    auto* list = stage.shown().revealList();
    EXPECT_EQ(list->contentSize().height, pitch * static_cast<double>(tags.size()));
    // The finger cannot scroll this list; its offset changes only as the reveal moves on by
    // itself.
    EXPECT_FALSE(list->scrollEnabled);
    // Its Next lies beside the rows, not on them.
    auto next = onscreen::shownRect(*stage.shown().buttons().revealNext);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->intersects(*onscreen::shownRect(*list)));
    EXPECT_TRUE(onscreen::titleFits(*stage.shown().buttons().revealNext));

    // A second of pause, then a second of flight: up, smaller and fading.
    platform::View& first = *list->subviews()[0];
    platform::Point start = first.center();
    // Times add up from the tap: 0.9 s is still inside the pause, so the tile is fully opaque.
    // Another 0.6 s makes 1.5 s, halfway through the flight that runs from 1 s to 2 s.
    stage.host.advance(0.9);
    EXPECT_NEAR(first.layer()->presentation().opacity, 1, 1e-9);
    stage.host.advance(0.6);
    // The presentation holds the values as animated at this moment, which is where a flight in
    // progress can be seen.
    auto midway = first.layer()->presentation();
    EXPECT_LT(midway.opacity, 1);
    EXPECT_LT(midway.position.y, start.y);
    EXPECT_GT(midway.position.x, start.x);
    EXPECT_EQ(stage.shown().scrolledRows(), 0);

    // The flight ends, the list scrolls one row and the second tile flies.
    stage.host.advance(0.9);
    // At 2.4 s the flight has been over for 0.4 s, time enough for the one-row scroll to finish.
    // The second tile's tag has changed from 101, waiting, to 103, flying.
    EXPECT_EQ(stage.shown().scrolledRows(), 1);
    EXPECT_NEAR(list->contentOffset().y, pitch, 1e-6);
    EXPECT_EQ(stage.tileTags()[1], 103);
    EXPECT_NEAR(first.layer()->presentation().opacity, 0, 1e-9) << "the first stays gone";

    // A further 2.4 s covers the second tile's pause, flight and scroll in the same way, after
    // which no waiting tile is left.
    stage.host.advance(2.4);
    EXPECT_EQ(stage.shown().scrolledRows(), 2);
    EXPECT_NEAR(list->contentOffset().y, 2 * pitch, 1e-6);
    EXPECT_EQ(stage.tilesTagged(*list, 101), 0);

    // It rests with the offered achievements at the top until its own Next.
    stage.host.advance(5);
    EXPECT_EQ(stage.shown().scrolledRows(), 2);
    EXPECT_TRUE(stage.shown().isRevealShown());
    EXPECT_EQ(navigationState().currentLevel, 1);
    stage.tapButton(stage.shown().buttons().revealNext);
    EXPECT_FALSE(stage.shown().isRevealShown());
    EXPECT_EQ(stage.shown().revealList(), nullptr);
    // Tag 100 is the one a list carries, so none may remain under the effects view once the reveal
    // has closed.
    EXPECT_EQ(stage.tilesTagged(*stage.shown().effectsView(), 100), 0);
    EXPECT_EQ(navigationState().currentLevel, 2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_TRUE(navigationState().zoomInProgress);
    EXPECT_TRUE(stage.screen->resultsView().view()->isHidden());
    // Some ticks into level 2 the state must still be Playing, so nothing left over from the
    // finished level may change it.
    stage.ticks(30);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

// The counterpart of the test above: with an empty list of completed achievements, the same tap
// starts level 2 at once, without building a reveal.
TEST_P(RevealLayouts, WithNothingCompletedNextGoesStraightOn) {
    AchievementsStage stage(1, GetParam().screen, false);
    ASSERT_TRUE(sharedServices().completedAchievements.empty());
    stage.tapButton(stage.buttons().next);
    EXPECT_FALSE(stage.shown().isRevealShown());
    EXPECT_EQ(stage.shown().revealList(), nullptr);
    EXPECT_EQ(navigationState().currentLevel, 2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

TEST_P(RevealLayouts, TheListShowsEveryAchievementAndLeavesTheStateAlone) {
    AchievementsStage stage(1, GetParam().screen, true);
    bool pad = stage.screen->deviceLayout() == DeviceLayout::Tablet;
    // The second round shows that closing really removes the tiles: if the first 40 stayed behind,
    // the count would come to 80.
    for (int round = 0; round < 2; ++round) {
        stage.tapButton(stage.shown().buttons().list);
        ASSERT_TRUE(stage.shown().isListShown()) << "round " << round;
        auto* list = stage.shown().achievementList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->tag, 100);
        // 40 rows of 120 points make 4800 on tablets, and 40 rows of 72 make 2880 on phones.
        EXPECT_EQ(list->contentSize().height, pad ? 4800 : 2880);
        EXPECT_EQ(stage.tilesTagged(*stage.shown().listView(), 101), 40);
        EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
        // The list's own buttons lie beside its rows, never over them.
        auto rows = onscreen::shownRect(*list);
        ASSERT_TRUE(rows);
        for (platform::Button* button :
             {stage.shown().buttons().listBack, stage.shown().buttons().listGameCenter}) {
            auto rect = onscreen::shownRect(*button);
            // An empty result means that the button is not visible at all, so it has to be ruled
            // out before the rectangle is used.
            ASSERT_TRUE(rect) << onscreen::describe(*button);
            EXPECT_FALSE(rect->intersects(*rows)) << onscreen::describe(*button);
            EXPECT_TRUE(stage.host.window().bounds().contains(*rect))
                << onscreen::describe(*button);
            EXPECT_TRUE(onscreen::titleFits(*button)) << onscreen::describe(*button);
        }
        stage.tapButton(stage.shown().buttons().listBack);
        EXPECT_FALSE(stage.shown().isListShown());
        EXPECT_EQ(stage.tilesTagged(*stage.shown().listView(), 101), 0) << "round " << round;
        EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    }
    // The view goes on as before: the reveal, since two were completed.
    stage.tapButton(stage.buttons().next);
    EXPECT_TRUE(stage.shown().isRevealShown());
}

TEST_P(RevealLayouts, TheSheetFromTheListKeepsTheListAndTheStateWhenItCloses) {
    AchievementsStage stage(1, GetParam().screen, false);
    stage.tapButton(stage.shown().buttons().list);
    stage.tapButton(stage.shown().buttons().listGameCenter);
    // The clock is advanced after opening and again after closing, so that the sheet's transition
    // is over before the presented controller is examined.
    stage.host.advance(0.5);
    auto* sheet = stage.presented();
    // The cast narrows the check: any Game Center sheet would pass presented(), but this button
    // must bring up the achievement sheet.
    ASSERT_NE(dynamic_cast<platform::AchievementSheet*>(sheet), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    stage.tapButton(sheet->doneButton());
    stage.host.advance(0.5);
    EXPECT_EQ(stage.presented(), nullptr);
    EXPECT_EQ(stage.shown().sheetShown(), nullptr);
    // Closing the sheet goes back one step only, to the list; it takes the list's own Back to
    // return to the level-complete view.
    EXPECT_TRUE(stage.shown().isListShown());
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    stage.tapButton(stage.shown().buttons().listBack);
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RevealLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelCompleteSheet, ASheetThatCannotShowChangesNothing) {
    struct Case {
        const char* name;
        // Puts the obstacle in place on a stage that has already landed, before the sheet is asked
        // for.
        std::function<void(AchievementsStage&)> block;
    };
    const std::vector<Case> cases = {
        {"cannot be made",
         [](AchievementsStage& stage) {
             // Replaces the factory the view gets its sheet from with one that returns a null
             // pointer.
             stage.shown().makeAchievementSheet = [] {
                 return std::shared_ptr<platform::AchievementSheet>();
             };
         }},
        {"another sheet is up",
         [](AchievementsStage&) {
             // Presented without animation, so this sheet is already up when the view tries to
             // show its own.
             AppDelegate::shared().viewController->presentViewController(
                 platform::AchievementSheet::make(), false);
         }},
    };
    for (const auto& c : cases) {
        AchievementsStage stage(1, platform::Screen::tablet(), false);
        c.block(stage);
        // Remembered so that one comparison serves both cases: no sheet may appear where there was
        // none, and the one already up must not be replaced.
        platform::ViewController* before =
            AppDelegate::shared().viewController->presentedViewController();
        // The handler is called directly, so the button need not be reachable beneath the other
        // sheet.
        stage.screen->lcachievementGCBtnTapped();
        EXPECT_FALSE(stage.shown().sheetShown()) << c.name;
        EXPECT_EQ(AppDelegate::shared().viewController->presentedViewController(), before)
            << c.name;
        EXPECT_EQ(navigationState().gameState, GameState::LevelWon) << c.name;
    }
}

TEST(LevelCompleteReveal, NeverShowsInTheRewardPack) {
    // A reward level whose countdown runs out, with an achievement completed during it.
    NavigationStage stage(97);
    // The cap of 600 ticks keeps a zoom that does not end from hanging the test.
    for (int i = 0; i < 600 && navigationState().zoomInProgress; ++i)
        stage.ticks(1);
    // Five slides in a row complete an achievement, so the reveal would have something to show if
    // it were allowed here.
    for (int slide = 0; slide < 5; ++slide)
        sharedServices().achievementManager->checkSliderAchievement();
    ASSERT_FALSE(sharedServices().completedAchievements.empty());
    // Advances second by second, at most 22, and stops as soon as the countdown has led to the
    // level-complete view.
    for (int i = 0; i < 22 && !stage.screen->progress().levelCompleteReached; ++i)
        stage.host.advance(1);
    ASSERT_TRUE(stage.screen->progress().levelCompleteReached);
    stage.host.advance(0.5);
    stage.tapButton(stage.screen->completeButtons().next);
    EXPECT_FALSE(stage.screen->completeAchievements().isRevealShown());
    // Next leads straight to level 98 in spite of the completed achievement, and the state stays
    // that of a reward level.
    EXPECT_EQ(navigationState().currentLevel, 98);
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
}

TEST(LevelCompleteReveal, LeavingForTheHomeScreenTakesTheRevealAway) {
    AchievementsStage stage(1, platform::Screen::tablet(), true);
    stage.tapButton(stage.buttons().next);
    ASSERT_TRUE(stage.shown().isRevealShown());
    // 1.5 s after the tap the first tile is in mid-flight, so the screen is torn down while an
    // animation is running. Left alone, the flight would end at 2 s and scroll the list; the 3 s
    // that follow would show it.
    stage.host.advance(1.5);
    stage.screen->destroyGameScreen();
    EXPECT_FALSE(stage.shown().isRevealShown());
    EXPECT_EQ(stage.shown().effectsView()->superview(), nullptr);
    EXPECT_EQ(stage.tilesTagged(*stage.shown().effectsView(), 100), 0);
    // The tile's animations were taken off with it; nothing scrolls or flies later.
    stage.host.advance(3);
    EXPECT_EQ(stage.shown().scrolledRows(), 0);
    EXPECT_EQ(stage.shown().revealList(), nullptr);
}

} // namespace
