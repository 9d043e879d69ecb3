// The pull tab against the local service with our theme: its states and frames per layout,
// the tap cycle, hit testing, the keyboard, deactivation, and the session's control of it.

#include "PullTabTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"

#include <gtest/gtest.h>

using pulltabtest::TabFixture;
using Tab = OvPullTabViewController;

namespace {

// One row of the layout table: a screen to open the game on, and the frame the tab's landscape
// view must have there while the tab is still Offscreen, before any translation lifts it.
struct PullTabLayout {
    const char* name;
    platform::Screen screen;
    platform::Rect landscapeFrame; // the theme's "landscapeleft" frame of the layout
};

// The tall phone's frame is the phone's moved 44 points to the right (64 against 20) with the same
// size, so a change to one phone row usually concerns the other. The tablet has a size of its own.
const PullTabLayout kPullTabLayouts[] = {
    {"tablet", platform::Screen::tablet(), platform::Rect::make(208, 768, 608, 524)},
    {"phone", platform::Screen::phone(), platform::Rect::make(20, 320, 360, 278)},
    {"tallphone", platform::Screen::tallPhone(), platform::Rect::make(64, 320, 360, 278)},
};

// Builds the payload of a table link notification, a dictionary whose "url" is the page to open.
// The link tests post it in the name of the tab's current page, in place of a tap on a row.
platform::Value pullTabLink(const std::string& url) {
    platform::Value info = platform::Value::dictionary();
    info.set("url", url);
    return info;
}

} // namespace

// Activation has two stages. The tab exists as soon as activate() returns, with its frames set but
// Offscreen, and it moves out only once the news feed has come. The frame checks therefore stand
// between the two calls.
TEST(PullTab, OpensInTheNewsStateInTheThemeFramesOfEachLayout) {
    for (const auto& layout : kPullTabLayouts) {
        SCOPED_TRACE(layout.name);
        TabFixture f(layout.screen);
        f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
        f.activate();
        auto* tab = f.tab();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->state(), Tab::Offscreen) << "nothing moves before the page is ready";
        EXPECT_FALSE(tab->twoStageMode());
        ASSERT_NE(tab->landscapePullTabView(), nullptr);
        EXPECT_EQ(tab->landscapePullTabView()->frame(), layout.landscapeFrame);
        EXPECT_TRUE(tab->portraitPullTabView()->isHidden()) << "the game is landscape";
        // The container covers the whole window, not just the tab, so it has to turn away touches
        // outside the tab itself; OnlyTheVisibleTabTakesTouches holds it to that.
        EXPECT_EQ(tab->pullTabView()->frame(), f.window->bounds());

        f.activateAndShow();
        EXPECT_EQ(tab->state(), Tab::News);
        EXPECT_EQ(tab->lastAnimationName(), "pull_expand_1");
        // The banners carry no overrides and no drawn image yet: the "news" translation.
        EXPECT_DOUBLE_EQ(tab->offset().y, f.translation("news"));
        // offset() is the place the tab is meant to stand and changes with the state;
        // tabViewLift() is how far its view has really come up. They agree only once the animation
        // is over.
        EXPECT_DOUBLE_EQ(f.tabViewLift(), f.translation("news"));
        EXPECT_EQ(tab->selectedTabId(), std::optional<std::string>("newstab"));
    }
}

// The same tab item works both ways: from News a tap contracts to the handle, and from the handle
// a tap brings the banner back.
TEST(PullTab, TheTapCycleMovesBetweenTheHandleAndTheBanner) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    auto& tab = f.activateAndShow();
    ASSERT_EQ(tab.state(), Tab::News);

    f.tapTabItem("newstab");
    EXPECT_EQ(tab.state(), Tab::TabVisible);
    EXPECT_EQ(tab.lastAnimationName(), "pull_contract");
    EXPECT_DOUBLE_EQ(tab.lastAnimationDuration(), 0.1);
    // The contraction lasts 0.1 s, so 0.2 s on the manual clock takes it past its end before the
    // lift is measured.
    f.host.advance(0.2);
    EXPECT_DOUBLE_EQ(f.tabViewLift(), f.translation("tabvisible"));
    EXPECT_FALSE(tab.selectedTabId()) << "the contracted tab forgets its selection";

    f.tapTabItem("newstab");
    EXPECT_EQ(tab.state(), Tab::News);
    EXPECT_EQ(tab.lastAnimationName(), "pull_expand_1");
    // Two banners were served; opening by a tap raises this flag and stands at the first of them,
    // row 0.
    EXPECT_TRUE(tab.banners().bannerTouchActivation);
    EXPECT_EQ(tab.banners().currentBannerRow, 0);
}

// changeState() picks the next state from the current one, not from where the view happens to be.
// Were the state set only when the animation ends, the second call would still see News and
// contract again instead of turning back.
TEST(PullTab, TheStateIsSetBeforeTheTabMovesAndASecondChangeStartsFromIt) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    auto& tab = f.activateAndShow();
    tab.changeState(); // to the handle, 0.1 s
    EXPECT_EQ(tab.state(), Tab::TabVisible) << "set at once";
    // 0.03 s of a 0.1 s slide: the view is still between its two places when the second change
    // comes.
    f.host.advance(0.03);
    tab.changeState(); // back out, mid-way
    EXPECT_EQ(tab.state(), Tab::News);
    f.host.advance(0.3);
    EXPECT_DOUBLE_EQ(f.tabViewLift(), f.translation("news"))
        << "the tab stands where its last state says";
}

TEST(PullTab, OnlyTheVisibleTabTakesTouches) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    auto& tab = f.activateAndShow();
    auto& container = *tab.pullTabView();
    OvSkinnedView& shown = *tab.shownPullTabView();
    // The theme gives the item's rectangle in the coordinates of the view that shows it, while
    // pointInside wants the container's own, hence the conversion of its centre.
    platform::Rect item = OvTheming::dimensionsFromItem(shown.skinItemForId("newstab"));
    platform::Point onTab = shown.convertPointTo(item.center(), &container);
    EXPECT_TRUE(container.pointInside(onTab));
    EXPECT_FALSE(container.pointInside({5, 5})) << "the game's corner goes through";
    EXPECT_NE(f.window->hitTest({5, 5}), &container);

    // The hidden portrait view catches nothing, even where it lies.
    platform::Rect hidden = tab.portraitPullTabView()->frame();
    // One point in from the corner, so that the point lies within the hidden view's frame and not
    // on its edge.
    platform::Point inHidden{hidden.minX() + 1, hidden.minY() + 1};
    // Where the two views overlap, the shown tab rightly takes the touch, and the point would say
    // nothing about the hidden one; the check is made only outside the shown frame.
    if (!shown.frame().contains(inHidden)) {
        EXPECT_FALSE(container.pointInside(inHidden));
    }
}

// The keyboard's offset is added to the state's own and taken off again, and it counts only in
// FullVisibility. The same notification is posted first in News, where it must change nothing.
TEST(PullTab, TheKeyboardLiftsTheOpenPanelByTheThemeOffsetAndGivesItBack) {
    TabFixture f(platform::Screen::tablet());
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    auto& tab = f.activateAndShow();
    auto& center = platform::NotificationCenter::defaultCenter();

    center.post(OvSkinnedView::kKeyboardWillAppearNotification, tab.shownPullTabView());
    EXPECT_EQ(tab.keyboardViewOffset(), platform::Point{}) << "ignored outside the full panel";

    // The state is set directly, without a link or a page, as only the panel's position matters
    // here. The 0.6 s that follow outlast the 0.5 s animation.
    tab.changeStateTo(Tab::FullVisibility, 0.5, "pull_expand_2");
    f.host.advance(0.6);
    // Kept as the base for both directions: the keyboard must bring the panel to this plus 352,
    // and its going must bring the panel back to exactly this.
    double full = tab.offset().y;
    center.post(OvSkinnedView::kKeyboardWillAppearNotification, tab.shownPullTabView());
    EXPECT_EQ(tab.keyboardViewOffset(), (platform::Point{0, 352})) << "landscape offset_bottom";
    EXPECT_DOUBLE_EQ(tab.offset().y, full + 352);
    EXPECT_EQ(tab.lastAnimationName(), "keyboardDisplay");
    EXPECT_DOUBLE_EQ(tab.keyboardSquishAmount(), 0) << "a tablet page is never shortened";
    f.host.advance(0.4);
    EXPECT_DOUBLE_EQ(f.tabViewLift(), full + 352);

    center.post(OvSkinnedView::kKeyboardWillDisappearNotification, tab.shownPullTabView());
    EXPECT_EQ(tab.keyboardViewOffset(), platform::Point{});
    f.host.advance(0.4);
    EXPECT_DOUBLE_EQ(f.tabViewLift(), full);
}

// The state turns Offscreen at once, but the session counts as active until the slide has ended.
// Callers that need the tab gone must let the clock run past 0.15 s.
TEST(PullTab, DeactivationSlidesOutAndOnlyThenLetsTheSessionGo) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    f.activateAndShow();
    OstranaTrimwellSession::deactivateOstranaUI();
    ASSERT_NE(f.tab(), nullptr);
    EXPECT_EQ(f.tab()->state(), Tab::Offscreen);
    EXPECT_EQ(f.tab()->lastAnimationName(), "deactivate");
    EXPECT_DOUBLE_EQ(f.tab()->lastAnimationDuration(), 0.15);

    f.host.advance(0.1);
    EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive()) << "still sliding";
    // Asked for at 0.1 s of the 0.15 s slide. The next 0.1 s brings the total to 0.2 s, past the
    // end, and the tab must be gone in spite of this request.
    f.activate();
    EXPECT_NE(f.tab(), nullptr);
    f.host.advance(0.1);
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    EXPECT_EQ(f.tab(), nullptr) << "the activation during the slide was refused";
    for (const auto& child : f.window->subviews())
        EXPECT_EQ(dynamic_cast<OvPullTabView*>(child.get()), nullptr) << "the container is gone";
}

// Before the feed has come there is nothing on stage to slide out, so the deactivation only marks
// the tab with deactivateOnShow. The tab goes when its page arrives, which happens in real time
// over the network; hence waitUntil and not the manual clock.
TEST(PullTab, ADeactivationBeforeTheFirstShowingTakesTheTabAwayWhenItWouldShow) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    f.activate();
    OstranaTrimwellSession::deactivateOstranaUI();
    ASSERT_NE(f.tab(), nullptr);
    EXPECT_TRUE(f.tab()->deactivateOnShow());
    EXPECT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
}

TEST(PullTab, TheNewsFeedIsAskedForWithItsSizesAndCounters) {
    TabFixture f;
    // Stored before the activation, because the feed's request is built from the data store and
    // must already find the id there.
    OvDataStore::sharedInstance().setLastBannerId("b-41");
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    f.activateAndShow();
    // The loop keeps the last matching request, and the optional stays empty if the feed was never
    // asked for, which the assertion below catches before anything is read from it.
    std::optional<RecordedRequest> feed;
    for (const auto& request : f.local.service().requests())
        if (request.path == "/lite/newsfeed.ouid")
            feed = request;
    ASSERT_TRUE(feed);
    // As a map the parameters compare whatever their order in the request, and the whole set is
    // compared: one missing or one too many fails as a wrong value does.
    std::map<std::string, std::string> params(feed->params.begin(), feed->params.end());
    const std::map<std::string, std::string> expected{
        {"minHeight", "0"},
        {"minWidth", "0"},
        {"maxHeight", "420"},
        {"maxWidth", "720"},
        {"optOut", "0"},
        {"lastBannerId", "b-41"},
        {"minsSinceInstall",
         std::to_string(OvDataStore::sharedInstance().minsSinceAppInstallDate())},
        {"sessionNumber",
         std::to_string(OvDataStore::sharedInstance().appSessionCountSinceInstall())},
    };
    EXPECT_EQ(params, expected);
    EXPECT_EQ(feed->header("x-ostrana-uiview"), std::optional<std::string>("ostrana-tab"));
    EXPECT_EQ(feed->signature, RecordedRequest::Signature::Valid);
}

// The panel opens and the incoming page is created within the post itself; the page's data comes
// later. Only then, and after the slide, does the story join the feed in the history, making two
// entries.
TEST(PullTab, ALinkOpensThePanelPushesThePageAndBackPopsIt) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    std::string story = f.servePage("story.ouid", R"({"groups": [{"items": [
        {"type": "list_item", "text": "The whole story"}]}]})");
    auto& tab = f.activateAndShow();

    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       tab.primaryViewController(),
                                                       pullTabLink(story));
    EXPECT_EQ(tab.state(), Tab::FullVisibility) << "the panel opens for the link";
    EXPECT_EQ(tab.lastAnimationName(), "incomingview") << "and the page slides in";
    ASSERT_NE(tab.incomingViewController(), nullptr);
    // The data arrives in real time while the slide runs on the manual clock, so both have to be
    // waited for, the data first.
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        auto* incoming = tab.incomingViewController();
        return incoming && incoming->currentUIDescription()->dataAvailable();
    }));
    f.host.advance(0.5);
    EXPECT_EQ(tab.urlHistoryCount(), 2u);
    EXPECT_EQ(tab.currentDisplayedUiDescription()->url(), story + "?inTabbedView=1");

    // This is the back of the page itself, which ends in News. The back button of the tab view, in
    // the next test, ends at the handle.
    tab.genericTableViewControllerGotBackNav();
    f.host.advance(0.6);
    EXPECT_EQ(tab.urlHistoryCount(), 1u);
    EXPECT_NE(tab.currentDisplayedUiDescription()->url().value_or("").find("newsfeed.ouid"),
              std::string::npos);
    EXPECT_EQ(tab.state(), Tab::News) << "the page's own back closes the panel to the banner";
    EXPECT_EQ(tab.lastAnimationName(), "pull_contract_and_restart_scroll");
}

// The button goes through skinnedViewButtonPressedWithId, and the history and the state are
// checked with no time passed on the clock: both change within the call. The story has no rows, as
// only its place in the history matters.
TEST(PullTab, TheTabViewsBackButtonClosesThePanelToTheHandle) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    std::string story = f.servePage("story.ouid", R"({"groups": [{"items": []}]})");
    auto& tab = f.activateAndShow();
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       tab.primaryViewController(),
                                                       pullTabLink(story));
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] { return tab.urlHistoryCount() == 2; }));
    f.host.advance(0.5);
    tab.skinnedViewButtonPressedWithId(*tab.shownPullTabView(), "backbutton", "button",
                                       std::nullopt);
    EXPECT_EQ(tab.urlHistoryCount(), 1u);
    EXPECT_EQ(tab.state(), Tab::TabVisible);
}

TEST(PullTab, AFailedNewsFeedTakesTheTabDownAtOnce) {
    TabFixture f;
    // The failure is scripted before the activation, since the feed is requested as soon as the
    // tab is asked for.
    f.local.service().script({.path = "/lite/newsfeed.ouid", .status = 500, .body = "{}"});
    f.activate();
    ASSERT_NE(f.tab(), nullptr);
    EXPECT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
    // No time passes on the clock, so the container has to be gone without a slide to wait out.
    f.host.advance(0);
    for (const auto& child : f.window->subviews())
        EXPECT_EQ(dynamic_cast<OvPullTabView*>(child.get()), nullptr);
}

TEST(PullTab, WithoutAServiceAddressTheTabGoesAndSaysWhyOnce) {
    TabFixture f;
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl, std::nullopt);
    // A message said once stays said for the whole process; without this reset, an earlier test
    // that had already drawn it out would leave the count at zero.
    platform::Log::resetOnce();
    platform::Log::Capture log;
    // The second round shows that the tab goes again each time, while the log line is not
    // repeated.
    for (int i = 0; i < 2; ++i) {
        f.activate();
        f.host.advance(0.1);
        EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    }
    int said = 0;
    // Each line that holds the phrase adds one, so saying it twice would give 2 and fail as
    // silence would.
    for (const auto& line : log.lines())
        said += line.find("no service address") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST(PullTab, MissingThemeSkinsAreReportedAndShowNothing) {
    TabFixture f;
    platform::Log::Capture log;
    // The second argument is the edge, 1 for the right and 0 for the bottom. The first call fails
    // for want of position data for its edge, the second for want of skins under its name, and
    // each logs its own message.
    EXPECT_EQ(OvSessionInterfaceControl::makePullTab("ostranatrimwell", 1, false), nullptr);
    EXPECT_EQ(OvSessionInterfaceControl::makePullTab("profile", 0, false), nullptr);
    auto lines = log.lines();
    // An assertion, not an expectation, as the two lines are indexed right below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Ostrana Error:  Ostrana tab overlay position theme data is not "
                            "available from the right edge.  Please ensure the theme data is up "
                            "to date."),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Ostrana tab overlay theme data is not available for 'profile' from "
                            "the bottom edge.  Please ensure the theme data is up to date."),
              std::string::npos)
        << lines[1];
}

TEST(PullTab, AChallengeLinkKeepsBothIdsAndAnswersTheStartPage) {
    TabFixture f;
    auto start = OvSessionInterfaceControl::notifyStartChallengeWithUrlString(
        "ostrana://startchallenge?challengeID=7&gameConfigID=9");
    // Only the challenge's id goes into the start page's address; the configuration's id is kept
    // in the data store alone.
    EXPECT_EQ(start, f.local.url("lite/challenge_start?challengeID=7"));
    OvDataStore::resetSharedInstance(); // read back from the file
    const auto& stored = OvDataStore::sharedInstance().dictionary();
    EXPECT_EQ(stored["challengeid"].stringValue(), "7");
    EXPECT_EQ(stored["challengeconfig"].stringValue(), "9");

    // Without a gameConfigID the link is refused as a whole: no address is returned, and the
    // stored id stays 7 and does not become 8.
    EXPECT_FALSE(OvSessionInterfaceControl::notifyStartChallengeWithUrlString(
        "ostrana://startchallenge?challengeID=8"));
    EXPECT_EQ(OvDataStore::sharedInstance().dictionary()["challengeid"].stringValue(), "7");
}

// Two banners are served so that a rotation of the banners would be possible, and its absence
// during the turn means something.
TEST(PullTab, ARotationHidesTheTabUntilItEndsAndTheTabKeepsItsPlace) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    auto& tab = f.activateAndShow();
    double lift = f.tabViewLift();

    OstranaTrimwellSession::willRotateToInterfaceOrientation(1, 0.3);
    EXPECT_FALSE(tab.pullTabView()->isHidden()) << "portrait is not allowed: nothing happens";

    // Orientation 4 is the other landscape, which the game allows, so the tab hides here until
    // didRotateFromInterfaceOrientation is called.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(4, 0.3);
    EXPECT_TRUE(tab.pullTabView()->isHidden());
    // Longer than the banner's turn, which comes within 5.2 s in the game's own test, so a timer
    // left running would have moved on to row 1.
    f.host.advance(6);
    EXPECT_EQ(tab.banners().currentBannerRow, 0) << "no banner step while the device turns";
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_FALSE(tab.pullTabView()->isHidden());
    EXPECT_TRUE(tab.portraitPullTabView()->isHidden());
    EXPECT_EQ(tab.state(), Tab::News);
    EXPECT_DOUBLE_EQ(f.tabViewLift(), lift);
}

// A sign-in replaces the top page of the history and does not push another, so the count stays at
// 2 through both refreshes and one step back still reaches the news feed.
TEST(PullTab, ASocialSignInShowsItsPageAfreshInPlaceOfTheTopOne) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    std::string story = f.servePage("story.ouid", R"({"groups": [{"items": [
        {"type": "list_item", "text": "Sign in to share"}]}]})");
    std::string after = f.servePage("signed_in.ouid", R"({"groups": [{"items": [
        {"type": "list_item", "text": "Signed in"}]}]})");
    auto& tab = f.activateAndShow();
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       tab.primaryViewController(),
                                                       pullTabLink(story));
    // Gives an empty string when there is no page or the page has no address, so it can be polled
    // while pages are being exchanged.
    auto shownUrl = [&] {
        auto page = tab.currentDisplayedUiDescription();
        return page ? page->url().value_or("") : std::string();
    };
    auto shownHasData = [&] {
        auto page = tab.currentDisplayedUiDescription();
        return page && page->dataAvailable();
    };
    // Waits for the slide to end as well as for the data: the controller remembered below must be
    // the story's settled one, not the feed's that it replaces.
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return shownUrl() == story + "?inTabbedView=1" && shownHasData() &&
               !tab.incomingViewController();
    }));
    ASSERT_EQ(tab.urlHistoryCount(), 2u);
    auto fetches = [&](const std::string& path) {
        int n = 0;
        for (const auto& request : f.local.service().requests())
            n += request.path == path;
        return n;
    };
    // The other network's pages are asked for as tab pages, the first network's as pages.
    auto lastViewHeader = [&](const std::string& path) {
        // Tells a page that was requested without the header, "(none)", from one that was never
        // requested, "(not asked)". The last request for the path decides, so a refresh is judged
        // by its own header.
        std::optional<std::string> header;
        for (const auto& request : f.local.service().requests())
            if (request.path == path)
                header = request.header("x-ostrana-uiview").value_or("(none)");
        return header.value_or("(not asked)");
    };
    // The story has already been fetched once by now, so only a rise above this count shows a new
    // request.
    int before = fetches("/lite/story.ouid");
    // Kept only to compare addresses; the refresh replaces this controller, so it must not be used
    // through this pointer afterwards.
    auto* stale = tab.primaryViewController();

    tab.facebookSessionRequiredPageRefresh();
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return fetches("/lite/story.ouid") > before && tab.primaryViewController() != stale &&
               shownHasData();
    })) << "fetched again, not taken from the cache";
    EXPECT_EQ(shownUrl(), story + "?inTabbedView=1");
    EXPECT_EQ(lastViewHeader("/lite/story.ouid"), "(none)");
    EXPECT_EQ(tab.urlHistoryCount(), 2u) << "in place of the stale page";

    // The page is shown under the address exactly as given, without the "?inTabbedView=1" that a
    // followed link receives.
    tab.twitterUserLogin(after);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return shownUrl() == after && shownHasData();
    }));
    EXPECT_EQ(lastViewHeader("/lite/signed_in.ouid"), "ostrana-tab");
    EXPECT_EQ(tab.urlHistoryCount(), 2u);

    // Back still leads to the tab's first page.
    tab.genericTableViewControllerGotBackNav();
    f.host.advance(0.6);
    EXPECT_EQ(tab.urlHistoryCount(), 1u);
    EXPECT_NE(shownUrl().find("newsfeed.ouid"), std::string::npos);
}
