// The loading screen and the pop-up bounce.
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Screen;

namespace {

// Counts direct subviews only, so a label nested deeper is missed. The cast also accepts classes
// derived from Label.
std::size_t labelsOn(const platform::View& view) {
    return static_cast<std::size_t>(
        std::count_if(view.subviews().begin(), view.subviews().end(), [](const auto& v) {
            return dynamic_cast<const platform::Label*>(v.get()) != nullptr;
        }));
}

// Reads the presentation layer, which is the scale on screen at this moment of an animation. The
// view's own transform() already holds the value the running step heads for, so the bounce test
// needs both.
double shownScale(const platform::View& view) {
    return view.layer()->presentation().transform.affine().a;
}

} // namespace

TEST(LoadingScreen, CoversTheRootViewWithTheLayoutsLabel) {
    struct Case {
        Screen screen;
        platform::Point center;
        double fontSize;
    };
    const Case cases[] = {{Screen::tablet(), {512, 384}, 38},
                          {Screen::tallPhone(), {284, 160}, 28},
                          {Screen::phone(), {240, 160}, 28}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& delegate = host.launch(c.screen);
        auto& fade = sharedServices().fadeView;
        // Starts away from 1.0 so that the alpha check below can pass only if addLoadingScreen
        // sets it.
        fade->setAlpha(0.2);
        delegate.addLoadingScreen();
        auto& root = *delegate.viewController->view();
        EXPECT_EQ(root.subviews().back(), fade) << "on top";
        EXPECT_FALSE(fade->isHidden());
        EXPECT_DOUBLE_EQ(fade->alpha(), 1.0);
        // An ASSERT, because the next line dereferences the label and a null one would crash the
        // test run.
        ASSERT_TRUE(delegate.loadingLbl);
        const auto& label = *delegate.loadingLbl;
        EXPECT_EQ(label.superview(), fade.get());
        EXPECT_EQ(label.text, "Loading...");
        EXPECT_EQ(label.bounds().size, (platform::Size{300, 70}));
        EXPECT_EQ(label.center(), c.center);
        EXPECT_EQ(label.font, platform::Font::named("The Great Escape", c.fontSize));
        EXPECT_EQ(label.textColor, platform::Color::black());
        EXPECT_EQ(label.backgroundColor(), platform::Color::clear());
        EXPECT_EQ(label.textAlignment, platform::TextAlignment::Center);
    }
}

TEST(LoadingScreen, TwoInARowLeaveOneLabelAndRemovingWithoutOneOnlyHidesTheFade) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    auto& fade = sharedServices().fadeView;
    delegate.addLoadingScreen();
    // A copy of the pointer, not a reference: the second call replaces loadingLbl, and the old
    // label must still be reachable to check that it was detached.
    auto first = delegate.loadingLbl;
    delegate.addLoadingScreen();
    EXPECT_NE(delegate.loadingLbl, first) << "the second label";
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(labelsOn(*fade), 1u);
    delegate.removeLoadingScreen();
    EXPECT_FALSE(delegate.loadingLbl);
    EXPECT_EQ(labelsOn(*fade), 0u);
    EXPECT_TRUE(fade->isHidden());
    EXPECT_EQ(fade->superview(), nullptr);

    // loadingLbl is already empty here, so this second removal has no label to take off and must
    // still hide and detach the fade.
    delegate.viewController->view()->addSubview(fade); // the gameplay screen's fade
    fade->setHidden(false);
    delegate.removeLoadingScreen();
    EXPECT_TRUE(fade->isHidden());
    EXPECT_EQ(fade->superview(), nullptr);
}

TEST(LoadingScreen, TakingItDownStopsTheFadesAnimationThereAndThen) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    host.advance(6);
    delegate.addLoadingScreen();
    auto& fade = sharedServices().fadeView;
    std::vector<bool> ends;
    // Lasts 1.0 s but is cut at 0.3 s, so its completion can come this early only from the
    // removal, with finished false.
    platform::ViewAnimation::animate(
        1.0, [&] { fade->setAlpha(0); }, [&](bool finished) { ends.push_back(finished); });
    host.advance(0.3);
    delegate.removeLoadingScreen();
    // Checked before the clock moves again, so the completion must have run inside
    // removeLoadingScreen.
    EXPECT_EQ(ends, (std::vector<bool>{false})) << "stopped unfinished, at once";
    EXPECT_EQ(fade->layer()->animationCountInTree(), 0u);
    host.advance(2);
    EXPECT_EQ(ends.size(), 1u) << "nothing more runs on it";
}

TEST(PopupBounce, GrowsOvershootsAndSettlesInFourTenthsOfASecond) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    host.advance(6);
    auto popup = platform::View::make(platform::Rect::make(312, 234, 400, 300));
    popup->setAlpha(0);
    delegate.viewController->view()->addSubview(popup);
    double start = host.now();
    // Turns a time since the start into a step from now: after 0.1, at(0.199) advances 0.099. The
    // samples must therefore be in ascending order.
    auto at = [&](double t) { host.advance(start + t - host.now()); };
    delegate.initialDelayEnded(popup);
    EXPECT_DOUBLE_EQ(popup->alpha(), 1.0);
    EXPECT_NEAR(shownScale(*popup), 0.001, 1e-9);
    struct Sample {
        double t;
        double model; // the scale the current step heads for
        double low;   // what is shown lies between low and high
        double high;
    };
    // The model column shows which step is running: towards 1.0 until about 0.2 s, 0.9 until about
    // 0.3 s, then 1.0 again. The samples at 0.199 and 0.299 pin the step ends, since by 0.299 the
    // shown scale must have come down to 0.901 or less.
    const Sample samples[] = {
        {0.1, 1.0, 0.01, 0.99},   {0.199, 1.0, 0.99, 1.0}, {0.25, 0.9, 0.9, 1.0},
        {0.299, 0.9, 0.9, 0.901}, {0.35, 1.0, 0.9, 1.0},   {0.41, 1.0, 1.0, 1.0},
    };
    for (const auto& s : samples) {
        at(s.t);
        EXPECT_DOUBLE_EQ(popup->transform().a, s.model) << s.t;
        EXPECT_GE(shownScale(*popup), s.low - 1e-9) << s.t;
        EXPECT_LE(shownScale(*popup), s.high + 1e-9) << s.t;
    }
    // The samples compare only one matrix entry; this checks the whole transform.
    EXPECT_EQ(popup->transform(), platform::AffineTransform::identity());
    EXPECT_EQ(popup->layer()->animationCount(), 0u);
}

TEST(PopupBounce, APopupTakenAwayMidwayEndsItsBounceThere) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    host.advance(6);
    auto popup = platform::View::make(platform::Rect::make(312, 234, 400, 300));
    delegate.viewController->view()->addSubview(popup);
    delegate.initialDelayEnded(popup);
    host.advance(0.25); // in the second step
    // At 0.25 s the model scale is 0.9. It stays there because the third step, which would bring
    // it back to 1.0, must not start.
    popup->removeFromSuperview();
    host.advance(1);
    EXPECT_EQ(popup->layer()->animationCount(), 0u) << "no third step on a pop-up off screen";
    EXPECT_DOUBLE_EQ(popup->transform().a, 0.9);

    auto gone = platform::View::make(platform::Rect::make(0, 0, 10, 10));
    delegate.viewController->view()->addSubview(gone);
    delegate.initialDelayEnded(gone);
    gone->removeFromSuperview();
    // Removed from its parent first, so that the parent no longer holds it when the test lets go.
    // There is no expectation after this: the test passes if advancing the clock does not touch
    // the destroyed view.
    gone.reset(); // destroyed mid-bounce
    host.advance(1);
}
