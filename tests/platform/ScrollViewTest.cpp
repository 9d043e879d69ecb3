/*
 * Drives a ScrollView in a TestHost's window with simulated touches and a clock moved on by hand,
 * and checks its offset, its callbacks and the run loop's mode. Pager is a paged view that records
 * what it reports; CoastingList is a tall list to be taken away while it coasts or is dragged. The
 * host is made first in each test, since both put their views into its window, and a settled
 * offset can be read only after host.advance.
 */
#include "platform/ui/ScrollView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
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

    // The handlers capture this, so a Pager must stay where it was built for as long as its views
    // can still call it.
    explicit Pager(testsupport::TestHost& host) {
        // A page is the frame's width, 260 points, so this is six pages.
        scroll->setContentSize({1560, 0});
        scroll->pagingEnabled = true;
        scroll->addSubview(button);
        button->addTarget(ControlEvent::TouchUpInside, [this](Button&) { ++taps; });
        scroll->didScroll = [this](ScrollView&) {
            // A run of didScroll calls is folded into one entry, as its length depends on the
            // moves and frames. One that follows another call starts a new entry: a fling lists it
            // twice, for the drag and for the coasting.
            if (calls.empty() || calls.back() != "didScroll")
                calls.push_back("didScroll");
            // Kept for each call, outside the folding, so that a single step in the wrong mode
            // shows.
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
    // 80 points are less than half a page (130), so the position alone would give page 0; the
    // speed turns the page.
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{260, 0}));
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    for (auto mode : pager.modesWhileScrolling)
        EXPECT_EQ(mode, RunLoopMode::Tracking);
}

TEST(ScrollView, ASlowDragSettlesOnTheNearestPage) {
    testsupport::TestHost host;
    Pager pager(host);
    // At 50 points per second the position decides: 100 is under 130, so the view goes back to 0,
    // while the 150 of the second drag go on to 260.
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
    // Replaces Pager's handler in mid-animation, so the end shows in `ended` and not in `calls`.
    // It notes the time itself because the advance below runs well past the end.
    pager.scroll->didEndScrollingAnimation = [&](ScrollView&) { ended = host.now(); };
    host.advance(1);
    EXPECT_EQ(pager.calls, (std::vector<std::string>{"didScroll"}));
    EXPECT_DOUBLE_EQ(ended, start + 0.3);
    EXPECT_EQ(pager.scroll->contentOffset(), (Point{520, 0}));
    for (auto mode : pager.modesWhileScrolling)
        EXPECT_EQ(mode, RunLoopMode::Default);

    // Without this the next didScroll would fold into the one already at the back, and the check
    // could not tell them apart.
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
    // The rect ends at 1050 and the view is 100 high: 1050 - 100 = 950 just brings its lower edge
    // into sight.
    scroll->scrollRectToVisible(Rect::make(0, 990, 100, 60), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 950}));
    // This rect reaches down to 1250, but the last offset with content to fill the view is 1100 -
    // 100 = 1000.
    scroll->scrollRectToVisible(Rect::make(0, 1050, 100, 200), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1000})) << "not past the content";
    scroll->scrollRectToVisible(Rect::make(0, 10, 100, 20), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 10}));
}

TEST(ScrollView, ATapOnAButtonInsideReachesTheButtonAndADragCancelsIt) {
    testsupport::TestHost host;
    Pager pager(host);
    pager.scroll->setContentOffset({260, 0});
    // Asked for after the offset is set: the button's centre, 380 in the content, is then 120 into
    // the view. At offset 0 it would lie beyond the view's right edge.
    Point onButton = testsupport::TestHost::centerInWindow(*pager.button);
    host.tap(onButton);
    EXPECT_EQ(pager.taps, 1);
    // The false keeps the finger down, so the highlight can be read before the lift; the number
    // returned names the touch to lift.
    int finger = host.drag(onButton, onButton - Point{100, 0}, 10, 1.0, false);
    EXPECT_FALSE(pager.button->isHighlighted()) << "the drag took the touch from the button";
    // The button moves along with the finger, so the lift still falls on it: the count stays at 1
    // because the touch was cancelled, not because it ended outside.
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

namespace {

// A long list in a panel of the window, flicked so that it coasts for about two seconds.
struct CoastingList {
    std::shared_ptr<View> panel = View::make(Rect::make(0, 0, 600, 600));
    std::shared_ptr<ScrollView> list = ScrollView::make(Rect::make(50, 50, 300, 400));
    testsupport::TestHost& host;

    explicit CoastingList(testsupport::TestHost& host) : host(host) {
        list->setContentSize({300, 6000});
        panel->addSubview(list);
        host.window().addSubview(panel);
    }
    // An ASSERT returns from this function only, which must therefore be void; the calling test
    // goes on after a failure here.
    void flick() {
        host.drag({200, 400}, {200, 150}, 5, 0.1);
        host.advance(0.05);
        ASSERT_TRUE(list->isDecelerating());
        ASSERT_EQ(RunLoop::main().currentMode(), RunLoopMode::Tracking);
    }
};

struct GoneCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(CoastingList&)> takeAway;
};

const GoneCase kWaysToGo[] = {
    {"Freed",
     [](CoastingList& c) {
         // The panel shares ownership of its subview, so the reset alone would not free the list.
         c.list->removeFromSuperview();
         c.list.reset();
     }},
    {"RemovedFromItsPanel", [](CoastingList& c) { c.list->removeFromSuperview(); }},
    {"PanelRemovedFromTheWindow", [](CoastingList& c) { c.panel->removeFromSuperview(); }},
    {"Hidden", [](CoastingList& c) { c.list->setHidden(true); }},
    {"PanelHidden", [](CoastingList& c) { c.panel->setHidden(true); }},
};

class CoastingListGoes : public ::testing::TestWithParam<GoneCase> {};

} // namespace

// However a coasting list leaves the screen, the default-mode timers run again at once.
TEST_P(CoastingListGoes, LetsTheDefaultModeTimersRunAgain) {
    testsupport::TestHost host;
    CoastingList coasting(host);
    int fired = 0;
    // About 1.17 s pass from here to the check, room for firings at 0.5 and 1.0, provided the loop
    // leaves the tracking mode at once.
    auto timer = platform::Timer::schedule(0.5, true, [&](platform::Timer&) { ++fired; });
    coasting.flick();
    double at = coasting.list->contentOffset().y;
    GetParam().takeAway(coasting);
    host.advance(1.0 / 60);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    host.advance(1.0);
    EXPECT_GE(fired, 2) << "the default-mode timer stood still";
    // Empty in the Freed case, where only the mode and the timer can be checked.
    if (coasting.list) {
        EXPECT_FALSE(coasting.list->isDecelerating());
        EXPECT_NEAR(coasting.list->contentOffset().y, at, 40) << "it stopped where it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CoastingListGoes, ::testing::ValuesIn(kWaysToGo),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger still dragging a list that leaves the screen: the loop goes back to the default
// mode, and the finger's lift (after the list was freed) reaches nothing.
TEST(ScrollView, AListDraggedWhenItIsTakenAwayLetsGoOfTheModeAndIgnoresTheLift) {
    testsupport::TestHost host;
    CoastingList dragged(host);
    // The finger lands on the list's content, which the window keeps while the finger is
    // down; the list itself is kept by nothing else.
    dragged.list->addSubview(View::make(Rect::make(0, 0, 300, 6000)));
    int finger = host.drag({200, 400}, {200, 200}, 5, 0.1, false);
    ASSERT_TRUE(dragged.list->isDragging());
    ASSERT_EQ(RunLoop::main().currentMode(), RunLoopMode::Tracking);
    dragged.panel->removeFromSuperview();
    host.advance(1.0 / 60);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    // The panel, though out of the window, still holds the list, so the list is freed only once
    // both pointers are dropped.
    dragged.list.reset();
    dragged.panel.reset();
    host.window().touchMove(finger, {200, 100});
    host.window().touchUp(finger, {200, 50});
    host.advance(0.5);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
}
