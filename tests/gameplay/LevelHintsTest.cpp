#include "GameplayStage.h"

#include "gameplay/LevelHints.h"
#include "gameplay/RewardLevel.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/Animation.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

std::shared_ptr<platform::View> playView(DeviceLayout layout) {
    return std::make_shared<platform::View>(layout == DeviceLayout::Tablet
                                                ? platform::Rect::make(0, 0, 1024, 768)
                                                : platform::Rect::make(0, 0, 480, 320));
}

int countDangerStrips(const platform::View& view) {
    int n = 0;
    for (const auto& child : view.subviews()) {
        auto* image = dynamic_cast<const platform::ImageView*>(child.get());
        if (image && image->animationImages.size() == 8)
            n += 1;
    }
    return n;
}

double rotationOf(const platform::View& view) {
    auto t = view.transform();
    return std::atan2(t.b, t.a);
}

} // namespace

struct HintLabelCase {
    int level;
    DeviceLayout layout;
    int offset;
    const char* text;
    platform::Rect frame;
};

class HintLabels : public ::testing::TestWithParam<HintLabelCase> {};

// The label keeps its top and is centred on the level's centre; phones draw it on whole
// points, and the tall phone moves it right by 44 except where the text is centred on 240.
TEST_P(HintLabels, StandWhereTheLevelPutsThem) {
    const auto& c = GetParam();
    auto view = playView(c.layout);
    LevelHints hints;
    hints.addInstructions(c.level, *view, c.layout, c.offset);
    ASSERT_NE(hints.instLabel(), nullptr);
    EXPECT_EQ(hints.instLabel()->text, c.text);
    EXPECT_EQ(hints.instLabel()->frame(), c.frame);
    EXPECT_EQ(hints.instLabel()->superview(), view.get());
    EXPECT_EQ(hints.instLabel()->numberOfLines, 2);
    EXPECT_DOUBLE_EQ(hints.instLabel()->font.size, c.layout == DeviceLayout::Tablet ? 30 : 15);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HintLabels,
    ::testing::Values(
        HintLabelCase{1, DeviceLayout::Tablet, 0, "Slide the Bar,Save the Jar!!",
                      platform::Rect::make(312, 350, 400, 80)},
        HintLabelCase{2, DeviceLayout::Phone, 0, "Save the Water, Save the Stars!!",
                      platform::Rect::make(65, 20, 150, 100)},
        HintLabelCase{2, DeviceLayout::Tablet, 0, "Save the Water,Save the Stars!!",
                      platform::Rect::make(212, 10, 600, 200)},
        // 240 − 112.5 snaps outwards to 127 … 353; between the pillars, below the buttons.
        HintLabelCase{10, DeviceLayout::Phone, 0, "Multi-touch helps !!",
                      platform::Rect::make(127, 120, 226, 100)},
        HintLabelCase{25, DeviceLayout::TallPhone, 44, "Watch out where you get teleported!!",
                      platform::Rect::make(91, 50, 226, 100)},
        // The whole sentence on the phones too, on one line below the buttons (97.5 … 382.5
        // snaps outwards to 97 … 383).
        HintLabelCase{28, DeviceLayout::Phone, 0, "Make sure you have space to teleport!!",
                      platform::Rect::make(97, -8, 286, 100)},
        HintLabelCase{28, DeviceLayout::TallPhone, 44, "Make sure you have space to teleport!!",
                      platform::Rect::make(141, -8, 286, 100)},
        HintLabelCase{34, DeviceLayout::Phone, 0, "Act fast or the missile wrecks!!",
                      platform::Rect::make(275, 50, 190, 100)},
        HintLabelCase{62, DeviceLayout::Phone, 0, "Double tap to break the rolling bottles!!",
                      platform::Rect::make(325, 0, 150, 200)},
        HintLabelCase{62, DeviceLayout::Tablet, 0, "Double tap to break the rolling bottles!!",
                      platform::Rect::make(212, -20, 600, 400)},
        HintLabelCase{73, DeviceLayout::TallPhone, 44, "Sticky Bars! Use or Throw",
                      platform::Rect::make(90, 30, 300, 100)},
        HintLabelCase{83, DeviceLayout::TallPhone, 44, "Connecting Bars! Dont get tangled",
                      platform::Rect::make(90, 30, 300, 100)},
        HintLabelCase{97, DeviceLayout::TallPhone, 44,
                      "You have 20 secs to collect all the Shells!!",
                      platform::Rect::make(59, 20, 150, 200)}));

struct HintArrowCase {
    int level;
    DeviceLayout layout;
    int offset;
    platform::Point first;
    double firstAngle;
    bool hasSecond;
    platform::Point second;
};

class HintArrows : public ::testing::TestWithParam<HintArrowCase> {};

TEST_P(HintArrows, PointAndPulseTowardsTheElement) {
    const auto& c = GetParam();
    auto view = playView(c.layout);
    LevelHints hints;
    hints.addInstructions(c.level, *view, c.layout, c.offset);
    ASSERT_NE(hints.arrow(), nullptr);
    // The frame was set before the turn: its centre is that of the unturned arrow.
    platform::Size size =
        c.layout == DeviceLayout::Tablet ? platform::Size{60, 40} : platform::Size{30, 20};
    EXPECT_EQ(hints.arrow()->center(),
              (platform::Point{c.first.x + size.width / 2, c.first.y + size.height / 2}));
    EXPECT_NEAR(rotationOf(*hints.arrow()), c.firstAngle, 1e-5);
    auto pulse = hints.arrow()->layer()->animationForKey("position");
    ASSERT_TRUE(pulse);
    EXPECT_DOUBLE_EQ(pulse->duration, 0.3);
    EXPECT_DOUBLE_EQ(pulse->repeatCount, 5);
    EXPECT_TRUE(pulse->autoreverses);
    EXPECT_EQ(hints.arrow1() != nullptr, c.hasSecond);
    if (c.hasSecond) {
        EXPECT_EQ(hints.arrow1()->center(),
                  (platform::Point{c.second.x + size.width / 2, c.second.y + size.height / 2}));
    }
}

constexpr double kQuarter = -0.7853982;
constexpr double kThreeQuarters = -2.3561945;

INSTANTIATE_TEST_SUITE_P(
    Table, HintArrows,
    ::testing::Values(
        HintArrowCase{2, DeviceLayout::Tablet, 0, {420, 130}, kThreeQuarters, false, {}},
        HintArrowCase{10, DeviceLayout::Phone, 0, {95, 125}, kThreeQuarters, true, {365, 125}},
        // The arrows of levels 28, 34 (the second), 62 and 97 (the first) touch the pieces they
        // point at: a touch, which hides nothing.
        HintArrowCase{28, DeviceLayout::Phone, 0, {370, 50}, kQuarter, false, {}},
        HintArrowCase{28, DeviceLayout::TallPhone, 44, {414, 50}, kQuarter, false, {}},
        HintArrowCase{34, DeviceLayout::Phone, 0, {88, 212}, kThreeQuarters, true, {355, 140}},
        HintArrowCase{
            34, DeviceLayout::TallPhone, 44, {132, 212}, kThreeQuarters, true, {399, 140}},
        HintArrowCase{59, DeviceLayout::Phone, 0, {420, 130}, kQuarter, false, {}},
        HintArrowCase{62, DeviceLayout::Tablet, 0, {290, 460}, std::numbers::pi, false, {}},
        // The phones point the arrows of levels 59 and 62 their own way.
        HintArrowCase{62, DeviceLayout::Phone, 0, {300, 97}, kQuarter, false, {}},
        HintArrowCase{62, DeviceLayout::TallPhone, 44, {344, 97}, kQuarter, false, {}},
        HintArrowCase{97, DeviceLayout::Tablet, 0, {320, 330}, kThreeQuarters, true, {750, 30}},
        HintArrowCase{97, DeviceLayout::Phone, 0, {145, 40}, kThreeQuarters, true, {380, 46}},
        // The second arrow of the reward level moves twice the tall phone's offset.
        HintArrowCase{
            97, DeviceLayout::TallPhone, 44, {189, 40}, kThreeQuarters, true, {413, 15}}));

struct CountdownArrowCase {
    DeviceLayout layout;
    int offset;
    platform::Point corner;
    double angle;
    platform::Point pulse;
};

class CountdownArrow : public ::testing::TestWithParam<CountdownArrowCase> {};

// The reward level's second arrow points right at the countdown from beside it; on the
// 480-point phone the pause button stands there, so it points up at it from below and
// pulses upwards.
TEST_P(CountdownArrow, PointsAtTheCountdownClearOfThePauseButton) {
    const auto& c = GetParam();
    auto view = playView(c.layout);
    LevelHints hints;
    hints.addInstructions(97, *view, c.layout, c.offset);
    ASSERT_NE(hints.arrow1(), nullptr);
    EXPECT_EQ(hints.arrow1()->center(), (platform::Point{c.corner.x + 15, c.corner.y + 10}));
    EXPECT_NEAR(rotationOf(*hints.arrow1()), c.angle, 1e-5);
    auto pulse = std::dynamic_pointer_cast<const platform::BasicAnimation>(
        hints.arrow1()->layer()->animationForKey("position"));
    ASSERT_TRUE(pulse && pulse->fromValue && pulse->toValue);
    platform::Point from = std::get<platform::Point>(*pulse->fromValue);
    platform::Point to = std::get<platform::Point>(*pulse->toValue);
    EXPECT_DOUBLE_EQ(to.x - from.x, c.pulse.x);
    EXPECT_DOUBLE_EQ(to.y - from.y, c.pulse.y);
}

INSTANTIATE_TEST_SUITE_P(
    Phones, CountdownArrow,
    ::testing::Values(
        CountdownArrowCase{DeviceLayout::Phone, 0, {380, 46}, std::numbers::pi / 2, {0, -5}},
        CountdownArrowCase{DeviceLayout::TallPhone, 44, {413, 15}, std::numbers::pi, {5, 0}}));

// The arrow that points at the reward level's countdown is drawn with it, over the
// stopwatches, at its place in the play view's points; the rest of the hint stays in the play
// view. On the tall phone its head reaches over the left stopwatch.
TEST(Hints, TheCountdownArrowIsDrawnOverTheStopwatches) {
    for (const auto& c : {std::pair{DeviceLayout::Tablet, 0},
                          {DeviceLayout::Phone, 0},
                          {DeviceLayout::TallPhone, 44}}) {
        auto play = playView(c.first);
        auto buttons = playView(c.first);
        auto countdown = std::make_shared<platform::View>(RewardLevel::countdownFrame(c.first));
        buttons->addSubview(countdown);
        LevelHints hints;
        hints.addInstructions(97, *play, c.first, c.second, buttons.get());
        ASSERT_NE(hints.arrow1(), nullptr);
        EXPECT_EQ(hints.arrow1()->superview(), buttons.get());
        EXPECT_EQ(buttons->subviews().back().get(), hints.arrow1()) << "over the countdown";
        EXPECT_EQ(hints.arrow()->superview(), play.get());
        EXPECT_EQ(hints.instLabel()->superview(), play.get());

        auto alone = playView(c.first);
        LevelHints inPlay;
        inPlay.addInstructions(97, *alone, c.first, c.second);
        EXPECT_EQ(hints.arrow1()->center(), inPlay.arrow1()->center());
        hints.removeHint();
        EXPECT_EQ(buttons->subviews().size(), 1u) << "the arrow goes with the hint";
    }
}

TEST(Hints, EveryHintedLevelShowsTextInEveryLayoutAndOthersShowNothing) {
    for (auto layout : {DeviceLayout::Tablet, DeviceLayout::Phone, DeviceLayout::TallPhone}) {
        auto view = playView(layout);
        LevelHints hints;
        for (int level = 1; level <= 116; ++level) {
            hints.addInstructions(level, *view, layout, layout == DeviceLayout::TallPhone ? 44 : 0);
            bool hinted = LevelHints::hasHint(level);
            EXPECT_EQ(hints.instLabel() != nullptr, hinted) << level;
            EXPECT_EQ(hints.arrow() != nullptr || hints.hand() != nullptr, hinted) << level;
            // Only the new hint stands in the view.
            EXPECT_LE(view->subviews().size(), 3u) << level;
        }
        hints.addInstructions(3, *view, layout, 0);
        EXPECT_TRUE(view->subviews().empty());
    }
}

// The night pack's sky is dark navy: its hints are written in white over a dark shadow,
// the others in black.
TEST(Hints, TheNightLevelsWriteTheirHintInWhite) {
    for (auto layout : {DeviceLayout::Tablet, DeviceLayout::Phone}) {
        auto view = playView(layout);
        LevelHints hints;
        for (int level : LevelHints::kHintedLevels) {
            hints.addInstructions(level, *view, layout, 0);
            ASSERT_NE(hints.instLabel(), nullptr) << level;
            bool night = level >= 49 && level <= 72;
            EXPECT_EQ(hints.instLabel()->textColor,
                      night ? platform::Color::white() : platform::Color::black())
                << level;
            EXPECT_EQ(hints.instLabel()->shadowColor.has_value(), night) << level;
        }
    }
}

TEST(Hints, TheSlideDemonstrationMovesTheHandAlongItsTrack) {
    auto view = playView(DeviceLayout::Phone);
    LevelHints hints;
    hints.addInstructions(1, *view, DeviceLayout::Phone, 0);
    ASSERT_NE(hints.arrowLine(), nullptr);
    ASSERT_NE(hints.hand(), nullptr);
    EXPECT_EQ(hints.arrowLine()->frame(), platform::Rect::make(175, 192, 150, 11));
    EXPECT_EQ(hints.hand()->frame(), platform::Rect::make(240, 192, 31, 50));
    EXPECT_EQ(hints.hand()->layer()->animationKeys().size(), 2u);
    // The text lies under the track and the hand.
    const auto& order = view->subviews();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].get(), hints.instLabel());
    EXPECT_EQ(order[2].get(), hints.hand());
}

TEST(Hints, ThePushDemonstrationComesAfterTheArrowAndTheText) {
    auto view = playView(DeviceLayout::Tablet);
    LevelHints hints;
    hints.addInstructions(42, *view, DeviceLayout::Tablet, 0);
    const auto& order = view->subviews();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].get(), hints.arrow());
    EXPECT_EQ(order[1].get(), hints.instLabel());
    EXPECT_EQ(order[2].get(), hints.hand());
    EXPECT_EQ(hints.hand()->frame(), platform::Rect::make(340, 550, 63, 100));
    auto push = hints.hand()->layer()->animationForKey("position");
    ASSERT_TRUE(push);
    EXPECT_TRUE(std::isinf(push->repeatCount));
}

TEST(Hints, TheDangerStripOutlivesTheTouchButNotTheNextStart) {
    auto view = playView(DeviceLayout::TallPhone);
    LevelHints hints;
    hints.addInstructions(59, *view, DeviceLayout::TallPhone, 44);
    ASSERT_NE(hints.dangerStrip(), nullptr);
    EXPECT_EQ(hints.dangerStrip()->frame(), platform::Rect::make(0, 160, 568, 22));
    EXPECT_TRUE(hints.dangerStrip()->isAnimating());
    EXPECT_DOUBLE_EQ(hints.dangerStrip()->animationDuration, 0.8);
    hints.removeHint();
    EXPECT_EQ(hints.instLabel(), nullptr);
    EXPECT_EQ(hints.arrow(), nullptr);
    EXPECT_EQ(countDangerStrips(*view), 1);
    for (int i = 0; i < 5; ++i)
        hints.addInstructions(59, *view, DeviceLayout::TallPhone, 44);
    EXPECT_EQ(countDangerStrips(*view), 1);
    hints.destroy();
    EXPECT_TRUE(view->subviews().empty());
}

// On the real screen: the hint waits for the end of the start zoom, goes at the first touch
// on a block, and comes back with a restart.
TEST(HintsOnTheScreen, ShowAfterTheZoomAndGoAtTheFirstTouch) {
    GameplayStage stage(1);
    const LevelHints& hints = stage.screen->levelHints();
    EXPECT_EQ(hints.instLabel(), nullptr);
    stage.ticks(160);
    ASSERT_NE(hints.instLabel(), nullptr);
    EXPECT_EQ(hints.instLabel()->superview(), stage.screen->playView().get());
    EXPECT_NE(hints.hand(), nullptr);

    // Level 1's bar is element 1 or one of the first elements: touch the first block found.
    b2Body* block = nullptr;
    for (b2Body* body : stage.screen->elementBodies())
        if (body && Box2DAdapter::viewOf(body) &&
            Box2DAdapter::viewOf(body)->tag == static_cast<int>(ElementKind::Block)) {
            block = body;
            break;
        }
    ASSERT_NE(block, nullptr);
    platform::View* blockView = Box2DAdapter::viewOf(block);
    platform::Point at = stage.screen->playView()->convertPointTo(blockView->center(), nullptr);
    stage.host.window().touchDown(1, at);
    stage.host.window().touchUp(1, at);
    EXPECT_EQ(hints.instLabel(), nullptr);
    EXPECT_EQ(hints.hand(), nullptr);

    stage.screen->resetBtnTapped();
    ASSERT_NE(hints.instLabel(), nullptr);
    EXPECT_EQ(hints.instLabel()->text, "Slide the Bar,Save the Jar!!");
}

// On the tall phone the reward level's arrow to the countdown stands at (413, 15), its head
// over the left stopwatch: the screen draws it in front of the countdown, so that its head
// reads whole as it pulses towards the number.
TEST(HintsOnTheScreen, TheTallPhonesCountdownArrowLiesOverTheStopwatch) {
    GameplayStage stage(97, platform::Screen::tallPhone());
    stage.ticks(200);
    const LevelHints& hints = stage.screen->levelHints();
    platform::Label* countdown = stage.screen->rewardTimeLabel();
    ASSERT_TRUE(hints.arrow1() && countdown);
    const platform::View* buttons = stage.screen->hudView().get();
    ASSERT_EQ(hints.arrow1()->superview(), buttons);
    const auto& order = buttons->subviews();
    auto at = [&](const platform::View* view) {
        return std::find_if(order.begin(), order.end(),
                            [view](const auto& child) { return child.get() == view; }) -
               order.begin();
    };
    EXPECT_GT(at(hints.arrow1()), at(countdown));
    platform::Rect arrow = hints.arrow1()->convertRectTo(hints.arrow1()->bounds(), nullptr);
    platform::Rect watch =
        countdown->convertRectTo(RewardLevel::stopwatchFrames(DeviceLayout::TallPhone)[0], nullptr);
    EXPECT_NEAR(arrow.minX(), 413, 1e-6);
    EXPECT_NEAR(arrow.maxX(), 443, 1e-6);
    EXPECT_NEAR(watch.minX(), 433, 1e-6);
    EXPECT_NEAR(watch.maxX(), 465, 1e-6);
}

TEST(HintsOnTheScreen, TwentyRestartsOfLevel59LeaveOneDangerStrip) {
    GameplayStage stage(59, platform::Screen::phone());
    stage.ticks(160);
    for (int i = 0; i < 20; ++i)
        stage.screen->resetBtnTapped();
    EXPECT_EQ(countDangerStrips(*stage.screen->playView()), 1);
    // The teardown lets go of the play view too: keep it to look at what is left on it.
    auto play = stage.screen->playView();
    stage.screen->destroyGameScreen();
    EXPECT_EQ(countDangerStrips(*play), 0);
    EXPECT_EQ(stage.screen->levelHints().instLabel(), nullptr);
}
