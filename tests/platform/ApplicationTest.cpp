/*
 * Drives the application object through launch, interruption, background and return, and checks
 * what its delegate, observers, timers and animations see on the way. LifeCycle writes the calls
 * into one list together with the state the application reports during the call, so a comparison
 * of that list checks order and state at once. The application, the main screen, the main run loop
 * and the default notification centre are shared objects, which is why the tests fetch them and do
 * not build their own. The later tests cover how a window takes its root controller's orientation,
 * modal controllers, and the layout and buttons of an alert.
 */
#include "platform/ui/Application.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class LifeCycle : public ApplicationDelegate, public AnimationDelegate {
public:
    bool didFinishLaunching(Application& app) override { return note("launch", app); }
    void willResignActive(Application& app) override { note("resign", app); }
    void didEnterBackground(Application& app) override {
        note("background", app);
        // Counted inside the callback, because the animations are removed right after it returns.
        // Without a layer the count is 0.
        animationsWhenBackgrounded = layer ? layer->animationCount() : 0;
    }
    void willEnterForeground(Application& app) override { note("foreground", app); }
    void didBecomeActive(Application& app) override { note("active", app); }
    void willTerminate(Application& app) override { note("terminate", app); }
    void animationDidStop(const std::shared_ptr<const Animation>&, bool finished) override {
        events.push_back(finished ? "stop finished" : "stop removed");
    }

    // Adds the state as it is during the callback, so an application that changed its state too
    // late or too early would show up in the text. The true it returns serves as the result of
    // didFinishLaunching.
    bool note(const char* what, Application& app) {
        std::string state = app.state() == ApplicationState::Active     ? "active"
                            : app.state() == ApplicationState::Inactive ? "inactive"
                                                                        : "background";
        events.push_back(std::string(what) + " (" + state + ")");
        return true;
    }
    std::vector<std::string> events;
    std::shared_ptr<Layer> layer;
    std::size_t animationsWhenBackgrounded = 0;
};

// Narrows the orientations to portrait; Landscape below leaves the inherited choice as it is.
class Portrait : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override {
        return InterfaceOrientationMask::kPortrait;
    }
};

class Landscape : public ViewController {
public:
    void willRotateToInterfaceOrientation(InterfaceOrientation o, double) override {
        rotations.push_back(static_cast<int>(o));
    }
    std::vector<int> rotations;
};

} // namespace

TEST(Application, RunsTheLifeCycleInThePhonesOrderAndRemovesAnimationsAfterTheBackgroundCall) {
    testsupport::TestHost host;
    auto delegate = std::make_shared<LifeCycle>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    app.launch();
    auto view = View::make(Rect::make(0, 0, 10, 10));
    host.window().addSubview(view);
    delegate->layer = view->layer();
    BasicAnimation spin;
    spin.keyPath = "transform.rotation.z";
    spin.fromValue = 0.0;
    spin.toValue = 6.28;
    spin.duration = 1;
    // Practically endless, so a stop in this test can only come from a removal.
    spin.repeatCount = 2147483648.0;
    spin.delegate = delegate;
    view->layer()->addAnimation(spin, "spin");
    app.sendToBackground();
    EXPECT_EQ(delegate->animationsWhenBackgrounded, 1u) << "still there during the callback";
    EXPECT_EQ(view->layer()->animationCount(), 0u);
    app.returnToForeground();
    app.terminate();
    // Going to the background from the active state passes through inactive first, and the way
    // back does the same in reverse. "stop removed" after "background" shows that the delegate is
    // called while the animation is still in place.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"launch (inactive)", "active (active)", "resign (inactive)",
                                        "background (background)", "stop removed",
                                        "foreground (inactive)", "active (active)",
                                        "terminate (active)"}));
}

TEST(Application, PostsEachMomentRightAfterTheDelegatesCall) {
    testsupport::TestHost host;
    auto delegate = std::make_shared<LifeCycle>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    auto& center = NotificationCenter::defaultCenter();
    // The observers write into the delegate's own list, so a post that came before the delegate's
    // call would stand in front of it.
    for (const char* name :
         {Application::kDidBecomeActiveNotification, Application::kWillResignActiveNotification,
          Application::kDidEnterBackgroundNotification,
          Application::kWillEnterForegroundNotification, Application::kWillTerminateNotification,
          Application::kSignificantTimeChangeNotification})
        center.addObserver(delegate.get(), name, [&](const Notification& notification) {
            EXPECT_EQ(notification.object, &app);
            delegate->events.push_back("posted " + notification.name);
        });
    app.launch();
    app.resignActive();
    app.becomeActive();
    app.sendToBackground();
    app.returnToForeground();
    // LifeCycle has no callback for this moment, so it appears in the list as a post alone.
    app.significantTimeChange();
    app.terminate();
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{
                  "launch (inactive)", "active (active)", "posted ApplicationDidBecomeActive",
                  "resign (inactive)", "posted ApplicationWillResignActive", "active (active)",
                  "posted ApplicationDidBecomeActive", "resign (inactive)",
                  "posted ApplicationWillResignActive", "background (background)",
                  "posted ApplicationDidEnterBackground", "foreground (inactive)",
                  "posted ApplicationWillEnterForeground", "active (active)",
                  "posted ApplicationDidBecomeActive", "posted ApplicationSignificantTimeChange",
                  "terminate (active)", "posted ApplicationWillTerminate"}));
    // The notification centre outlives this test, while the observers hold references to its
    // locals; left in place, a later post would reach dead objects.
    center.removeObserver(delegate.get());
}

TEST(Application, AnInterruptionResignsAndReturnsWithoutTheBackground) {
    testsupport::TestHost host;
    auto delegate = std::make_shared<LifeCycle>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    app.launch();
    auto view = View::make(Rect::make(0, 0, 10, 10));
    host.window().addSubview(view);
    BasicAnimation fade;
    fade.keyPath = "opacity";
    fade.fromValue = 0.0;
    fade.toValue = 1.0;
    fade.duration = 5;
    view->layer()->addAnimation(fade, "fade");
    app.resignActive();
    // A second resign while inactive is ignored, and so is a second becomeActive below; a repeated
    // call must not reach the delegate again.
    app.resignActive();
    app.returnToForeground(); // not in the background: nothing
    app.becomeActive();
    app.becomeActive();
    EXPECT_EQ(view->layer()->animationCount(), 1u) << "an interruption removes no animation";
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"launch (inactive)", "active (active)",
                                                          "resign (inactive)", "active (active)"}));
    app.sendToBackground();
    app.becomeActive(); // in the background only the foreground path returns
    EXPECT_EQ(app.state(), ApplicationState::Background);
}

TEST(Application, InTheBackgroundTheTimersStandStillAndGoOnAfterTheReturn) {
    testsupport::TestHost host;
    auto delegate = std::make_shared<LifeCycle>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    app.launch();
    // Counts a timer of 60 ticks a second. Being inactive leaves it running, so the second spent
    // in the interruption brings it from 60 to 120.
    int ticks = 0;
    auto tick = Timer::schedule(1.0 / 60, true, [&](Timer&) { ++ticks; });
    host.advance(1.0);
    EXPECT_EQ(ticks, 60);
    app.resignActive(); // an interruption holds nothing
    host.advance(1.0);
    EXPECT_EQ(ticks, 120);
    app.becomeActive();
    app.sendToBackground();
    EXPECT_TRUE(RunLoop::main().timersSuspended());
    host.advance(15.0);
    EXPECT_EQ(ticks, 120) << "no tick while away";
    app.returnToForeground();
    EXPECT_FALSE(RunLoop::main().timersSuspended());
    host.advance(1.0);
    // The 15 s in the background are not made up for: the return adds the 60 ticks of the
    // following second, not the 900 that would have fallen due meanwhile.
    EXPECT_EQ(ticks, 180);
}

TEST(Application, TheWindowTakesTheLandscapeInterfaceOfItsRootController) {
    testsupport::TestHost host;
    // Has to come before the windows are made, since they take their size from the main screen.
    Screen::setMain(Screen::tallPhone());
    auto window = Window::make(Screen::main().bounds());
    auto controller = std::make_shared<Landscape>();
    window->setRootViewController(controller);
    // The screen is 320 × 568 upright. Setting the root controller turns the window's bounds to
    // landscape, and the controller's view fills them.
    EXPECT_EQ(window->bounds().size, (Size{568, 320}));
    EXPECT_EQ(controller->view()->frame(), Rect::make(0, 0, 568, 320));
    // The controller is told of the turn exactly once.
    EXPECT_EQ(controller->rotations, (std::vector<int>{3}));
    auto portrait = Window::make(Screen::main().bounds());
    portrait->setRootViewController(std::make_shared<Portrait>());
    // The same screen keeps its upright size for a controller that supports portrait only.
    EXPECT_EQ(portrait->bounds().size, (Size{320, 568}));
    EXPECT_EQ(Screen::tablet().idiom(), UserInterfaceIdiom::Pad);
    EXPECT_EQ(Screen::phone().bounds().size, (Size{320, 480}));
}

TEST(Application, ModalControllersSlideInAndOut) {
    testsupport::TestHost host;
    auto root = std::make_shared<Landscape>();
    host.window().addSubview(root->view());
    auto sheet = std::make_shared<ViewController>();
    bool shown = false, gone = false;
    // The completion runs when the slide has ended, so the flag is looked at after the clock has
    // moved; half a second covers the slide in either direction.
    root->presentViewController(sheet, true, [&] { shown = true; });
    EXPECT_EQ(root->presentedViewController(), sheet.get());
    host.advance(0.5);
    EXPECT_TRUE(shown);
    EXPECT_EQ(sheet->view()->frame(), host.window().bounds());
    root->dismissViewController(true, [&] { gone = true; });
    host.advance(0.5);
    EXPECT_TRUE(gone);
    // Dismissing takes the sheet's view out of the window as well as clearing the link from the
    // presenting controller.
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(AlertView, PressingAButtonRemovesItAndReportsTheIndex) {
    testsupport::TestHost host;
    std::vector<int> pressed;
    auto alert = AlertView::make("Rate Tottermere", "Enjoying the game?", "No, Thanks",
                                 {"Rate It Now", "Remind Me Later"});
    alert->onDismiss = [&](AlertView&, int index) { pressed.push_back(index); };
    alert->show(&host.window());
    EXPECT_TRUE(alert->isVisible());
    // The cancel button comes first with index 0 and the others follow in the order given, so
    // buttons()[1] is "Rate It Now" and reports 1.
    ASSERT_EQ(alert->buttons().size(), 3u);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    // The tap goes in at the button's centre in window coordinates, so it has to find the button
    // the way a finger would.
    host.tap(testsupport::TestHost::centerInWindow(*alert->buttons()[1]));
    EXPECT_EQ(pressed, (std::vector<int>{1}));
    EXPECT_FALSE(alert->isVisible());
}

// The message takes the lines it needs, between the title and the buttons, and the whole
// alert keeps inside a phone's window, for a short message and for the rate prompt's long one.
TEST(AlertView, TheMessageHasRoomForItsLinesBetweenTheTitleAndTheButtons) {
    const std::string messages[] = {
        "Enjoying the game?",
        "If you enjoy playing Tottermere, would you mind taking a moment to rate it? It won't "
        "take more than a minute. Thanks for your support!",
        "First line\nSecond line\nThird line"};
    for (const auto& message : messages) {
        // A fresh host and window for each message, so one alert cannot affect the layout of the
        // next.
        testsupport::TestHost host;
        auto& window = host.makeWindow(Screen::phone());
        auto alert = AlertView::make("Rate Tottermere", message, "No, Thanks",
                                     {"Rate Tottermere", "Remind me later"});
        alert->show(&window);
        ASSERT_TRUE(alert->isVisible());
        const View& box = *alert->subviews().at(0);
        // Relies on the order of the subviews: the title is the first in the box and the message
        // the second. Adding a view in front of them makes the casts pick the wrong one or return
        // null, which the assertion below catches in the null case.
        const auto* title = dynamic_cast<const Label*>(box.subviews().at(0).get());
        const auto* text = dynamic_cast<const Label*>(box.subviews().at(1).get());
        ASSERT_TRUE(title && text);
        // Wraps the text at the width the label really got, so the lines counted are those it has
        // to show.
        auto lines = TextMetrics::wrap(text->text, text->font, text->bounds().width());
        double needed =
            static_cast<double>(lines.size() - 1) * TextMetrics::lineHeight(text->font) +
            TextMetrics::glyphHeight(text->font);
        EXPECT_GE(text->frame().height(), needed) << message;
        // Frames can be compared like this as long as the labels and the buttons share one
        // superview.
        EXPECT_GE(text->frame().minY(), title->frame().maxY()) << message;
        EXPECT_GE(alert->buttons().front()->frame().minY(), text->frame().maxY()) << message;
        // The box lies inside the alert, so its rectangle is converted out of its own coordinates
        // before it is held against the window's height.
        Rect shown = box.convertRectTo(box.bounds(), nullptr);
        EXPECT_GE(shown.minY(), 0) << message;
        EXPECT_LE(shown.maxY(), window.bounds().height()) << message;
    }
}
