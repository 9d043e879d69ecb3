// The level-complete view on the real gameplay screen: what it shows after a win in each
// layout, its stars and its count-up; and the scoring rules it applies.
#include "ResultsStage.h"

#include "platform/animation/Layer.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SharedServices.h"

#include <cmath>

namespace {

// ---------------------------------------------------------------------------------------
// The rules

struct TimeCase {
    int seconds;
    int timeScore;
};
class TimeScores : public ::testing::TestWithParam<TimeCase> {};
// The score is 8000 - 100 * seconds, held at 0: 12 s give 6800, 79 s the last 100, 80 s exactly 0,
// and 300 s, which would come to -22000, still 0.
TEST_P(TimeScores, AreEightThousandLessOneHundredASecondNotBelowZero) {
    EXPECT_EQ(LevelCompleteView::timeScoreFor(GetParam().seconds), GetParam().timeScore);
}
INSTANTIATE_TEST_SUITE_P(Table, TimeScores,
                         ::testing::Values(TimeCase{0, 8000}, TimeCase{12, 6800}, TimeCase{79, 100},
                                           TimeCase{80, 0}, TimeCase{300, 0}));

struct TotalCase {
    int time, bonus, spill, total;
};
class TotalScores : public ::testing::TestWithParam<TotalCase> {};
// The spill penalty is passed as a positive number and subtracted: 6800 + 0 - 1046 = 5754. 0 + 200
// - 986 would be -786 and becomes 0, while 100 + 100 - 200 lands on 0 by itself.
TEST_P(TotalScores, AddTheBonusTakeThePenaltiesAndStopAtZero) {
    const auto& c = GetParam();
    EXPECT_EQ(LevelCompleteView::totalScoreFor(c.time, c.bonus, c.spill), c.total);
}
INSTANTIATE_TEST_SUITE_P(Table, TotalScores,
                         ::testing::Values(TotalCase{6800, 300, 0, 7100},
                                           TotalCase{6800, 0, 1046, 5754},
                                           TotalCase{0, 200, 986, 0}, TotalCase{100, 100, 200, 0}));

struct ShellCase {
    int perStar, halfStars, shells;
};
class ShellsEarned : public ::testing::TestWithParam<ShellCase> {};
// The half is dropped last, after multiplying: 25 * 5 / 2 = 62.5 gives 62. Halving the stars first
// in whole numbers would lose the half star and give 25 * 2 = 50.
TEST_P(ShellsEarned, AreTheLevelValueTimesTheStarsWithTheHalfDropped) {
    const auto& c = GetParam();
    EXPECT_EQ(LevelCompleteView::shellsFor(c.perStar, c.halfStars), c.shells);
}
INSTANTIATE_TEST_SUITE_P(Table, ShellsEarned,
                         ::testing::Values(ShellCase{25, 5, 62}, ShellCase{25, 6, 75},
                                           ShellCase{35, 1, 17}, ShellCase{40, 0, 0},
                                           ShellCase{30, 4, 60}));

struct PraiseCase {
    bool reward;
    int halfStars;
    // On a reward level this flag decides the result, with halfStars at 0 in all three rows: true
    // gives a praise, false gives Failed for draw 0 and draw 7 alike.
    bool allSix;
    // Picks the word for a full result: 0, 1 and 5 give three different ones, and a reward level's
    // 2 gives the same one as 5, as a remainder by three would.
    std::uint32_t draw;
    const char* stem;
};
class Praise : public ::testing::TestWithParam<PraiseCase> {};
TEST_P(Praise, FollowsTheResultAndTheDraw) {
    const auto& c = GetParam();
    EXPECT_STREQ(LevelCompleteView::praiseFor(c.reward, c.halfStars, c.allSix, c.draw), c.stem);
}
INSTANTIATE_TEST_SUITE_P(Table, Praise,
                         ::testing::Values(PraiseCase{false, 6, true, 0, "Amazing"},
                                           PraiseCase{false, 6, true, 1, "Excellent"},
                                           PraiseCase{false, 6, true, 5, "Awesome"},
                                           PraiseCase{false, 5, true, 0, "Well Done"},
                                           PraiseCase{false, 4, true, 3, "Good Work"},
                                           PraiseCase{false, 3, true, 0, "Level Completed"},
                                           PraiseCase{false, 0, true, 1, "Buckup"},
                                           PraiseCase{true, 0, true, 2, "Awesome"},
                                           PraiseCase{true, 0, false, 0, "Failed"},
                                           PraiseCase{true, 0, false, 7, "Failed"}));

// ---------------------------------------------------------------------------------------
// The view after a win, per layout

struct ViewCase {
    const char* name;
    platform::Screen screen;
    const char* suffix;
    platform::Point praiseCentre;
    std::array<double, 3> starX;
    double starY;
};

class ViewAfterAWin : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewAfterAWin, ShowsTheLevelItsShellsItsPraiseAndItsStars) {
    const auto& c = GetParam();
    WinStage level(1, c.screen);
    level.land();
    const LevelCompleteView& view = level.screen->resultsView();
    EXPECT_EQ(navigationState().gameState, GameState::LevelWon);
    ASSERT_TRUE(view.view());
    EXPECT_FALSE(view.view()->isHidden());
    EXPECT_EQ(view.levelLabel()->text, "Level   1 - 1");
    // Six half stars at 25 shells a star: 25 * 6 / 2 = 75.
    EXPECT_EQ(view.shellsLabel()->text, "X 75");
    EXPECT_FALSE(view.shellsLabel()->isHidden());
    EXPECT_TRUE(view.collectedLabel()->isHidden());

    std::string praise = view.results().praise;
    EXPECT_TRUE(praise == std::string("Amazing") + c.suffix ||
                praise == std::string("Excellent") + c.suffix ||
                praise == std::string("Awesome") + c.suffix)
        << praise;
    ASSERT_TRUE(view.praiseImage()->image());
    EXPECT_EQ(view.praiseImage()->image()->name(), praise);
    // An image can carry the requested name and still be missing, so the name check alone would
    // not show that the picture exists.
    EXPECT_FALSE(view.praiseImage()->image()->isMissing()) << praise << " is not in the bundle";
    EXPECT_NEAR(view.praiseImage()->center().x, c.praiseCentre.x, 1e-6);
    EXPECT_NEAR(view.praiseImage()->center().y, c.praiseCentre.y, 1e-6);

    level.host.advance(0.4); // the entry animation ends and the stars begin
    for (int i = 0; i < 3; ++i) {
        auto* star = view.starView(i);
        ASSERT_TRUE(star);
        EXPECT_FALSE(star->isHidden()) << "star " << i;
        EXPECT_NEAR(star->center().x, c.starX[static_cast<std::size_t>(i)], 1e-6);
        EXPECT_NEAR(star->center().y, c.starY, 1e-6);
    }
    EXPECT_EQ(view.results().starAnimations, 3);
    // Filled left to right every half second; once done each keeps its full star.
    level.host.advance(2.0);
    for (int i = 0; i < 3; ++i) {
        auto sublayers = view.starView(i)->layer()->sublayers();
        ASSERT_EQ(sublayers.size(), 1u) << "star " << i;
        auto* sheet = dynamic_cast<platform::SpriteSheetLayer*>(sublayers[0].get());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->sampleIndex(), 16u) << "star " << i;
    }
}

// The phones share one set of numbers: the view's content is placed alike on both, with the stars
// 65 apart against the tablet's 90.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ViewAfterAWin,
    ::testing::Values(
        ViewCase{"tablet", platform::Screen::tablet(), "@2x.png", {537, 120}, {444, 534, 624}, 50},
        ViewCase{"phone", platform::Screen::phone(), ".png", {240, 120}, {170, 235, 300}, 70},
        ViewCase{
            "tallphone", platform::Screen::tallPhone(), ".png", {240, 120}, {170, 235, 300}, 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelCompleteView, SlidesUpFromBelowTheTabletScreen) {
    WinStage level(1);
    level.land();
    platform::View* view = level.screen->resultsView().view();
    // A tick into the 0.3 s slide the view is still far below the screen.
    EXPECT_GT(view->layer()->presentation().position.y, 1000);
    level.host.advance(0.35);
    // Both are asked: the presentation is what is drawn and follows the animation, while center()
    // is the model value that stays once the slide is over.
    EXPECT_NEAR(view->layer()->presentation().position.y, 384, 1e-6);
    EXPECT_NEAR(view->center().y, 384, 1e-6);
}

TEST(LevelCompleteView, ShrinksIntoPlaceOnPhonesWithItsButtonBarsOnTheScreen) {
    WinStage level(1, platform::Screen::tallPhone());
    level.land();
    platform::View* view = level.screen->resultsView().view();
    EXPECT_GT(view->layer()->presentation().transform.m11, 1.8); // from twice its size
    level.host.advance(0.35);
    EXPECT_NEAR(view->layer()->presentation().transform.m11, 1.0, 1e-9);
    EXPECT_NEAR(view->transform().a, 1.0, 1e-9);
    // In the screen's coordinates, as the bars are its direct children: one at the bottom middle
    // and two at the sides, mirrored about x = 284 (31 + 537 = 2 * 284).
    const platform::Point centres[] = {{284, 304}, {31, 160}, {537, 160}};
    for (int i = 0; i < 3; ++i) {
        platform::View* bar = level.screen->resultsView().buttonBar(i);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->superview(), level.screen.get()) << "bar " << i;
        EXPECT_FALSE(bar->isHidden());
        EXPECT_NEAR(bar->center().x, centres[i].x, 1e-6) << "bar " << i;
        EXPECT_NEAR(bar->center().y, centres[i].y, 1e-6) << "bar " << i;
    }
}

TEST(LevelCompleteView, FourHalfStarsFillTwoStarsAndFiveAddAHalfStar) {
    {
        WinStage level(1);
        level.hold(120, 0.15f);
        level.land();
        level.host.advance(0.4);
        const auto& view = level.screen->resultsView();
        // starCount counts half stars: 4 fill two stars, so the third stays hidden and two fills
        // run. The shells are 25 * 4 / 2 = 50.
        EXPECT_EQ(view.results().starCount, 4);
        EXPECT_FALSE(view.starView(0)->isHidden());
        EXPECT_FALSE(view.starView(1)->isHidden());
        EXPECT_TRUE(view.starView(2)->isHidden());
        EXPECT_EQ(view.results().starAnimations, 2);
        EXPECT_EQ(view.shellsLabel()->text, "X 50");
    }
    {
        WinStage level(1);
        // SetTransform moves the body at once and leaves its velocity alone, so the jar is first
        // put at height 20 and hold() then gives it the downward speed of 16.
        level.jar()->SetTransform(b2Vec2(level.jar()->GetPosition().x, 20), 0);
        level.hold(1, 0, {0, -16}); // a fast fall spills one half star
        level.land();
        level.host.advance(0.4);
        const auto& view = level.screen->resultsView();
        // Five half stars need the third star for the odd half, so it shows and three fills run;
        // the shells are 25 * 5 / 2 = 62.5, cut to 62.
        EXPECT_EQ(view.results().starCount, 5);
        EXPECT_FALSE(view.starView(2)->isHidden());
        EXPECT_EQ(view.results().starAnimations, 3);
        EXPECT_EQ(view.shellsLabel()->text, "X 62");
    }
}

TEST(LevelCompleteView, TheTabletCountUpEndsWithTheBadgeWhenTheHalfStarsImproved) {
    WinStage level(1);
    // Stored before landing, because the win is compared with the earlier result: 3 half stars on
    // record against 6 now set highScoreFlag.
    seedPack(0, {{1, 3}});
    level.land();
    const auto& view = level.screen->resultsView();
    ASSERT_TRUE(view.results().highScoreFlag);
    level.host.advance(0.35);
    EXPECT_EQ(view.results().countUpPhase, 1);
    EXPECT_FALSE(view.highScoreBadge());
    // Time score, pause, bonus, 0.3 s, water, 0.3 s, final score: a few seconds at most.
    for (int i = 0; i < 600 && view.results().countUpPhase != 0; ++i)
        level.host.advance(0.01);
    EXPECT_EQ(view.results().countUpPhase, 0);
    EXPECT_GE(view.results().scoreCount, view.results().totalScore);
    ASSERT_TRUE(view.highScoreBadge());
    EXPECT_NEAR(view.highScoreBadge()->center().x, 790, 1e-6);
    EXPECT_NEAR(view.highScoreBadge()->center().y, 130, 1e-6);
    level.host.advance(0.6);
    EXPECT_NEAR(view.highScoreBadge()->transform().a, 0.4, 1e-9);
}

TEST(LevelCompleteView, NoBadgeWithoutAnImprovementAndNoCountUpOnPhones) {
    {
        // No earlier result is stored here, and such a first win earns no badge; 5 s are enough
        // for the count-up to be back at 0.
        WinStage level(1);
        level.land();
        level.host.advance(5.0);
        EXPECT_EQ(level.screen->resultsView().results().countUpPhase, 0);
        EXPECT_FALSE(level.screen->resultsView().highScoreBadge());
    }
    {
        WinStage level(1, platform::Screen::phone());
        seedPack(0, {{1, 3}});
        level.land();
        level.host.advance(0.35);
        // Phase 0 stands both for not begun and for finished. At 0.35 s the tablet's count-up is
        // in phase 1, so 0 at the same moment shows that the phone has none running.
        EXPECT_EQ(level.screen->resultsView().results().countUpPhase, 0);
        level.host.advance(5.0);
        // The improvement is noted on phones too, so the missing badge comes from the layout and
        // not from the result.
        EXPECT_TRUE(level.screen->resultsView().results().highScoreFlag);
        EXPECT_FALSE(level.screen->resultsView().highScoreBadge());
    }
}

TEST(LevelCompleteView, TheTeardownStopsTheCountUp) {
    WinStage level(1);
    seedPack(0, {{1, 3}}); // a badge would come at the end
    level.land();
    level.host.advance(0.4);
    const auto& results = level.screen->resultsView().results();
    // The teardown must meet a running count-up, or the checks below would hold without anything
    // having been stopped.
    ASSERT_NE(results.countUpPhase, 0);
    level.screen->destroyGameScreen();
    // Read after the teardown, so the comparison covers just the 3 s that follow, in which a
    // count-up still running would raise the number.
    int counted = results.scoreCount;
    level.host.advance(3.0);
    EXPECT_EQ(results.scoreCount, counted);
    EXPECT_FALSE(level.screen->resultsView().highScoreBadge());
}

} // namespace
