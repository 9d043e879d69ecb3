// The pull tab's news banners on the manual clock, and the session's popups.

#include "PullTabTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvModalPopupController.h"
#include "ostrana/ui/OvModalPopupView.h"
#include "ostrana/ui/OvPopupQueue.h"

#include <gtest/gtest.h>

using pulltabtest::TabFixture;
using Tab = OvPullTabViewController;

namespace {

// Waits (bounded) until the shown page has drawn a banner image, so its rows scroll.
void waitForBannerRows(Tab& tab) {
    // The image arrives over a real local connection, so this waits in real time while the test's
    // clock is moved by hand. A fatal assertion inside a helper returns only from the helper:
    // after a timeout the calling test still runs on.
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        return tab.primaryViewController() && tab.primaryViewController()->rowReadyForDisplay();
    }));
}

// A missing popup, or one without its view yet, gives "(none)", so a comparison fails with a
// readable text where a null pointer would end the whole run.
std::string bannerTitleOf(OvModalPopupController* popup) {
    if (!popup || !popup->popupView())
        return "(none)";
    return (*popup->popupView()->uiElement())["title"].stringValue();
}

} // namespace

TEST(PullTabBanners, RowsRotateAfterTheirOwnDelayOrFiveSeconds) {
    TabFixture f;
    // The fragment starts with a comma because it is spliced in after other members of a banner's
    // JSON object. The second and third banners append their own delay or height to it.
    std::string image = R"(, "image": ")" + f.local.url("images/advert_global.png") + "\"";
    f.servePage("newsfeed.ouid",
                pulltabtest::newsFeed(3, {image, image + R"(, "delay": 8, "height": 180)",
                                          image + R"(, "delay": 0)"}));
    auto& tab = f.activateAndShow();
    waitForBannerRows(tab);
    f.host.advance(0);
    auto& banners = tab.banners();
    ASSERT_TRUE(banners.overrides());
    // Only rows that bring a delay or height of their own get an entry, so row 0 has none. The
    // feed's height of 180 is held as 90, and an explicit delay of 0 is still recorded, although
    // the rotation later treats it as 5 s.
    const std::vector<OvPullTabBannerRotator::Override> expected{
        {.elementIndex = 1, .height = 90, .delay = 8, .bannerType = "banner", .bannerId = {}},
        {.elementIndex = 2, .height = 0, .delay = 0, .bannerType = "banner", .bannerId = {}},
    };
    EXPECT_EQ(*banners.overrides(), expected);
    EXPECT_EQ(banners.currentBannerRow, 0);
    EXPECT_DOUBLE_EQ(banners.bannerItemDelay(), 5.0);

    // The first step is due 5 s after the slide into the news state ended (0.1 s after the
    // tab began to show, 0.2 s before now).
    f.host.advance(4.7);
    EXPECT_EQ(banners.currentBannerRow, 0);
    f.host.advance(0.4);
    EXPECT_EQ(banners.currentBannerRow, 1);
    EXPECT_EQ(tab.lastAnimationName(), "resize");
    auto& table = tab.primaryViewController()->tableView();
    EXPECT_DOUBLE_EQ(tab.offset().y,
                     table.rectForRow({0, 1}).height() + tab.borderAndTabSizeFromThemeFile())
        << "the tab stands out by the row's height and the handle";

    // Counting from the first advance, the clock stands at 5.1 s here. The checks at 12.8 s and
    // 13.1 s bracket the end of row 1's 8 s, and those at 17.7 s and 18.1 s the end of row 2's
    // fallback of 5 s.
    f.host.advance(7.7);
    EXPECT_EQ(banners.currentBannerRow, 1) << "the second banner asks for 8 s";
    f.host.advance(0.3);
    EXPECT_EQ(banners.currentBannerRow, 2);
    f.host.advance(4.6);
    EXPECT_EQ(banners.currentBannerRow, 2) << "a delay of 0 falls back to 5 s";
    f.host.advance(0.4);
    EXPECT_EQ(banners.currentBannerRow, 0) << "and round again";
}

TEST(PullTabBanners, TheRotationStopsWhenTheTabLeavesTheNewsState) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    auto& tab = f.activateAndShow();
    f.tapTabItem("newstab"); // to the handle
    f.host.advance(12);
    EXPECT_EQ(tab.state(), Tab::TabVisible);
    EXPECT_EQ(tab.banners().currentBannerRow, 0);
}

TEST(PullTabBanners, ALoneLiteBannerShowsOnceRecordsItsIdAndClosesTheTab) {
    TabFixture f;
    // The banner's id travels as the liteBannerId query parameter of its image address; the item
    // has no id member of its own.
    std::string feed = R"({"groups": [{"items": [{"type": "lite_banner", "delay": 3, "image": ")" +
                       f.local.url("images/advert_global.png?liteBannerId=lb-7") + R"("}]}]})";
    f.servePage("newsfeed.ouid", feed);
    auto& tab = f.activateAndShow();
    ASSERT_EQ(tab.state(), Tab::News);
    // The id is stored as soon as the banner shows, before its delay has run out.
    EXPECT_EQ(OvDataStore::sharedInstance().lastBannerId(), std::optional<std::string>("lb-7"));
    f.host.advance(2.8);
    EXPECT_EQ(tab.state(), Tab::News);
    f.host.advance(0.3);
    EXPECT_EQ(tab.state(), Tab::TabVisible) << "shown once, for its delay";
    EXPECT_DOUBLE_EQ(tab.lastAnimationDuration(), 0.15);

    // Opened by the player, the same banner stays until the player closes the tab.
    f.host.advance(0.3);
    f.tapTabItem("newstab");
    EXPECT_EQ(tab.state(), Tab::News);
    // Ten seconds is over three times the banner's delay of 3 s, so a closing timer started again
    // by this opening would have fired.
    f.host.advance(10);
    EXPECT_EQ(tab.state(), Tab::News);
}

TEST(PullTabBanners, ALiteBannerWithoutAnIdLeavesTheLastIdAlone) {
    TabFixture f;
    // A known earlier id makes both a cleared and an overwritten value show up below.
    OvDataStore::sharedInstance().setLastBannerId("old");
    f.servePage("newsfeed.ouid", R"({"groups": [{"items": [{"type": "lite_banner", "delay": 2,
        "image": "blank"}]}]})");
    f.activateAndShow();
    EXPECT_EQ(OvDataStore::sharedInstance().lastBannerId(), std::optional<std::string>("old"));
}

TEST(PullTabPopups, TheSessionsPopupsComeOneAtATimeInOrder) {
    TabFixture f;
    OvSessionInterfaceControl::presentPopupNotificationWithTitle("First", "one");
    OvSessionInterfaceControl::presentPopupNotificationWithTitle("Second", "two");
    OvSessionInterfaceControl::presentPopupNotificationWithTitle("Third", "three");
    auto* queue = OvSessionInterfaceControl::popupQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(bannerTitleOf(queue->current()), "First");
    EXPECT_EQ(queue->waiting(), 2u);
    EXPECT_EQ(queue->current()->popupView()->window(), f.window) << "over the top window";
    // Each step is just long enough for one popup to give way to the next, so the checks fall at
    // 3.05, 6.1 and 9.15 s. The queue has to be empty after the third.
    f.host.advance(3.05);
    EXPECT_EQ(bannerTitleOf(queue->current()), "Second");
    f.host.advance(3.05);
    EXPECT_EQ(bannerTitleOf(queue->current()), "Third");
    f.host.advance(3.05);
    EXPECT_EQ(queue->current(), nullptr);
    EXPECT_EQ(queue->waiting(), 0u);
}

TEST(PullTabBanners, ABannerImageThatCannotBeHadDoesNotKeepTheTabHidden) {
    TabFixture f;
    f.local.service().script({.path = "/images/missing.png", .status = 404, .body = "{}"});
    std::string image = R"(, "image": ")" + f.local.url("images/missing.png") + "\"";
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2, {image, image}));
    auto& tab = f.activateAndShow();
    EXPECT_EQ(tab.state(), Tab::News);

    // And a deactivation that waits for the showing is carried out.
    OstranaTrimwellSession::deactivateOstranaUI();
    f.host.advance(0.2);
    ASSERT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    f.activate();
    // This time the request comes before the tab has shown. It is kept in deactivateOnShow and
    // carried out after the showing, which depends on the service's answer and so needs a wait in
    // real time.
    OstranaTrimwellSession::deactivateOstranaUI();
    ASSERT_NE(f.tab(), nullptr);
    EXPECT_TRUE(f.tab()->deactivateOnShow());
    EXPECT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
}

TEST(PullTabBanners, APageInTheTabTellsItsDraggingToTheRotation) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    std::string rows;
    for (int i = 0; i < 12; ++i)
        rows += std::string(i ? ", " : "") + R"({"type": "list_item", "text": "Row )" +
                std::to_string(i) + "\"}";
    std::string story = f.servePage("story.ouid", R"({"groups": [{"items": [)" + rows + "]}]}");
    auto& tab = f.activateAndShow();
    platform::Value link = platform::Value::dictionary();
    link.set("url", story);
    // Posting the link with the shown page as its sender opens the story without a tap on a banner
    // row.
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       tab.primaryViewController(), link);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        auto* incoming = tab.incomingViewController();
        return incoming && incoming->currentUIDescription()->dataAvailable();
    }));
    // The story must finish sliding in and become the primary page first; the table fetched next
    // would otherwise still be the news feed's.
    f.host.advance(0.6);
    auto& table = tab.primaryViewController()->tableView();
    platform::Point middle = table.convertPointTo(table.bounds().center(), nullptr);
    // The finger stays down after the drag, so the dragging flag can be checked before the
    // separate release below.
    int finger = f.host.drag(middle, {middle.x, middle.y - 80}, 10, 0.3, false);
    EXPECT_TRUE(tab.banners().isDragging);
    EXPECT_TRUE(tab.banners().canDoScroll())
        << "the news feed turned the player's scrolling off for good: a drag holds nothing back";
    f.host.window().touchUp(finger, {middle.x, middle.y - 80});
    f.host.advance(2);
    EXPECT_FALSE(tab.banners().isDragging);
}
