// Dialogs and popups drawn from our theme: the popups' first-in-first-out order and their
// timing, the dialog's place in its parent, and the dialog whose skin is missing.
#include "ThemeTestSupport.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvModalPopupController.h"
#include "ostrana/ui/OvModalPopupView.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::Value;
using themetest::GameThemeTest;

namespace {

// Keeps the ids in the order they come, so comparing the whole list also shows a button reported
// twice.
struct Presses : OvModalViewDelegate {
    void modalViewControllerButtonPressedWithId(OvModalViewController&,
                                                const std::string& id) override {
        ids.push_back(id);
    }
    std::vector<std::string> ids;
};

// Answers "(none)" when there is no popup or no view, so a comparison fails with readable text
// instead of following a null pointer.
std::string titleOf(OvModalPopupController* popup) {
    if (!popup || !popup->popupView())
        return "(none)";
    return (*popup->popupView()->uiElement())["title"].stringValue();
}

// The item's rectangle is in the skinned view's own coordinates; converting its centre to a null
// view gives the window's coordinates, which the tap needs.
void tapItem(testsupport::TestHost& host, OvSkinnedView& view, const std::string& id) {
    Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(id));
    host.tap(view.convertPointTo(rect.center(), nullptr));
}

} // namespace

TEST_F(GameThemeTest, PopupsComeOneAtATimeInTheOrderTheyWereQueuedAndStayThreeSeconds) {
    auto& window = host.makeWindow(platform::Screen::phone());
    auto& theme = OvTheming::sharedInstance();
    OvPopupQueue queue(window, false);
    queue.enqueue(theme.uiDescriptionForPopupWithTitle("First", "one"));
    queue.enqueue(theme.uiDescriptionForPopupWithTitle("Second", "two"));
    queue.enqueue(theme.uiDescriptionForPopupWithTitle("Third", "three"));
    queue.enqueue(std::make_shared<OvAbstractServerData>()); // no data: skipped
    EXPECT_EQ(titleOf(queue.current()), "First");
    // The popup on show is not counted among the waiting, and the record without data was never
    // queued: four were handed in, one is shown, two wait.
    EXPECT_EQ(queue.waiting(), 2u);
    auto* first = queue.current()->popupView();
    EXPECT_EQ(first->superview(), &window);
    EXPECT_EQ(first->bounds().size.width, 300) << "the popup skin's natural size";

    // The two steps stand on either side of the three seconds: at 2.95 the first popup must still
    // be there, at 3.05 the second must have taken its place.
    host.advance(2.95);
    EXPECT_EQ(titleOf(queue.current()), "First");
    host.advance(0.1);
    EXPECT_EQ(titleOf(queue.current()), "Second") << "the first is gone after 3.0 s";

    // A touch during the hold slides the popup away at once.
    host.advance(1.0);
    // A weak pointer, so that the test itself does not keep the view alive and can see later that
    // it was freed.
    std::weak_ptr<platform::View> second = queue.current()->view();
    // Worked out once, before the touch, because the popup starts to move away as soon as it is
    // tapped.
    platform::Point at = testsupport::TestHost::centerInWindow(*second.lock());
    host.tap(at, 0.01);
    EXPECT_TRUE(queue.current()->dismissed());
    // A second touch on a popup that is already closing must change nothing; the checks below
    // would fail if it also took "Third" away.
    host.tap(at, 0.01); // closing already
    host.advance(0.25);
    EXPECT_EQ(titleOf(queue.current()), "Third");
    EXPECT_TRUE(second.expired()) << "the touched popup is gone with its controller";

    // Counted from when "Third" appeared, at some point in the quarter second before, so its three
    // seconds are surely over.
    host.advance(3.1);
    EXPECT_EQ(queue.current(), nullptr);
    EXPECT_EQ(queue.waiting(), 0u);
    for (const auto& view : window.subviews())
        EXPECT_EQ(dynamic_cast<OvModalPopupView*>(view.get()), nullptr) << "nothing is left";
}

TEST_F(GameThemeTest, OnAPhoneThePopupWorkaroundBringsEachPopupAFifthOfASecondLate) {
    auto& window = host.makeWindow(platform::Screen::phone());
    OvPopupQueue queue(window, true);
    // Set before the first enqueue, which is when the popup would otherwise appear at once.
    queue.phoneWorkaround = true;
    queue.enqueue(OvTheming::sharedInstance().uiDescriptionForPopupWithTitle("Late", "b"));
    EXPECT_EQ(queue.current(), nullptr);
    // Just past the fifth of a second by which the workaround holds the popup back.
    host.advance(0.25);
    EXPECT_EQ(titleOf(queue.current()), "Late");
    // The game's window is landscape (orientation 3): the popup, turned a quarter and at a
    // fifth of its 300 × 50, has its frame's top-left point at (20, 288) and grows about
    // that frame's centre.
    ASSERT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(), 3);
    // Turned a quarter, 300 × 50 becomes 50 × 300, and a fifth of that is 10 × 60. From the
    // top-left point (20, 288) the centre is therefore (20 + 5, 288 + 30) = (25, 318).
    EXPECT_EQ(queue.current()->popupView()->center(), (platform::Point{25, 318}));
    host.advance(3.1);
    EXPECT_EQ(queue.current(), nullptr);
}

TEST_F(GameThemeTest, APopupHidesWhileTheDeviceTurnsAndComesBackAtTheNewPlace) {
    auto& window = host.makeWindow(platform::Screen::phone());
    OvPopupQueue queue(window, false);
    queue.enqueue(OvTheming::sharedInstance().uiDescriptionForPopupWithTitle("Turn", "b"));
    host.advance(1.0);
    auto* popup = queue.current()->popupView();
    auto& center = platform::NotificationCenter::defaultCenter();
    auto* session = &OvPrivateSession::sharedInstance();
    // The session is given as the sender, as in the other tests that announce a turn. The two
    // notifications are posted apart so that the hidden state between them can be checked.
    center.post(OvPrivateSession::kOrientationWillChangeNotification, session);
    EXPECT_TRUE(popup->isHidden());
    center.post(OvPrivateSession::kOrientationDidChangeNotification, session);
    EXPECT_FALSE(popup->isHidden());
    EXPECT_EQ(popup->alpha(), 1.0);
    int orientation = session->currentDeviceOrientation();
    // The expected place is asked of the controller for the orientation the session now reports,
    // so the test holds no coordinates of its own. The origin alone is compared, not the size.
    platform::Rect place = OvModalPopupController::rectForOrientation(orientation, false);
    EXPECT_EQ(popup->frame().minX(), place.minX());
    EXPECT_EQ(popup->frame().minY(), place.minY());
    // One second passed before the turn, so this makes 3.5 in all. Had the turn started the three
    // seconds again, the popup would still be on show after these 2.5.
    host.advance(2.5);
    EXPECT_EQ(queue.current(), nullptr) << "the turn does not hold it up";
}

TEST_F(GameThemeTest, OnATabletThePopupComesAtOnceWhateverTheWorkaround) {
    auto& window = host.makeWindow(platform::Screen::tablet());
    OvPopupQueue queue(window, false);
    queue.phoneWorkaround = true;
    queue.enqueue(OvTheming::sharedInstance().uiDescriptionForPopupWithTitle("Now", "b"));
    // The clock has not moved since the popup was queued, so any delay would leave "(none)" here.
    EXPECT_EQ(titleOf(queue.current()), "Now");
}

TEST_F(GameThemeTest, ADialogWhoseSkinIsMissingIsShownWithAnOkButtonThatClosesIt) {
    auto& window = host.makeWindow(platform::Screen::phone());
    auto parent = platform::View::make(window.bounds());
    window.addSubview(parent);
    Value element = Value::dictionary();
    // The type names a skin that the theme does not have, which is what sends the dialog to its
    // fallback.
    element.set("type", "dialog_nosuchskin");
    element.set("title", "Prize");
    element.set("body", "You won.");
    auto dialog = OvModalViewController::initWithUIDescription(
        OvTheming::uiDescriptionForElement(element, "dialog_nosuchskin"), *parent, false, false,
        false);
    ASSERT_TRUE(dialog);
    Presses presses;
    dialog->setDelegate(&presses);
    // With the game's theme the fallback is still a skinned view holding the element's texts; a
    // theme with no dialog skin gets a built-in panel instead, as the last test shows.
    EXPECT_TRUE(dialog->usesFallback());
    ASSERT_TRUE(dialog->skinnedView());
    const Value& shown = *dialog->skinnedView()->uiElement();
    EXPECT_EQ(shown["title"].stringValue(), "Prize");
    // The element came without a button text, so "OK" was put in by the dialog. Without it the
    // player would face a button with no label.
    EXPECT_EQ(shown["buttontext1"].stringValue(), "OK");
    // Half a second for the dialog to finish appearing before it is tapped, and the same again
    // afterwards before the delegate's list is read.
    host.advance(0.5);
    tapItem(host, *dialog->skinnedView(), "okbutton");
    host.advance(0.5);
    EXPECT_EQ(presses.ids, std::vector<std::string>{"okbutton"});
}

TEST_F(GameThemeTest, ADialogIsCentredInItsParentAndKeepsTwentyPointsAboveItInAPopover) {
    auto& window = host.makeWindow(platform::Screen::tablet());
    auto popover = platform::View::make(Rect::make(0, 0, 320, 300));
    window.addSubview(popover);
    auto& theme = OvTheming::sharedInstance();
    auto dialog = OvModalViewController::initWithUIDescription(
        theme.uiDescriptionForOneButtonDialogWithTitle("T", "B", "OK"), *popover, false, false,
        true);
    ASSERT_TRUE(dialog && dialog->skinnedView());
    host.advance(0.5);
    EXPECT_EQ(dialog->view()->frame(), popover->bounds());
    // Across, the 280-point panel is centred: (320 - 280) / 2 = 20. Down, centring would give (300
    // - 280) / 2 = 10, but a popover keeps at least 20 above the panel, so it is moved down and
    // ends exactly at the popover's lower edge, 300.
    EXPECT_EQ(dialog->skinnedView()->frame(), Rect::make(20, 20, 280, 280));

    auto plain = platform::View::make(Rect::make(0, 0, 480, 320));
    window.addSubview(plain);
    auto centred = OvModalViewController::initWithUIDescription(
        theme.uiDescriptionForOneButtonDialogWithTitle("T", "B", "OK"), *plain, false, false,
        false);
    host.advance(0.5);
    // Here both values come from plain centring: (480 - 280) / 2 = 100 and (320 - 280) / 2 = 20.
    EXPECT_EQ(centred->skinnedView()->frame(), Rect::make(100, 20, 280, 280));
    // The result is a null dialog, so callers must check it before use.
    EXPECT_FALSE(OvModalViewController::initWithUIDescription(
        std::make_shared<OvAbstractServerData>(), *plain, false, false, false))
        << "a description without data shows nothing";
}

TEST_F(GameThemeTest, ADialogOnTheTopWindowTurnsOnlyWhenTheWindowKeepsItsPortraitShape) {
    struct Case {
        const char* window;
        bool portraitWindow;
        platform::AffineTransform turn;
        platform::Point centre;
    };
    // The interface is landscape (orientation 3). This desktop's window takes that shape;
    // a window that keeps a phone's portrait coordinates needs the quarter turn.
    const Case cases[] = {
        {"landscape", false, platform::AffineTransform::identity(), {240, 160}},
        {"portrait", true, OvModalViewController::workaroundTransformForOrientation(3), {160, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        auto& window = host.makeWindow(platform::Screen::phone());
        // Must come before the dialog is made, since the dialog takes its turn from the window's
        // shape at that time.
        if (c.portraitWindow)
            window.setFrame(Rect::make(0, 0, 320, 480));
        // The expected turn is the one for orientation 3; under another orientation the cases
        // below would mean nothing.
        ASSERT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(), 3);
        auto dialog = OvModalViewController::initWithUIDescription(
            OvTheming::sharedInstance().uiDescriptionForOneButtonDialogWithTitle("T", "B", "OK"),
            window, true, false, false);
        ASSERT_TRUE(dialog && dialog->skinnedView());
        EXPECT_TRUE(dialog->isAttachedToMainWindow());
        host.advance(0.5);
        EXPECT_EQ(dialog->view()->transform(), c.turn);
        EXPECT_EQ(dialog->view()->center(), c.centre);
        // The view keeps landscape bounds in both cases and the transform alone differs, which is
        // why the panel has the same frame inside it either way.
        EXPECT_EQ(dialog->view()->bounds(), Rect::make(0, 0, 480, 320));
        EXPECT_EQ(dialog->skinnedView()->frame(), Rect::make(100, 20, 280, 280));
    }
}

TEST_F(GameThemeTest, ADialogInAPopoverOnAnOlderSystemFollowsItsParentHalfASecondAfterATurn) {
    struct Case {
        const char* system;
        bool inPopover;
        bool follows;
    };
    // The dialog follows its parent when both conditions hold, an older system and a popover; the
    // second and third cases each take one of them away.
    const Case cases[] = {{"4.3", true, true}, {"4.3", false, false}, {"6.1", true, false}};
    auto& window = host.makeWindow(platform::Screen::tablet());
    auto& session = OvPrivateSession::sharedInstance();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.inPopover ? " in a popover" : ""));
        // Set before the dialog is made, so that the whole life of the dialog runs under this
        // version.
        OvPrivateSession::setSystemVersionForTesting(std::string(c.system));
        auto popover = platform::View::make(Rect::make(0, 0, 320, 400));
        window.addSubview(popover);
        auto dialog = OvModalViewController::initWithUIDescription(
            OvTheming::sharedInstance().uiDescriptionForOneButtonDialogWithTitle("T", "B", "OK"),
            *popover, false, false, c.inPopover);
        ASSERT_TRUE(dialog);
        host.advance(0.5);
        // The popover takes its new shape as the device turns.
        popover->setBounds(Rect::make(0, 0, 320, 600));
        center.post(OvPrivateSession::kOrientationWillChangeNotification, &session);
        center.post(OvPrivateSession::kOrientationDidChangeNotification, &session);
        // The parent is already 600 high at this point, so the old height shows that the dialog
        // waits instead of resizing with the notification.
        EXPECT_EQ(dialog->view()->frame(), Rect::make(0, 0, 320, 400)) << "not at once";
        // A hundredth of a second past the delay, so the check does not depend on what happens
        // exactly at its end.
        host.advance(OvModalViewController::kRotationResizeDelay + 0.01);
        EXPECT_EQ(dialog->view()->frame(),
                  c.follows ? Rect::make(0, 0, 320, 600) : Rect::make(0, 0, 320, 400));
        // Takes this case's popover, and the dialog's view in it, out of the window that all three
        // cases share.
        popover->removeFromSuperview();
    }
    // The version is set for the whole process, so it is cleared here, or later tests would run as
    // if on the last case's system.
    OvPrivateSession::setSystemVersionForTesting(std::nullopt);
}

TEST_F(GameThemeTest, ADialogLetGoBeforeItsTurnSettlesLeavesNothingPending) {
    auto& window = host.makeWindow(platform::Screen::tablet());
    // Version 4.3 together with the popover flag is the combination that schedules a resize after
    // a turn; with another one this test would pass without proving anything.
    OvPrivateSession::setSystemVersionForTesting(std::string("4.3"));
    auto popover = platform::View::make(Rect::make(0, 0, 320, 400));
    window.addSubview(popover);
    auto dialog = OvModalViewController::initWithUIDescription(
        OvTheming::sharedInstance().uiDescriptionForOneButtonDialogWithTitle("T", "B", "OK"),
        *popover, false, false, true);
    ASSERT_TRUE(dialog);
    // Holding the view keeps it alive after the dialog is gone, so its frame can still be read at
    // the end.
    auto view = dialog->view();
    platform::NotificationCenter::defaultCenter().post(
        OvPrivateSession::kOrientationDidChangeNotification, &OvPrivateSession::sharedInstance());
    // The new height gives a leftover timer something to do: if it still fired, the view would
    // grow from 400 to 600.
    popover->setBounds(Rect::make(0, 0, 320, 600));
    dialog.reset();
    // One second is well past the delay after which the resize would have come.
    host.advance(1);
    EXPECT_EQ(view->frame(), Rect::make(0, 0, 320, 400)) << "the freed dialog's timer is gone";
    OvPrivateSession::setSystemVersionForTesting(std::nullopt);
}

// Built on ThemeTest and not on GameThemeTest, so that the test can choose a package without
// dialog skins.
class BareThemeTest : public themetest::ThemeTest {};

TEST_F(BareThemeTest, WithoutAnyDialogSkinTheDialogIsABuiltInPanelThatCanBeClosed) {
    // The package has to exist before the theme is selected by name.
    writeMinimalPackage();
    OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    auto& window = host.makeWindow(platform::Screen::phone());
    auto parent = platform::View::make(window.bounds());
    window.addSubview(parent);
    auto dialog = OvModalViewController::initWithUIDescription(
        OvTheming::sharedInstance().uiDescriptionForNoConnection(), *parent, false, false, false);
    ASSERT_TRUE(dialog);
    Presses presses;
    dialog->setDelegate(&presses);
    EXPECT_TRUE(dialog->usesFallback());
    // The built-in panel has a button of its own, reached directly because there is no skin item
    // to look up; tapping its centre must report kFallbackButtonId, once.
    ASSERT_TRUE(dialog->fallbackButton());
    host.advance(0.5);
    host.tap(testsupport::TestHost::centerInWindow(*dialog->fallbackButton()));
    host.advance(0.5);
    EXPECT_EQ(presses.ids, std::vector<std::string>{OvModalViewController::kFallbackButtonId});
}
