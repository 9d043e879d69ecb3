/*
 * Sends simulated fingers through a test window and checks who hears about them and what is made
 * of them. A finger number ties a touch-down to its later moves and its touch-up, and recording
 * views keep the calls and touch objects in order of arrival. The first tests settle which view or
 * controller gets a touch; the later ones build on that delivery for button events, long presses
 * and tap counts. Time moves through the host, by advancing it or by timed gestures, so tests that
 * depend on timing need no real waiting. The button title test needs no window at all.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A view that records the touches that reach it.
class TouchRecorder : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet& t) override { note("began", t); }
    void touchesMoved(const TouchSet& t) override { note("moved", t); }
    void touchesEnded(const TouchSet& t) override { note("ended", t); }
    void touchesCancelled(const TouchSet& t) override { note("cancelled", t); }
    // The overrides end here without calling the base class, so a recorder counts as handling the
    // touch and it goes no further up. Touches are added in call order; with one finger, entry n
    // belongs to call n.
    void note(const char* what, const TouchSet& t) {
        log.push_back(what);
        touches.insert(touches.end(), t.begin(), t.end());
    }
    std::vector<std::string> log;
    TouchSet touches;
};

// Only the beginning of a touch is recorded, so a whole tap leaves one entry here.
class RecordingController : public ViewController {
public:
    void touchesBegan(const TouchSet&) override { log.push_back("controller began"); }
    std::vector<std::string> log;
};

} // namespace

TEST(Touches, StickToTheViewHitAtTouchDownWithOneStableTouchObject) {
    testsupport::TestHost host;
    auto left = std::make_shared<TouchRecorder>(Rect::make(0, 0, 100, 100));
    auto right = std::make_shared<TouchRecorder>(Rect::make(200, 0, 100, 100));
    host.window().addSubview(left);
    host.window().addSubview(right);
    int finger = host.newFinger();
    host.window().touchDown(finger, {50, 50});
    host.advance(0.1);
    host.window().touchMove(finger, {250, 50}); // over the right view now
    host.window().touchUp(finger, {250, 50});
    EXPECT_EQ(left->log, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(right->log.empty());
    // One entry for each of the three calls. Stopping here on a mismatch protects the indexing
    // below.
    ASSERT_EQ(left->touches.size(), 3u);
    EXPECT_EQ(left->touches[0], left->touches[2]) << "the same touch object all along";
    // The left view starts at the window's origin, so both coordinate systems agree. The point
    // lies outside its 100-wide bounds and is still delivered to it.
    EXPECT_EQ(left->touches[2]->locationInView(left.get()), (Point{250, 50}));
    // The finger was lifted where the move had left it, so the previous location is the move's,
    // not the touch-down's.
    EXPECT_EQ(left->touches[2]->previousLocationInWindow(), (Point{250, 50}));
    // The entry stored at touch-down now reads Ended because the touch object is updated in place.
    // Code that needs an earlier phase or location has to copy it at the time.
    EXPECT_EQ(left->touches[0]->phase(), TouchPhase::Ended);
}

TEST(Touches, UnhandledTouchesGoUpToTheSuperviewAndTheController) {
    testsupport::TestHost host;
    auto controller = std::make_shared<RecordingController>();
    auto screen = controller->view();
    screen->setFrame(Rect::make(0, 0, 1024, 768));
    auto plain = View::make(Rect::make(10, 10, 100, 100));
    screen->addSubview(plain);
    auto holder = std::make_shared<TouchRecorder>(Rect::make(500, 10, 200, 200));
    auto inner = View::make(Rect::make(10, 10, 50, 50));
    holder->addSubview(inner);
    screen->addSubview(holder);
    host.window().addSubview(screen);
    // This hits the plain view, which does not handle touches. The touch passes to its superview,
    // the controller's view, and from there to the controller.
    host.tap({20, 20});
    EXPECT_EQ(controller->log, (std::vector<std::string>{"controller began"}));
    // The inner view covers x 510 to 560 and y 20 to 70 in the window, so it is the one hit. The
    // touch climbs one level and stops at the recorder.
    host.tap({520, 20});
    EXPECT_EQ(holder->log, (std::vector<std::string>{"began", "ended"}));
}

TEST(Touches, SeveralFingersAndTheExclusiveAndMultipleTouchRules) {
    testsupport::TestHost host;
    auto a = std::make_shared<TouchRecorder>(Rect::make(0, 0, 100, 100));
    auto b = std::make_shared<TouchRecorder>(Rect::make(200, 0, 100, 100));
    host.window().addSubview(a);
    host.window().addSubview(b);
    auto& w = host.window();
    w.touchDown(1, {10, 10});
    w.touchDown(2, {210, 10});
    EXPECT_EQ(a->log.size(), 1u);
    EXPECT_EQ(b->log.size(), 1u) << "two fingers on two views";
    w.touchDown(3, {20, 20});
    EXPECT_EQ(a->log.size(), 1u) << "a second finger on a view without multiple touch";
    // The change counts for touches that begin later. Finger 3 is still down but is not delivered
    // after the fact: the log grows by one, for finger 4.
    a->multipleTouchEnabled = true;
    w.touchDown(4, {30, 30});
    EXPECT_EQ(a->log.size(), 2u);
    // Every finger is lifted, even the refused one, so that no touch carries over into the
    // exclusive part. The logs are cleared afterwards because lifting adds entries too.
    for (int f : {1, 2, 3, 4})
        w.touchUp(f, {0, 0});
    a->log.clear();
    b->log.clear();

    b->exclusiveTouch = true;
    w.touchDown(1, {10, 10});
    w.touchDown(2, {210, 10});
    EXPECT_TRUE(b->log.empty()) << "an exclusive view takes no touch while others have one";
    w.touchUp(1, {10, 10});
    // Finger 2 goes down again now that the other view is free. The exclusive view takes it, and
    // that is why finger 3 is then turned away.
    w.touchDown(2, {210, 10});
    w.touchDown(3, {10, 10});
    // Both entries come from finger 1; finger 3 would have added a second "began".
    EXPECT_EQ(a->log, (std::vector<std::string>{"began", "ended"}))
        << "nothing else gets a touch while the exclusive view has one";
}

TEST(Button, HighlightsWhilePressedAndFiresTouchDownAndTouchUpInside) {
    testsupport::TestHost host;
    auto button = Button::make(Rect::make(100, 100, 100, 50));
    host.window().addSubview(button);
    std::vector<std::string> fired;
    button->addTarget(ControlEvent::TouchDown, [&](Button&) { fired.push_back("down"); });
    button->addTarget(ControlEvent::TouchUpInside, [&](Button&) { fired.push_back("up inside"); });
    auto& w = host.window();
    w.touchDown(1, {150, 120});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->state(), ControlState::Highlighted);
    w.touchUp(1, {150, 120});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(fired, (std::vector<std::string>{"down", "up inside"}));

    fired.clear();
    w.touchDown(1, {150, 120});
    // The point is far outside the button, and the highlight goes during the move, before the
    // finger is lifted.
    w.touchMove(1, {600, 600});
    EXPECT_FALSE(button->isHighlighted()) << "dragged away";
    w.touchUp(1, {600, 600});
    EXPECT_EQ(fired, (std::vector<std::string>{"down"})) << "a touch-up outside does not fire";

    fired.clear();
    button->setEnabled(false);
    host.tap({150, 120});
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(button->state(), ControlState::Disabled);
}

TEST(Button, ShowsTheValueOfItsStateOrElseTheNormalOne) {
    auto button = Button::make();
    // The trailing space is part of the title and must come back unchanged. With no state given, a
    // value is stored for the normal state.
    button->setTitle("Back ");
    button->setTitleColor(Color::fromRGB255(131, 20, 0));
    button->setTitle("Pressed", ControlState::Highlighted);
    EXPECT_EQ(button->currentTitle(), "Back ");
    EXPECT_EQ(button->title(ControlState::Highlighted), "Pressed");
    // Nothing was set for Selected, so the lookup falls back to the normal title and not to the
    // highlighted one.
    EXPECT_EQ(button->title(ControlState::Selected), "Back ");
    EXPECT_EQ(button->titleColor(ControlState::Disabled), Color::fromRGB255(131, 20, 0));
    button->setSelected(true);
    EXPECT_EQ(button->state(), ControlState::Selected);
}

TEST(LongPress, BeginsAfterTheMinimumPressAndCancelsTheTapInItsView) {
    testsupport::TestHost host;
    auto button = Button::make(Rect::make(100, 100, 100, 50));
    host.window().addSubview(button);
    int taps = 0;
    // State and time are copied at each report, since the recognizer's state changes as the press
    // goes on.
    std::vector<std::pair<GestureState, double>> reports;
    button->addTarget(ControlEvent::TouchUpInside, [&](Button&) { ++taps; });
    button->addGestureRecognizer(LongPressRecognizer::make(
        3.0, [&](GestureRecognizer& r) { reports.emplace_back(r.state(), host.now()); }));

    host.tap({150, 120}, 2.9);
    EXPECT_EQ(taps, 1) << "released before 3 s: a plain tap";
    EXPECT_TRUE(reports.empty());

    double down = host.now();
    int finger = host.newFinger();
    host.window().touchDown(finger, {150, 120});
    // Advancing 3.5 s runs past the 3 s mark. The report must carry down + 3.0 and not the end of
    // the advance, so the host's clock has to stand at the due time while the callback runs.
    host.advance(3.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, GestureState::Began);
    EXPECT_DOUBLE_EQ(reports[0].second, down + 3.0) << "at the 3-second mark, finger still down";
    EXPECT_FALSE(button->isHighlighted()) << "the button got touchesCancelled";
    // One touch-up, two outcomes: the recognizer reports its end, while the button, whose touch
    // was already cancelled, does not fire.
    host.window().touchUp(finger, {150, 120});
    EXPECT_EQ(taps, 1) << "the tap's touch-up never arrives";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].first, GestureState::Ended);

    reports.clear();
    // The finger ends 40 units away but still inside the button, which spans x 100 to 200. So it
    // is the distance that fails the press, not leaving the view.
    host.drag({150, 120}, {190, 120}, 4, 1.0, false);
    host.advance(3);
    EXPECT_TRUE(reports.empty()) << "moving more than the allowable movement fails the press";
}

TEST(Touches, QuickTapsAtOnePlaceCountUp) {
    testsupport::TestHost host;
    auto view = std::make_shared<TouchRecorder>(Rect::make(0, 0, 100, 100));
    host.window().addSubview(view);
    host.tap({50, 50});
    host.advance(0.1);
    // Five units away and 0.1 s later still counts as the same place and a quick repeat.
    host.tap({55, 50});
    host.advance(1);
    host.tap({50, 50});
    // Each tap adds two entries, began and ended, so the taps start at 0, 2 and 4. The counts are
    // read after all three taps, so a later tap must not change an earlier touch's count.
    ASSERT_EQ(view->touches.size(), 6u);
    EXPECT_EQ(view->touches[0]->tapCount(), 1);
    EXPECT_EQ(view->touches[2]->tapCount(), 2);
    EXPECT_EQ(view->touches[4]->tapCount(), 1) << "too late for a double tap";
}
