// The phone's full-screen container against the local service: the basic look on the
// splash page, links, the back and close buttons, the signed-in look with its bar page
// and tabs, and the frames of the page animations.
#include "ContainerTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "platform/foundation/NotificationCenter.h"

using containertest::ContainerFixture;
using containertest::hasData;
using containertest::urlOf;
using platform::Rect;

namespace {

// Finds the open container by downcasting the activation's root controller. The cast gives null
// both when nothing is open and when the root is another kind of controller, so one check covers
// both. Call it after an activation and stop using the reference once the interface has closed.
OvGlobalNavController& phoneContainer() {
    auto* phone = dynamic_cast<OvGlobalNavController*>(
        OvInterfaceActivation::sharedInstance().rootViewController());
    // A fatal gtest assertion can't be used here, as it returns without a value. The exception
    // fails the calling test instead of letting it go on with a null container.
    if (!phone)
        throw std::runtime_error("no phone container is open");
    return *phone;
}

} // namespace

// Walks one page in and back out at the basic look. The same back button first returns from the
// second page and then, with one page left in the history, closes the whole interface.
TEST(PhoneContainer, OpensOnTheSplashFollowsALinkGoesBackAndClosesAtTheRoot) {
    ContainerFixture f;
    // The friends page is served first because the splash row needs its address as the link
    // target.
    std::string friends =
        f.servePage("friends.ouid", ContainerFixture::rowsJson("Friends", {{"Ann", ""}}));
    f.servePage("splash.ouid", ContainerFixture::rowsJson("Welcome", {{"Friends", friends}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    ASSERT_TRUE(activation.isOstranaUIActive());
    auto& phone = phoneContainer();
    EXPECT_EQ(phone.view()->superview(), &f.host.window()) << "over the top window";
    EXPECT_FALSE(phone.isGlobalLook());
    // Activation returns before the page has come in from the service, so the content can only be
    // checked after this wait.
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    EXPECT_EQ(urlOf(phone.primaryPage()), f.local.url("lite/splash.ouid"));
    EXPECT_TRUE(f.requested("/lite/splash.ouid"));
    EXPECT_FALSE(f.requested("/lite/globalnav.ouid")) << "the basic look has no bar page";

    // The phone lies on its side: the bar on the left, the page area right of it.
    auto* bar = phone.visibleNavBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->skinDescription(),
              OvTheming::sharedInstance().getSkinDescription("basicnav_landscape"));
    EXPECT_EQ(bar->frame(), Rect::make(0, 0, 160, 320));
    EXPECT_TRUE(phone.portraitNavBar()->isHidden());
    // The screen is 480 wide on its side: the bar takes 0 to 160 and the page area the remaining
    // 320, from x = 160.
    EXPECT_EQ(phone.primaryPage()->view()->frame(), Rect::make(160, 0, 320, 320));

    f.tapRow(*phone.primaryPage(), 0, 0);
    // The address and the end of the slide are awaited together, as the frame checked below is the
    // resting one. The data is a separate wait, since a page can be on show before its document
    // arrives.
    ASSERT_TRUE(
        f.settle([&] { return urlOf(phone.primaryPage()) == friends && !phone.incomingPage(); }));
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    // Splash and friends: a followed link adds to the history, where a tab or a sign-in page
    // leaves a single entry.
    EXPECT_EQ(phone.urlHistoryCount(), 2u);
    EXPECT_EQ(phone.primaryPage()->view()->frame(), Rect::make(160, 0, 320, 320))
        << "slid in from the right to the page area";

    f.tapItem(*bar, "backbutton");
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/splash.ouid") &&
               !phone.incomingPage();
    }));
    // Going back drops the friends page from the history rather than adding the splash a second
    // time.
    EXPECT_EQ(phone.urlHistoryCount(), 1u);
    EXPECT_EQ(f.closes, 0);

    // At the root of the basic look the back button closes the interface.
    auto view = phone.view();
    f.tapItem(*bar, "backbutton");
    EXPECT_FALSE(activation.isOstranaUIActive());
    // Asked through the view taken before the tap, so the check does not go through the container
    // after it has closed.
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(f.closes, 1);
    // Moves the clock on with the interface closed, so that work due within 0.1 s runs while the
    // fixture still exists.
    f.host.advance(0.1);
}

// Starts at the basic look and switches to the global one through a link in the page itself. It
// then checks the root, tab and close rules that differ from the basic look.
TEST(PhoneContainer, SigningInShowsTheGlobalBarsWithTheirPageAndTabsOpenTheirPages) {
    ContainerFixture f;
    f.servePage("splash.ouid",
                ContainerFixture::rowsJson("Welcome", {{"Sign in", "ostrana://activateui"}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = phoneContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));

    // The row's target is a command address, not a page: following it changes the look of the open
    // container, which is the same object before and after.
    f.tapRow(*phone.primaryPage(), 0, 0);
    ASSERT_TRUE(f.settle([&] { return phone.isGlobalLook(); }));
    // The bar is asked for only after the look has changed, so the skin, label and button checks
    // below read the bar of the global look.
    auto* bar = phone.visibleNavBar();
    EXPECT_EQ(bar->skinDescription(),
              OvTheming::sharedInstance().getSkinDescription("globalnav_landscape"));
    // The bar page fills the bars' labels; the launch page is the default tab's.
    ASSERT_TRUE(f.settle([&] { return (*bar->uiElement())["profilelabel"].isString(); }));
    // The wait above ends as soon as the label is a string at all; this line checks that it is the
    // right text.
    EXPECT_EQ((*bar->uiElement())["profilelabel"].stringValue(), "Profile");
    EXPECT_EQ(bar->depressedButton(), std::optional<std::string>("profiletab"));
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    EXPECT_EQ(urlOf(phone.primaryPage()), f.local.url("lite/player.ouid"));
    // The back button is disabled at the root, which is why the tap below must change nothing. At
    // the root of the basic look the same button closes the interface.
    EXPECT_EQ(bar->disabledItem(), std::optional<std::string>("backbutton"));

    // The root of the global look: back does nothing.
    f.tapItem(*bar, "backbutton");
    // Gives a wrongly started close or page change time to show before the checks that nothing
    // happened.
    f.host.advance(0.1);
    EXPECT_TRUE(activation.isOstranaUIActive());
    EXPECT_EQ(urlOf(phone.primaryPage()), f.local.url("lite/player.ouid"));

    // The tab is selected at once, while its page still has to be fetched and slid in; hence the
    // direct check first and the wait after it.
    f.tapItem(*bar, "challengestab");
    EXPECT_EQ(phone.selectedTabId(), std::optional<std::string>("challengestab"));
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/challenges.ouid") &&
               !phone.incomingPage();
    }));
    EXPECT_EQ(phone.urlHistoryCount(), 1u) << "a tab starts the history afresh";
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    // Pressing the selected tab again at its first page does nothing.
    auto* shown = phone.primaryPage();
    f.tapItem(*bar, "challengestab");
    f.host.advance(0.5);
    // Compares the controller, not the address: a reload of the same page would keep the address
    // but put another controller in its place.
    EXPECT_EQ(phone.primaryPage(), shown);

    f.tapItem(*bar, "closebutton");
    EXPECT_FALSE(activation.isOstranaUIActive());
    EXPECT_EQ(f.closes, 1);
    f.host.advance(0.1);
}

// The container does not close by itself when its first page can't be had. The page puts up a
// dialog, and the interface goes away only when that is answered.
TEST(PhoneContainer, AFailingFirstPageClosesTheInterface) {
    ContainerFixture f;
    f.local.service().script({.path = "/lite/splash.ouid", .status = 500, .body = "down"});
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = phoneContainer();
    // The page says so with the no-connection dialog; its answer reports the failure.
    ASSERT_TRUE(f.settle([&] { return phone.primaryPage()->modalViewController() != nullptr; }));
    auto* page = phone.primaryPage();
    // Answers the dialog by calling the page's handler directly instead of tapping. The close
    // happens within this call, as the next line checks it without moving the clock, so the page
    // must not be used afterwards.
    page->modalViewControllerButtonPressedWithId(*page->modalViewController(), "okbutton");
    EXPECT_FALSE(activation.isOstranaUIActive());
    EXPECT_EQ(f.closes, 1);
    f.host.advance(0.1);
}

// Sets up session state by hand without ever opening a container, then checks that a close still
// resets each piece of it and tells the host once.
TEST(PhoneContainer, ClosingWithNothingOpenStillEndsWhatTheInterfaceStarted) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    auto& session = OvPrivateSession::sharedInstance();
    session.startLocationManager();
    // Switched off first, so that finding it on after the close proves the close did it.
    session.analytics().postCurrentSessionAnalytics = false;
    // The address comes in while no container is open; the close must leave none pending, or a
    // later activation could find it.
    activation.applicationHandleOpenURL(std::string("tottermere://specific_challenge.ouid"));
    activation.deactivateOstranaUI();
    EXPECT_EQ(f.closes, 1) << "the host is told, as after any close";
    EXPECT_TRUE(session.analytics().postCurrentSessionAnalytics);
    EXPECT_FALSE(session.locationManager()->isUpdating());
    EXPECT_FALSE(activation.pendingIncomingUrlString());
    EXPECT_FALSE(activation.isOstranaUIActive());
    EXPECT_EQ(f.host.window().subviews().size(), 0u);
}

// Activates twice with different tabs and checks that the root controller is the same object and
// that the window holds one view, not two stacked ones.
TEST(PhoneContainer, ASecondActivationKeepsTheOneContainer) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto* first = activation.rootViewController();
    activation.activateMainUIOnTabId("challengestab", std::nullopt, true);
    EXPECT_EQ(activation.rootViewController(), first);
    EXPECT_EQ(f.host.window().subviews().size(), 1u);
}

// Checks the start and end frames as plain functions of kind and orientation, with no container or
// clock needed.
TEST(PhoneContainer, PageAnimationsStartAndEndWhereTheirKindSays) {
    struct Case {
        int kind;
        bool landscape;
        Rect start;
        Rect end;
    };
    // The resting area is 320 by 320, at x = 160 in landscape and x = 0 in portrait. Kind 1 enters
    // one width to the right (160 + 320 = 480), kind 2 from below (y = 320) and kind 3 from the
    // left (160 - 320 = -160). Kind 4 runs the other way, leaving to the right, and kind 0 stays
    // put. Kind 9 has no frames of its own and gets those of kind 1.
    const Case cases[] = {
        {0, true, Rect::make(160, 0, 320, 320), Rect::make(160, 0, 320, 320)},
        {1, true, Rect::make(480, 0, 320, 320), Rect::make(160, 0, 320, 320)},
        {1, false, Rect::make(320, 0, 320, 320), Rect::make(0, 0, 320, 320)},
        {2, true, Rect::make(160, 320, 320, 320), Rect::make(160, 0, 320, 320)},
        {2, false, Rect::make(0, 320, 320, 320), Rect::make(0, 0, 320, 320)},
        {3, true, Rect::make(-160, 0, 320, 320), Rect::make(160, 0, 320, 320)},
        {3, false, Rect::make(-320, 0, 320, 320), Rect::make(0, 0, 320, 320)},
        {4, true, Rect::make(160, 0, 320, 320), Rect::make(480, 0, 320, 320)},
        {4, false, Rect::make(0, 0, 320, 320), Rect::make(320, 0, 320, 320)},
        {9, false, Rect::make(320, 0, 320, 320), Rect::make(0, 0, 320, 320)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.landscape ? " landscape" : " portrait"));
        EXPECT_EQ(OvGlobalNavController::rectForBeforeAnimation(c.kind, c.landscape), c.start);
        EXPECT_EQ(OvGlobalNavController::rectForAfterAnimation(c.kind, c.landscape), c.end);
    }
}

// A message that arrives while the interface is open does not change the page by itself: it raises
// a dialog, and its page is opened only once the dialog is answered.
TEST(PhoneContainer, APushMessageWhileOpenAsksAndOkOpensItsPage) {
    ContainerFixture f;
    std::string result = f.servePage("challenge_results.ouid",
                                     ContainerFixture::rowsJson("Result", {{"You won", ""}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = phoneContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));

    platform::Value note = platform::Value::dictionary();
    // Given as a bare page name; the wait at the end compares against the full address on the
    // local service, so the name has to be resolved on the way.
    note.set("href", "challenge_results.ouid");
    platform::Value aps = platform::Value::dictionary();
    aps.set("alert", "Ann beat your score");
    note.set("aps", aps);
    activation.applicationDidReceiveRemoteNotification(note);
    ASSERT_TRUE(phone.noticeDialog());
    phone.modalViewControllerButtonPressedWithId(*phone.noticeDialog(), "button1");
    // The dialog is gone as soon as the answer is handled, before the page has arrived.
    EXPECT_FALSE(phone.noticeDialog());
    ASSERT_TRUE(
        f.settle([&] { return urlOf(phone.primaryPage()) == result && !phone.incomingPage(); }));

    // Without an alert text nothing is shown.
    note.set("aps", platform::Value::dictionary());
    // The note still carries its page name, so it is the missing alert text alone that keeps the
    // dialog away.
    activation.applicationDidReceiveRemoteNotification(note);
    EXPECT_FALSE(phone.noticeDialog());
}

// Covers both ways a sign-in replaces the top page: a refresh, which loads the current address
// again, and a login that brings an address of its own. Neither may add to the history.
TEST(PhoneContainer, ASocialSignInShowsItsPageAfreshInPlaceOfTheTopOne) {
    ContainerFixture f;
    std::string after = f.servePage("signed_in.ouid", ContainerFixture::rowsJson("Hi", {}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = phoneContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    std::string splash = f.local.url("lite/splash.ouid");
    // Counts the service's requests for the splash page; each match adds one, as true converts to
    // 1. The address on show is the same before and after a refresh, so only the request count can
    // tell a new fetch from a cached page.
    auto fetches = [&] {
        int n = 0;
        for (const auto& request : f.local.service().requests())
            n += request.path == "/lite/splash.ouid";
        return n;
    };
    // Taken as a baseline, so the test does not depend on how many fetches the opening itself
    // needed.
    int before = fetches();

    phone.facebookSessionRequiredPageRefresh();
    ASSERT_TRUE(f.settle([&] { return fetches() > before; }))
        << "fetched again, not taken from the cache";
    ASSERT_TRUE(f.settle([&] { return urlOf(phone.primaryPage()) == splash; }));
    EXPECT_EQ(phone.urlHistoryCount(), 1u) << "in place of the stale page";

    phone.twitterUserLogin(after);
    ASSERT_TRUE(f.settle(
        [&] { return urlOf(phone.primaryPage()) == after && hasData(phone.primaryPage()); }));
    EXPECT_EQ(phone.urlHistoryCount(), 1u);
}

// Drives rotations through the session's pair of calls: the first is given the orientation to
// come, the second the one just left. The container is laid out again only at the second call.
TEST(PhoneContainer, TheSessionsRotationsLayTheContainerOutAgain) {
    ContainerFixture f;
    f.servePage("splash.ouid", ContainerFixture::rowsJson("Welcome", {{"Ann", ""}, {"Bo", ""}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = phoneContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    // The frames below and the arguments of the rotation calls rest on starting from orientation
    // 3, on its side.
    ASSERT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(), 3);
    auto* page = phone.primaryPage();
    // A small scroll offset, which a rebuilt or reloaded table would lose; it is checked again
    // after the turn.
    page->tableView().setContentOffset({0, 12});

    // Upright: the view stands, the portrait bar shows under the page area.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(1, 0.3);
    EXPECT_EQ(phone.view()->frame(), Rect::make(0, 0, 480, 320)) << "nothing moves before the end";
    f.host.advance(0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_EQ(phone.view()->frame(), Rect::make(0, 0, 320, 480));
    EXPECT_TRUE(phone.landscapeNavBar()->isHidden());
    EXPECT_FALSE(phone.portraitNavBar()->isHidden());
    EXPECT_EQ(phone.visibleNavBar(), phone.portraitNavBar());
    // The page area takes the top 320 of the 480 height and the bar the 160 below it.
    EXPECT_EQ(phone.portraitNavBar()->frame(), Rect::make(0, 320, 320, 160));
    ASSERT_EQ(phone.primaryPage(), page) << "the same page, laid out again";
    EXPECT_EQ(page->view()->frame(), Rect::make(0, 0, 320, 320));
    EXPECT_EQ(page->tableView().contentOffset(), (platform::Point{0, 12}));

    // With the keyboard out a rotation keeps the short page area.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(OvSkinnedView::kKeyboardWillAppearNotification, nullptr);
    // Only the height shrinks, from 320 to 265; the origin and width stay.
    EXPECT_EQ(page->view()->frame(), Rect::make(0, 0, 320, 265));
    OstranaTrimwellSession::willRotateToInterfaceOrientation(3, 0.3);
    f.host.advance(0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(1);
    EXPECT_EQ(phone.view()->frame(), Rect::make(0, 0, 480, 320));
    EXPECT_FALSE(phone.landscapeNavBar()->isHidden());
    EXPECT_TRUE(phone.portraitNavBar()->isHidden());
    // The short height is worked out afresh for the new orientation: 159 here, not the 265 of the
    // upright layout.
    EXPECT_EQ(page->view()->frame(), Rect::make(160, 0, 320, 159));
    center.post(OvSkinnedView::kKeyboardWillDisappearNotification, nullptr);
    // The full height comes back for the current orientation, though the keyboard appeared in the
    // other one.
    EXPECT_EQ(page->view()->frame(), Rect::make(160, 0, 320, 320));

    // A rotation the session refuses, and a did-rotate without its will-rotate, reach
    // nothing.
    OvPrivateSession::sharedInstance().lockToOrientationList({3, 4});
    // Orientation 1 is not in the list just set, so the session turns it down and the container
    // keeps its landscape frame.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(1, 0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_EQ(phone.view()->frame(), Rect::make(0, 0, 480, 320));

    // Once the interface has closed, rotations go on without it.
    f.tapItem(*phone.visibleNavBar(), "closebutton");
    ASSERT_FALSE(activation.isOstranaUIActive());
    // Orientation 4 is in the allowed list, so the session still takes it and records it with no
    // container left to lay out.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(4, 0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(), 4);
    // Turns back to 3, the orientation the test began with, as the session is a shared instance.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(3, 0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(4);
    f.host.advance(0.1);
}
