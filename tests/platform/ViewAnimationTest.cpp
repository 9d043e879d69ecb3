/*
 * Drives view animations mostly on a clock that the tests move by hand, and compares the model,
 * which changes during the `animate` call, with what the layer's presentation shows.
 * `host.advance` moves time on and lets due completions run; replacing or removing an animation
 * can also complete it inside that very call. The flag given to a completion tells whether its
 * animations ran to their end. The last test leaves the hand-moved clock and runs the main loop in
 * real time.
 */
#include "platform/ui/ViewAnimation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace platform;

TEST(ViewAnimation, ChangesTheModelAtOnceAndShowsTheMoveWithTheEaseCurve) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    std::optional<bool> finished;
    double start = host.now(), ended = 0;
    ViewAnimation::animate(
        1.0,
        [&] {
            view->setCenter({250, 50});
        },
        [&](bool f) {
            finished = f;
            ended = host.now();
        });
    // The model already holds the new centre while the presentation still shows the old one, since
    // no time has passed.
    EXPECT_EQ(view->center(), (Point{250, 50}));
    EXPECT_EQ(view->layer()->presentation().position, (Point{50, 50}));
    host.advance(0.25);
    double x = view->layer()->presentation().position.x;
    EXPECT_GT(x, 50);
    // After a quarter of the second a linear move would stand at 50 + 200 * 0.25 = 100; the
    // default curve must be behind that.
    EXPECT_LT(x, 50 + 200 * 0.25) << "ease in: slower than linear at first";
    host.advance(1);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
    // The advances add up to 1.25 seconds, yet the completion must see the clock at exactly 1.0:
    // time stops at each due moment on the way and does not jump to the end.
    EXPECT_DOUBLE_EQ(ended, start + 1.0);
    EXPECT_EQ(view->layer()->presentation().position, (Point{250, 50}));
}

TEST(ViewAnimation, ANewAnimationOfTheSamePropertyReplacesTheRunningOneWhoseCompletionGetsFalse) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    std::vector<std::pair<int, bool>> completions;
    ViewAnimation::animate(
        1.0, [&] { view->setAlpha(0); }, [&](bool f) { completions.emplace_back(1, f); });
    host.advance(0.5);
    // Taken just before the replacement, because `kBeginFromCurrentState` has to start from this
    // half-faded opacity and not from the model's 0.
    double shown = view->layer()->presentation().opacity;
    ViewAnimation::animate(
        1.0, 0, ViewAnimation::kBeginFromCurrentState, [&] { view->setAlpha(1); },
        [&](bool f) { completions.emplace_back(2, f); });
    ASSERT_EQ(completions.size(), 1u) << "reported at once, during the replacing call";
    EXPECT_EQ(completions[0], (std::pair<int, bool>{1, false}));
    EXPECT_NEAR(view->layer()->presentation().opacity, shown, 1e-9) << "from the current state";
    host.advance(2);
    ASSERT_EQ(completions.size(), 2u);
    // The second animation ends by itself and gets true, and the first is not reported again.
    EXPECT_EQ(completions[1], (std::pair<int, bool>{2, true}));
}

TEST(ViewAnimation, CompletesOnceAfterAllItsAnimationsAndFalseIfAnyWasRemoved) {
    testsupport::TestHost host;
    auto a = View::make(Rect::make(0, 0, 100, 100));
    auto b = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(a);
    host.window().addSubview(b);
    std::vector<bool> completions;
    ViewAnimation::animate(
        1.0,
        [&] {
            a->setFrame(Rect::make(10, 10, 50, 50));
            b->setTransform(AffineTransform::makeScale(2, 2));
        },
        [&](bool f) { completions.push_back(f); });
    EXPECT_EQ(a->layer()->animationCount(), 2u) << "a frame change moves position and bounds";
    host.advance(0.5);
    // Takes away b's animation halfway. The completion belongs to the whole block, so it waits for
    // a's two animations to end at 1.0 and then reports false once, because one of the group was
    // cut short.
    b->removeFromSuperview();
    EXPECT_TRUE(completions.empty()) << "a's animations still run";
    host.advance(1);
    EXPECT_EQ(completions, (std::vector<bool>{false}));
}

TEST(ViewAnimation, ABlockThatChangesNothingCompletesTrueOnTheNextTurn) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    std::vector<bool> completions;
    // The view's alpha is already 1, so the block starts no animation. The completion waits for
    // neither the delay nor the duration: a turn with no time passing is enough.
    ViewAnimation::animate(
        1.0, 0.5, ViewAnimation::kNone, [&] { view->setAlpha(1); },
        [&](bool f) { completions.push_back(f); });
    EXPECT_TRUE(completions.empty()) << "never within the call";
    host.advance(0);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
}

TEST(ViewAnimation, ADelayedAnimationShowsTheOldValueUntilItStarts) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    bool done = false;
    ViewAnimation::animate(
        0.5, 1.0, ViewAnimation::kCurveLinear, [&] { view->setAlpha(0); },
        [&](bool f) { done = f; });
    host.advance(0.9);
    EXPECT_DOUBLE_EQ(view->layer()->presentation().opacity, 1);
    // The clock is now at 0.9 + 0.35 = 1.25. With a delay of 1.0 and a duration of 0.5 that is
    // halfway, which on the linear curve is an opacity of 0.5.
    host.advance(0.35);
    EXPECT_NEAR(view->layer()->presentation().opacity, 0.5, 1e-9);
    host.advance(1);
    EXPECT_TRUE(done);
}

TEST(ViewAnimation, AnimatedViewsTakeNoTouchesUnlessAllowed) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    ViewAnimation::animate(1.0, [&] { view->setAlpha(0.5); });
    // The model's alpha of 0.5 would not stop a touch by itself; the running animation does, and
    // the touch falls through to the window.
    EXPECT_EQ(host.window().hitTest({50, 50}), &host.window());
    host.advance(1.5);
    EXPECT_EQ(host.window().hitTest({50, 50}), view.get());
    ViewAnimation::animate(1.0, 0, ViewAnimation::kAllowUserInteraction,
                           [&] { view->setAlpha(1); });
    EXPECT_EQ(host.window().hitTest({50, 50}), view.get());
}

TEST(ViewAnimation, ThePopUpBounceChainsThreeAnimationsOverPointFourSeconds) {
    testsupport::TestHost host;
    auto popup = View::make(Rect::make(0, 0, 200, 100));
    host.window().addSubview(popup);
    double start = host.now(), end = 0;
    // Set outside a block, so the popup takes the tiny scale at once, and the first animation
    // grows from there.
    popup->setTransform(AffineTransform::makeScale(0.001, 0.001));
    // Each stage is started by the completion of the one before, giving 0.2 + 0.1 + 0.1 = 0.4
    // seconds. That total holds only if every completion runs at the moment its stage ends, as a
    // late one would push back the rest.
    ViewAnimation::animate(
        0.2, [&] { popup->setTransform(AffineTransform::identity()); },
        [&](bool) {
            ViewAnimation::animate(
                0.1, [&] { popup->setTransform(AffineTransform::makeScale(0.9, 0.9)); },
                [&](bool) {
                    ViewAnimation::animate(
                        0.1, [&] { popup->setTransform(AffineTransform::identity()); },
                        [&](bool) { end = host.now(); });
                });
        });
    // This is where the shrink to 0.9 ends and the growth back to 1 begins, so the scale must be
    // at least 0.9 and still below 1.
    host.advance(0.3);
    double scale = popup->layer()->presentation().transform.decompose().scale[0];
    EXPECT_LT(scale, 1);
    EXPECT_GE(scale, 0.9);
    host.advance(1);
    EXPECT_NEAR(end, start + 0.4, 1e-9);
    EXPECT_TRUE(popup->transform().isIdentity());
}

TEST(ViewAnimation, RemovingTheAnimatedViewCompletesFalseAtOnce) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    std::vector<bool> completions;
    ViewAnimation::animate(
        1.0,
        [&] {
            view->setCenter({300, 300});
        },
        [&](bool f) { completions.push_back(f); });
    host.advance(0.5);
    view->removeFromSuperview();
    EXPECT_EQ(completions, (std::vector<bool>{false})) << "synchronously, within the removal";
    host.advance(1);
    // Running past the original end must not report the removed animation a second time.
    EXPECT_EQ(completions.size(), 1u);
}

// On the system clock time moves between the moment a turn begins and the moment the
// animation clock looks: an animation that has come due must still end in that turn.
TEST(ViewAnimation, EndsOnTheRunningSystemClockToo) {
    testsupport::TestHost host;
    platform::Clock::setCurrent(nullptr); // the program's clock, not the test's
    std::vector<bool> ends;
    auto view = View::make(Rect::make(0, 0, 10, 10));
    // Starting from a timer puts the `animate` call inside a turn of the run loop. The timer's
    // 0.01 and the animation's 0.05 seconds leave ample room in the 0.3 seconds of real time.
    Timer::schedule(0.01, false, [&](Timer&) {
        ViewAnimation::animate(
            0.05, [&] { view->setAlpha(0); }, [&](bool finished) { ends.push_back(finished); });
    });
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(ends, (std::vector<bool>{true}));
}
