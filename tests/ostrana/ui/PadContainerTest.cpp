// The tablet's popover container against the local service (the splash page in a popover
// at the bar, links inside the one popover, back, the intercept view, the two-stage close)
// and the arithmetic of its popover stack.
#include "ContainerTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvEventButton.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvPopoverStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Popover.h"

#include <optional>

using containertest::ContainerFixture;
using containertest::hasData;
using containertest::urlOf;
using platform::Rect;

namespace {

// A reference leaves no way to report absence, so this throws instead. The cast gives null both
// when no root controller is set and when it is of another kind, so a test must activate the
// interface before calling this.
OvPadTabController& padContainer() {
    auto* pad = dynamic_cast<OvPadTabController*>(
        OvInterfaceActivation::sharedInstance().rootViewController());
    if (!pad)
        throw std::runtime_error("no tablet container is open");
    return *pad;
}

// The top page changes whenever the popover's content is replaced or the popover goes. The tests
// therefore call this afresh inside each wait instead of holding on to a pointer from before a
// navigation.
OvGenericTableViewController* topPage(OvPadTabController& pad) {
    return pad.currentDisplayedGenericTableViewController();
}

// Opens the tablet container on a splash whose one row signs in, and signs in: afterwards
// the signed-in look shows its first page.
void signInOnTheTablet(ContainerFixture& f) {
    // The page is served before the container opens, because activation is what makes the splash
    // load.
    f.servePage("splash.ouid",
                ContainerFixture::rowsJson("Welcome", {{"Sign in", "ostrana://activateui"}}));
    ContainerFixture::activation().activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = padContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
    // The popover is still growing when its data arrives; the tap on the row waits until it has
    // its final place.
    f.host.advance(0.5);
    f.tapRow(*topPage(pad), 0, 0);
    // A failed ASSERT returns only from this helper, not from the test that called it. Callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop as well.
    ASSERT_TRUE(f.settle([&] { return pad.isGlobalLook() && hasData(topPage(pad)); }));
}

} // namespace

TEST(PadContainer, ShowsTheSplashInAPopoverAtTheBarFollowsALinkInItGoesBackAndCloses) {
    ContainerFixture f(platform::Screen::tablet());
    // The linked page is served first, because its URL has to be written into the splash page's
    // row.
    std::string friends =
        f.servePage("friends.ouid", ContainerFixture::rowsJson("Friends", {{"Ann", ""}}));
    f.servePage("splash.ouid", ContainerFixture::rowsJson("Welcome", {{"Friends", friends}}));
    auto& activation = ContainerFixture::activation();
    // The profile tab is asked for, but with nobody signed in the container shows the splash page
    // and presses the splash tab instead.
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = padContainer();
    EXPECT_FALSE(pad.isGlobalLook());
    ASSERT_TRUE(pad.leftBar());
    EXPECT_EQ(pad.leftBar()->skinDescription(),
              OvTheming::sharedInstance().getSkinDescription("padnav_basic_left"));
    // Collapsed before the first page: the view is the bar, at the left edge.
    EXPECT_EQ(pad.view()->frame().size, pad.leftBar()->sizeThatFits());
    EXPECT_EQ(pad.view()->frame().minX(), 0);

    ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
    EXPECT_EQ(urlOf(topPage(pad)), f.local.url("lite/splash.ouid"));
    ASSERT_EQ(pad.popoverStack().size(), 1u);
    EXPECT_EQ(pad.leftBar()->depressedButton(), std::optional<std::string>("splashtab"));
    // Intercepting: the view covers the window, the button behind dimmed, the popover
    // right of the splash tab's item with its arrow at the item's middle.
    EXPECT_EQ(pad.view()->frame(), f.host.window().bounds());
    EXPECT_EQ(pad.interceptButton()->frame(), pad.view()->bounds());
    EXPECT_NEAR(pad.interceptButton()->backgroundColor().alpha, 0.3, 1e-9);
    // The pointer is kept to compare identities later: following a link must change the page
    // inside this popover, not put another popover in its place.
    auto* popover = pad.popoverStack().top();
    // The skin gives the item's rectangle in the bar's coordinates, while the popover's anchor is
    // in those of the container's view, so it is converted before the two are compared.
    Rect item = pad.leftBar()->convertRectTo(
        OvTheming::dimensionsFromItem(pad.leftBar()->skinItemForId("splashtab")), pad.view().get());
    EXPECT_NEAR(popover->anchorRect().maxX(), item.maxX() - OvPadTabController::kAnchorShiftFirst,
                1e-9);
    EXPECT_GE(popover->frame().minX(), item.maxX() - OvPadTabController::kAnchorShiftFirst);
    // The vector holds one entry for each report to the host, so a single true means it was told
    // once that popovers are showing. A repeated report would make the vector longer and fail
    // here.
    EXPECT_EQ(f.popoverNews, std::vector<bool>{true});

    f.host.advance(0.5); // the popover has grown to its page
    f.tapRow(*topPage(pad), 0, 0);
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == friends && hasData(topPage(pad)); }));
    EXPECT_EQ(pad.popoverStack().size(), 1u) << "the page replaced the popover's content";
    EXPECT_EQ(pad.popoverStack().top(), popover);
    // The history includes the page on show: the splash and the friends page make 2, and going
    // back drops it to 1.
    EXPECT_EQ(pad.urlHistoryCount(), 2u);

    // Back inside the popover (as the page's own back button asks).
    pad.genericTableViewControllerGotBackNav();
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == f.local.url("lite/splash.ouid"); }));
    EXPECT_EQ(pad.urlHistoryCount(), 1u);
    EXPECT_EQ(pad.popoverStack().size(), 1u);

    // Signed out, the bar's back button with one popover closes; the bar slides out first
    // and only then does the container go.
    f.tapItem(*pad.leftBar(), "backbutton");
    // Advancing by zero runs what is already due without letting any animation time pass, so the
    // container must still be active here.
    f.host.advance(0);
    EXPECT_TRUE(activation.isOstranaUIActive()) << "the bar is still sliding out";
    ASSERT_TRUE(f.settle([&] { return !activation.isOstranaUIActive(); }));
    EXPECT_EQ(f.closes, 1);
    EXPECT_TRUE(f.host.window().subviews().empty());
}

TEST(PadContainer, ATapOutsideThePopoversClosesThemAndTellsTheHostOnce) {
    ContainerFixture f(platform::Screen::tablet());
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = padContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
    EXPECT_EQ(f.popoverNews, std::vector<bool>{true});

    // The point lies clear of both the bar and the popover, so the tap reaches the intercept
    // button behind them.
    f.host.tap({900, 700});
    EXPECT_TRUE(pad.popoverStack().empty());
    // Closing by a tap outside forgets the history and both tab ids along with the popovers, so
    // nothing of the old page is left to go back to.
    EXPECT_EQ(pad.urlHistoryCount(), 0u);
    EXPECT_FALSE(pad.selectedTabId());
    EXPECT_FALSE(pad.defaultTabId());
    EXPECT_EQ(pad.view()->frame().size, pad.leftBar()->sizeThatFits()) << "collapsed to the bar";
    EXPECT_EQ(f.popoverNews, (std::vector<bool>{true, false}));
    EXPECT_TRUE(activation.isOstranaUIActive());
}

TEST(PadContainer, SignedInATabPressOpensItsPageAtThatTab) {
    ContainerFixture f(platform::Screen::tablet());
    ASSERT_NO_FATAL_FAILURE(signInOnTheTablet(f));
    auto& pad = padContainer();
    EXPECT_EQ(pad.leftBar()->skinDescription(),
              OvTheming::sharedInstance().getSkinDescription("padnav_left"));
    EXPECT_EQ(urlOf(topPage(pad)), f.local.url("lite/player.ouid"));
    // The label gets its text some time after the signed-in look appears, so this has to be waited
    // for and cannot be read at once.
    ASSERT_TRUE(f.settle([&] { return (*pad.leftBar()->uiElement())["profilelabel"].isString(); }));

    f.tapItem(*pad.leftBar(), "leaderboardtab");
    ASSERT_TRUE(f.settle([&] {
        return urlOf(topPage(pad)) == f.local.url("lite/leaderboard_global.ouid") &&
               hasData(topPage(pad));
    }));
    EXPECT_EQ(pad.selectedTabId(), std::optional<std::string>("leaderboardtab"));
    EXPECT_EQ(pad.popoverStack().size(), 1u);
    Rect item = pad.leftBar()->convertRectTo(
        OvTheming::dimensionsFromItem(pad.leftBar()->skinItemForId("leaderboardtab")),
        pad.view().get());
    // The popover is anchored at the pressed tab's height: the middle of the anchor must match the
    // middle of that item, once the item is converted to the container's coordinates.
    EXPECT_NEAR(pad.popoverStack().top()->anchorRect().midY(), item.midY(), 1e-9);
    EXPECT_EQ(f.popoverNews, std::vector<bool>{true}) << "the host heard nothing in between";

    // Signed in, the bar's back button walks the history inside the popover.
    std::string more = f.servePage("more.ouid", ContainerFixture::rowsJson("More", {{"Bo", ""}}));
    // Pushing a link adds a second page on top of the leaderboard, which gives the back button
    // something to return to. Signed out, the same button with a single popover closes the whole
    // container.
    pad.pushView(OvPageRecord::forUrl(more), std::nullopt, OvMainNavControllerInterface::Link);
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == more; }));
    f.host.advance(0.5);
    f.tapItem(*pad.leftBar(), "backbutton");
    ASSERT_TRUE(f.settle(
        [&] { return urlOf(topPage(pad)) == f.local.url("lite/leaderboard_global.ouid"); }));
    EXPECT_EQ(pad.popoverStack().size(), 1u);

    // The close button ends the interface even though a page is still open, and the host hears of
    // it once.
    f.tapItem(*pad.leftBar(), "closebutton");
    ASSERT_TRUE(f.settle([&] { return !ContainerFixture::activation().isOstranaUIActive(); }));
    EXPECT_EQ(f.closes, 1);
}

// The stack's arithmetic, with popovers shown in a host of the tablet's width.
struct PopoverStackFixture : ::testing::Test {
    std::shared_ptr<platform::View> host = platform::View::make(Rect::make(0, 0, 1024, 768));
    OvPopoverStack stack;

    // The popover is really presented, not just constructed, so that its frame has a position for
    // the stack to move. Nothing is animated, so frames can be read immediately after a call.
    std::shared_ptr<platform::Popover> shown(const Rect& anchor) {
        auto popover = std::make_shared<platform::Popover>(platform::View::make());
        popover->setContentSize({320, 200}, false);
        popover->presentFromRect(anchor, nullptr, *host, platform::Popover::Left, false);
        return popover;
    }
};

TEST_F(PopoverStackFixture, TwoPopoversWithAGapSpreadByTheFirstStepAndLaterStepsNeverGrow) {
    Rect first = Rect::make(60, 100, 40, 40); // its right edge at 100
    stack.addPopoverToStack(shown(first), nullptr, first);
    EXPECT_EQ(stack.firstPopoverNormalisedX(), 100);
    // The right edge is at 620 + 60 = 680, beyond the threshold of 634; the left edge at 620 alone
    // would not be. That is what makes the unforced rearrangement below place anything.
    Rect second = Rect::make(620, 100, 60, 40); // past 1024 - 390
    stack.addPopoverToStack(shown(second), nullptr, second);
    stack.rearrangePopovers(false, true, 1024, false);
    ASSERT_EQ(stack.size(), 2u);
    // The first step shares the free width between two popovers: (1024 - 370 - 100) / 2 = 277,
    // where 100 is the first anchor's right edge. The second popover therefore goes to 100 + 277 =
    // 377.
    EXPECT_DOUBLE_EQ(stack.firstPopoverGap(), 277);
    EXPECT_DOUBLE_EQ(*stack.entries()[0].wantedX, 100);
    EXPECT_DOUBLE_EQ(*stack.entries()[1].wantedX, 377);
    EXPECT_DOUBLE_EQ(stack.entries()[1].popover->frame().minX(), 377);

    // Three popovers, forced: (1024 - 370 - 100) / 3 is below the first step.
    Rect third = Rect::make(700, 100, 60, 40);
    stack.addPopoverToStack(shown(third), nullptr, third);
    stack.rearrangePopovers(true, false, 1024, false);
    // The step is 554 / 3, about 184.67, which puts the popovers at 100, about 284.67 and about
    // 469.33. As it is less than 277 it is used as it is, while the stored first gap stays
    // unchanged.
    const double step = (1024.0 - 370 - 100) / 3;
    EXPECT_DOUBLE_EQ(*stack.entries()[0].wantedX, 100);
    EXPECT_DOUBLE_EQ(*stack.entries()[1].wantedX, 100 + step);
    EXPECT_DOUBLE_EQ(*stack.entries()[2].wantedX, 100 + 2 * step);
    EXPECT_DOUBLE_EQ(stack.entries()[2].popover->frame().minX(), 100 + 2 * step);
    EXPECT_DOUBLE_EQ(stack.firstPopoverGap(), 277) << "fixed by the first placement";

    // Down to one popover, forced with room for one more: the step is capped at 277.
    stack.clearLastPopover();
    stack.clearLastPopover();
    stack.rearrangePopovers(true, false, 1024, false);
    EXPECT_DOUBLE_EQ(*stack.entries()[0].wantedX, 100);
    stack.clearAll();
    EXPECT_TRUE(stack.empty());
    // The first position and the gap outlive the entries: clearing the stack empties it without
    // resetting either of them.
    EXPECT_EQ(stack.firstPopoverNormalisedX(), 100) << "kept after every popover has gone";
    EXPECT_DOUBLE_EQ(stack.firstPopoverGap(), 277);
}

TEST_F(PopoverStackFixture, NothingIsPlacedBeforeTheNewestAnchorReachesTheRightSide) {
    Rect first = Rect::make(60, 100, 40, 40);
    auto popover = shown(first);
    // The position is read before the stack sees the popover, so the last check can tell whether
    // rearranging moved it.
    double x = popover->frame().minX();
    stack.addPopoverToStack(popover, nullptr, first);
    stack.rearrangePopovers(false, true, 1024, false);
    // The anchor's right edge is at 100, far short of 634, so an unforced call does nothing: the
    // gap stays 0, the entry gets no wanted position and the popover stays where it was presented.
    EXPECT_EQ(stack.firstPopoverGap(), 0);
    EXPECT_FALSE(stack.entries()[0].wantedX);
    EXPECT_EQ(popover->frame().minX(), x);
}

TEST(PadContainer, StackedPagesAreDimmedByTheirDepth) {
    ContainerFixture f(platform::Screen::tablet());
    auto host = platform::View::make(Rect::make(0, 0, 1024, 768));
    OvPopoverStack stack;
    std::vector<std::shared_ptr<OvGenericTableViewController>> pages;
    // The pages are put in from bottom to top, so index 0 ends up deepest and index 2 on top. The
    // vector shares ownership, which keeps the pages usable whatever the stack releases.
    for (int i = 0; i < 3; ++i) {
        auto page = OvGenericTableViewController::initWithUIDescription(
            std::make_shared<OvUIDescription>(f.local.url("lite/splash.ouid"), 10, 0), nullptr,
            nullptr, std::nullopt, std::nullopt, false);
        auto popover = std::make_shared<platform::Popover>(page->view());
        popover->presentFromRect(Rect::make(60, 100, 40, 40), nullptr, *host,
                                 platform::Popover::Left, false);
        stack.addPopoverToStack(popover, page, Rect::make(60, 100, 40, 40));
        pages.push_back(page);
    }
    stack.dimPopovers();
    // This must be an ASSERT, since the next two lines dereference both buttons. The alpha follows
    // the distance from the top: 0.2 for the page just below it and 0.6 for the one below that.
    ASSERT_TRUE(pages[0]->dimmingButton() && pages[1]->dimmingButton());
    EXPECT_DOUBLE_EQ(pages[0]->dimmingButton()->alpha(), 0.6);
    EXPECT_DOUBLE_EQ(pages[1]->dimmingButton()->alpha(), 0.2);
    EXPECT_FALSE(pages[2]->dimmingButton()) << "the top page is not dimmed";

    // Another kind of content on top counts as the top entry.
    auto picker = std::make_shared<platform::Popover>(platform::View::make());
    // The picker has no page of its own, hence the null, yet it pushes each page one level down:
    // the former top page goes from no dimming to 0.2 and the middle one from 0.2 to 0.6.
    stack.addPopoverToStack(picker, nullptr, Rect::make(60, 100, 40, 40));
    stack.dimPopovers();
    EXPECT_DOUBLE_EQ(pages[2]->dimmingButton()->alpha(), 0.2);
    EXPECT_DOUBLE_EQ(pages[1]->dimmingButton()->alpha(), 0.6);
    stack.clearAll();
    f.host.advance(0);
}

TEST(PadContainer, ARotationTakesThePopoverDownAndOpensTheSamePageAfterIt) {
    ContainerFixture f(platform::Screen::tablet());
    std::string friends =
        f.servePage("friends.ouid", ContainerFixture::rowsJson("Friends", {{"Ann", ""}}));
    f.servePage("splash.ouid", ContainerFixture::rowsJson("Welcome", {{"Friends", friends}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = padContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
    f.host.advance(0.5);
    f.tapRow(*topPage(pad), 0, 0);
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == friends && hasData(topPage(pad)); }));
    auto* before = pad.popoverStack().top();
    int recreated = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The counter's address doubles as the observer's key, and the same address removes it at the
    // end. The callback captures locals by reference, so it must be removed before this test's
    // variables go away.
    center.addObserver(&recreated, OvPadTabController::kPopoverRecreatedNotification,
                       [&](const platform::Notification& n) {
                           EXPECT_EQ(n.object, static_cast<const void*>(&pad));
                           ++recreated;
                       });

    // The first call names the orientation being turned to and the second the one being left, so 4
    // here and 3 below describe one rotation from 3 to 4.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(4, 0.3);
    EXPECT_TRUE(pad.popoverStack().empty()) << "taken down at once";
    EXPECT_TRUE(pad.leftBar()->isHidden());
    // The open page's URL moves out of the history into this field, taking the count from 2 to 1.
    // Opening it again after the rotation brings the count back to 2; had it stayed in the
    // history, the page would be there twice.
    EXPECT_EQ(pad.urlPostOrientation(), friends);
    EXPECT_EQ(pad.urlHistoryCount(), 1u);

    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_FALSE(pad.leftBar()->isHidden());
    EXPECT_EQ(pad.view()->frame(), f.host.window().bounds()) << "still intercepting";
    // This step is shorter than the delay and the next one is the whole delay, so between them
    // they bracket the moment of re-creation.
    f.host.advance(0.05);
    EXPECT_TRUE(pad.popoverStack().empty()) << "not before the delay";
    EXPECT_EQ(recreated, 0);
    f.host.advance(OvPadTabController::kRecreateDelaySeconds);
    ASSERT_EQ(pad.popoverStack().size(), 1u);
    EXPECT_NE(pad.popoverStack().top(), before) << "a new popover";
    EXPECT_EQ(urlOf(topPage(pad)), friends);
    EXPECT_EQ(pad.urlHistoryCount(), 2u) << "the page is back in the history, once";
    EXPECT_FALSE(pad.urlPostOrientation());
    EXPECT_EQ(recreated, 1);
    EXPECT_EQ(f.popoverNews, std::vector<bool>{true}) << "the host saw no gap";

    // Without a popover a rotation re-creates nothing and leaves the view collapsed.
    f.host.tap({900, 700});
    ASSERT_TRUE(pad.popoverStack().empty());
    OstranaTrimwellSession::willRotateToInterfaceOrientation(3, 0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(4);
    f.host.advance(0.5);
    EXPECT_TRUE(pad.popoverStack().empty());
    EXPECT_EQ(recreated, 1);
    EXPECT_EQ(pad.view()->frame().size, pad.leftBar()->sizeThatFits());
    center.removeObserver(&recreated);
}

TEST(PadContainer, TheTabPositionShowsOrHidesTheBarAndItsTabPages) {
    ContainerFixture f(platform::Screen::tablet());
    ASSERT_NO_FATAL_FAILURE(signInOnTheTablet(f));
    auto& pad = padContainer();
    // It is held as an optional so that it can be compared directly with the lookup, which gives
    // nothing while the tab pages are off.
    const auto leaderboard =
        std::optional<std::string>(f.local.url("lite/leaderboard_global.ouid"));
    ASSERT_EQ(pad.tabUrlStringForTabId("leaderboardtab"), leaderboard);

    struct Case {
        int position;
        bool barHidden;
        bool tabPages;
    };
    // In order: each case starts from the one before (7 leaves the bar as 2 left it).
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, false},
                          Case{7, true, false}, Case{1, false, true}}) {
        pad.setPadTabPosition(c.position);
        EXPECT_EQ(pad.padTabPosition(), c.position);
        EXPECT_EQ(pad.leftBar()->isHidden(), c.barHidden) << c.position;
        EXPECT_EQ(pad.tabUrlStringForTabId("leaderboardtab"),
                  c.tabPages ? leaderboard : std::nullopt)
            << c.position;
    }
}

TEST(PadContainer, ASocialSignInShowsItsPageAfreshInPlaceOfTheTopOne) {
    ContainerFixture f(platform::Screen::tablet());
    std::string settings =
        f.servePage("twitter_settings.ouid", ContainerFixture::rowsJson("Settings", {{"On", ""}}));
    std::string after = f.servePage("signed_in.ouid", ContainerFixture::rowsJson("Hi", {}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = padContainer();
    ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
    std::string splash = f.local.url("lite/splash.ouid");
    // The refreshed page has the same URL as the stale one, so the URL cannot show that anything
    // happened. Counting the service's requests for the path tells a real fetch from a cached
    // copy.
    auto fetches = [&](const std::string& path) {
        int n = 0;
        for (const auto& request : f.local.service().requests())
            n += request.path == path;
        return n;
    };
    // The count is taken before the refresh, so the wait only has to see it rise, however many
    // fetches opening the splash took.
    int splashFetches = fetches("/lite/splash.ouid");
    auto* popover = pad.popoverStack().top();

    pad.facebookSessionRequiredPageRefresh();
    ASSERT_TRUE(f.settle([&] { return fetches("/lite/splash.ouid") > splashFetches; }))
        << "fetched again, not taken from the cache";
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == splash && hasData(topPage(pad)); }));
    EXPECT_EQ(pad.urlHistoryCount(), 1u) << "in place of the stale page";
    EXPECT_EQ(pad.popoverStack().top(), popover);

    // This refresh goes to the settings page and not to the page on show. The count stays at 1
    // because the new page takes the place of the splash in the history; an ordinary link would
    // make it 2.
    pad.twitterSessionRequiredPageRefresh();
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == settings && hasData(topPage(pad)); }));
    EXPECT_EQ(pad.urlHistoryCount(), 1u);

    // Here the caller supplies the URL to show, and it replaces the top page in the same way.
    pad.facebookUserLogin(after);
    ASSERT_TRUE(f.settle([&] { return urlOf(topPage(pad)) == after && hasData(topPage(pad)); }));
    EXPECT_EQ(pad.urlHistoryCount(), 1u);
    EXPECT_EQ(pad.popoverStack().size(), 1u);

    // With no popover there is no page to refresh.
    f.host.tap({900, 700});
    ASSERT_TRUE(pad.popoverStack().empty());
    pad.facebookSessionRequiredPageRefresh();
    // The wait gives a popover opened late the time to appear, so the check does not pass merely
    // by looking too early.
    f.host.advance(0.5);
    EXPECT_TRUE(pad.popoverStack().empty());
}

// Collapsed, the bar stands where each orientation and look put it: places laid out as the
// corners of a view turned with the device in a portrait window, which this upright window
// takes as the same places on screen. Ours (100 x 320) is wider than the 92-point bar that
// a theme without status bars was laid out for, which would leave it 8 points off the left
// edge in orientations 2 and 4: there it is kept at the edge. Intercepting, the view is the
// whole window with the bar in its top-left corner.
TEST(PadContainer, TheCollapsedBarStandsByOrientationAndLookAndInterceptingAtTheCorner) {
    struct Place {
        int orientation;
        double x, y;
    };
    struct Case {
        const char* look;
        bool signIn, statusBars;
        std::vector<Place> places; // in order, from the window's own orientation, 3
    };
    // Each list begins and ends with orientation 3, so the bar must also come back to its first
    // place after passing through the others. Signed out that place is 33 points down, signed in
    // it is 306.
    const Case cases[] = {
        {"signed out", false, false, {{3, 0, 33}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 33}}},
        {"signed in", true, false, {{3, 0, 306}, {4, 0, 0}, {1, 0, 0}, {2, 0, 306}, {3, 0, 306}}},
        {"signed in, status bars",
         true,
         true,
         {{3, 0, 306}, {4, 0, 0}, {1, 0, 0}, {2, 0, 306}, {3, 0, 306}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        ContainerFixture f(platform::Screen::tablet());
        // The theme is optional so that only the last case creates it. Being declared after the
        // fixture it was given, it is destroyed first, while the fixture still exists. It is also
        // in place before the container opens and reads its skin.
        std::optional<containertest::StatusBarTheme> statusBars;
        if (c.statusBars)
            statusBars.emplace(f);
        ASSERT_EQ(OvTheming::sharedInstance().statusBarSkinInTheme(), c.statusBars);
        if (c.signIn) {
            ASSERT_NO_FATAL_FAILURE(signInOnTheTablet(f));
        } else {
            ContainerFixture::activation().activateMainUIOnTabId("profiletab", std::nullopt, false);
        }
        auto& pad = padContainer();
        ASSERT_TRUE(f.settle([&] { return hasData(topPage(pad)); }));
        EXPECT_EQ(pad.isGlobalLook(), c.signIn);
        ASSERT_EQ(pad.leftBar()->sizeThatFits(), (platform::Size{100, 320}));
        EXPECT_EQ(pad.view()->frame(), f.host.window().bounds());
        EXPECT_EQ(pad.leftBar()->frame(), Rect::make(0, 0, 100, 320)) << "intercepting";
        EXPECT_EQ(pad.interceptButton()->frame(), pad.view()->bounds());

        f.host.tap({900, 700}); // outside the popover: the view collapses to the bar
        ASSERT_TRUE(pad.popoverStack().empty());
        // This holds the orientation being left, which the second rotation call needs.
        int previous = 3;
        for (const auto& place : c.places) {
            SCOPED_TRACE(place.orientation);
            // The first place equals the starting orientation, so no rotation is sent and the
            // check covers the collapse alone. The last place is 3 again, but reached by a
            // rotation from 2.
            if (place.orientation != previous) {
                OstranaTrimwellSession::willRotateToInterfaceOrientation(place.orientation, 0.3);
                OstranaTrimwellSession::didRotateFromInterfaceOrientation(previous);
                previous = place.orientation;
            }
            ASSERT_EQ(OvPrivateSession::sharedInstance().currentDeviceOrientation(),
                      place.orientation);
            EXPECT_EQ(pad.view()->frame(), Rect::make(place.x, place.y, 100, 320));
            // The bar's frame is relative to the container's view. Only the view moves about the
            // window, so the bar stays at its origin in each orientation.
            EXPECT_EQ(pad.leftBar()->frame(), Rect::make(0, 0, 100, 320));
            // The intercept button shrinks with the view, so while collapsed it covers no more of
            // the window than the bar does.
            EXPECT_EQ(pad.interceptButton()->frame(), pad.view()->bounds());
        }
    }
}
