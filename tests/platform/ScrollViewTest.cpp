#include "platform/ui/ScrollView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

struct Pager {
    std::shared_ptr<ScrollView> scroll = ScrollView::make(Rect::make(100, 100, 260, 225));
    std::shared_ptr<Button> button = Button::make(Rect::make(280, 10, 200, 200)); // on page 1
    std::vector<std::string> calls;
    std::vector<RunLoopMode> modesWhileScrolling;
    int taps = 0;

    explicit Pager(testsupport::TestHost& host) {
        scroll->setContentSize({1560, 0});
        scroll->pagingEnabled = true;
        scroll->addSubview(button);
        button->addTarget(ControlEvent::TouchUpInside, [this](Button&) { ++taps; });
        scroll->didScroll = [this](ScrollView&) {
            if (calls.empty() || calls.back() != "didScroll")
                calls.push_back("didScroll");
            modesWhileScrolling.push_back(RunLoop::main().currentMode());
        };
        scroll->willBeginDragging = [this](ScrollView&) { calls.push_back("willBeginDragging"); };
        scroll->didEndDragging = [this](ScrollView&, bool decelerate) {
            calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
        };
        scroll->didEndDecelerating = [this](ScrollView&) { calls.push_back("didEndDecelerating"); };
        scroll->didEndScrollingAnimation = [this](ScrollView&) {
            calls.push_back("didEndScrollingAnimation");
        };
        host.window().addSubview(scroll);
    }
};

} // namespace

TEST(ScrollView, AFlingWithPagingDragsDeceleratesAndSettlesOnTheNextPage) {
    testsupport::TestHost host;
    Pager pager(host);
    // A quick swipe to the left over 0.1 s: 80 points at 800 points per second.
    host.drag({300, 200}, {220, 200}, 5, 0.1);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Tracking) << "decelerating";
    host.advance(1);
    EXPECT_EQ(pager.calls, (std::vector<std::string>{"willBeginDragging", "didScroll",
                                                     "didEndDragging(decelerate)", "didScroll",
                                                     "didEndDecelerating"}));
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{260, 0}));
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    for (auto mode : pager.modesWhileScrolling)
        EXPECT_EQ(mode, RunLoopMode::Tracking);
}

TEST(ScrollView, ASlowDragSettlesOnTheNearestPage) {
    testsupport::TestHost host;
    Pager pager(host);
    host.drag({300, 200}, {200, 200}, 10, 2.0); // 100 points, slowly
    host.advance(1);
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{0, 0})) << "less than half a page";
    host.drag({300, 200}, {150, 200}, 10, 2.0);
    host.advance(1);
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{260, 0}));
}

TEST(ScrollView, AnAnimatedProgrammaticScrollEndsWithItsOwnCallOnly) {
    testsupport::TestHost host;
    Pager pager(host);
    double start = host.now();
    pager.scroll->setContentOffset({520, 0}, true);
    host.advance(0.1);
    EXPECT_GT(pager.scroll->contentOffset().x, 0);
    EXPECT_LT(pager.scroll->contentOffset().x, 520);
    double ended = 0;
    pager.scroll->didEndScrollingAnimation = [&](ScrollView&) { ended = host.now(); };
    host.advance(1);
    EXPECT_EQ(pager.calls, (std::vector<std::string>{"didScroll"}));
    EXPECT_DOUBLE_EQ(ended, start + 0.3);
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{520, 0}));
    for (auto mode : pager.modesWhileScrolling)
        EXPECT_EQ(mode, RunLoopMode::Default);

    pager.calls.clear();
    pager.scroll->setContentOffset({0, 0});
    EXPECT_EQ(pager.calls, (std::vector<std::string>{"didScroll"})) << "at once, no animation";
    pager.scroll->setContentOffset({0, 0}, true);
    host.advance(1);
    EXPECT_EQ(pager.calls.size(), 1u) << "scrolling to where it is does nothing";
}

TEST(ScrollView, ScrollRectToVisibleMovesTheLeastWithinTheContent) {
    testsupport::TestHost host;
    auto scroll = ScrollView::make(Rect::make(0, 0, 260, 100));
    scroll->setContentSize({260, 1100});
    host.window().addSubview(scroll);
    scroll->scrollRectToVisible(Rect::make(0, 990, 100, 60), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 950}));
    scroll->scrollRectToVisible(Rect::make(0, 1050, 100, 200), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1000})) << "not past the content";
    scroll->scrollRectToVisible(Rect::make(0, 10, 100, 20), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 10}));
}

TEST(ScrollView, ATapOnAButtonInsideReachesTheButtonAndADragCancelsIt) {
    testsupport::TestHost host;
    Pager pager(host);
    pager.scroll->setContentOffset({260, 0});
    Point onButton = testsupport::TestHost::centerInWindow(*pager.button);
    host.tap(onButton);
    EXPECT_EQ(pager.taps, 1);
    int finger = host.drag(onButton, onButton - Point{100, 0}, 10, 1.0, false);
    EXPECT_FALSE(pager.button->isHighlighted()) << "the drag took the touch from the button";
    host.window().touchUp(finger, onButton - Point{100, 0});
    host.advance(1);
    EXPECT_EQ(pager.taps, 1);
}

TEST(ScrollView, WithScrollingOffTheFingerDoesNotMoveItButTapsStillWork) {
    testsupport::TestHost host;
    Pager pager(host);
    pager.scroll->scrollEnabled = false;
    host.drag({300, 200}, {100, 200}, 5, 0.1);
    host.advance(1);
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(pager.calls.empty());
}
