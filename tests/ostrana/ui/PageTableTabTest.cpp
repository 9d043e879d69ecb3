// What a page table does for the container around it: news banners in the pull tab take the
// heights the page's banner overrides give them, a memory warning drops the pending refresh
// of a mutable page, and the page turns only to the orientations the session allows.
#include "PageTestSupport.h"

using pagetest::PageFixture;
using platform::Value;
using testsupport::LocalService;

namespace {

// A container that says it is the pull tab and answers banner overrides.
class BannerTabContainer : public OvNavControllerBase {
public:
    // The container's answer when a page asks for overrides; without a value it has none to give.
    std::optional<Value> overrides;
    // Stays without a value until a page hands its list over, so has_value() tells whether that
    // call was made.
    std::optional<Value> stored;
    // Lets one class play both the pull tab and an ordinary container, with all else equal.
    bool pullTab = true;

    bool isPullTab() const override { return pullTab; }
    std::optional<Value> bannerOverridesFromCurrentUiDescription(const OvUIDescription&) override {
        return overrides;
    }
    void setBannerOverrides(Value list) override { stored = std::move(list); }
};

// The index counts the items of the page from 0, whatever their type, so it can also point at a
// row that is no banner.
Value bannerOverride(int index, double height) {
    Value entry = Value::dictionary();
    entry.set("elementIndex", index);
    entry.set("height", height);
    return entry;
}

// Items 0 and 1 are banners and item 2 is a plain row, which gives the overrides both kinds to aim
// at.
const char* const kBannerPage =
    R"({"title": "News", "uitype": "plaintable", "groups": [{"items": [
        {"type": "lite_banner"}, {"type": "lite_banner"},
        {"type": "list_item", "text": "Ann"}]}]})";

} // namespace

TEST(PageTableTab, NewsBannersInThePullTabTakeTheHeightsOfTheirOverrides) {
    PageFixture f;
    std::string url = f.servePage("newsfeed.ouid", kBannerPage);
    Value list = Value::array();
    list.append(bannerOverride(0, 150));
    list.append(bannerOverride(1, 0));  // no height of its own
    list.append(bannerOverride(2, 99)); // not a banner
    struct Case {
        bool pullTab;
        // In the pull tab the first banner takes 150 from its override. The second keeps the usual
        // 96, since a height of 0 is passed over, and the plain row keeps 56 in spite of the 99
        // aimed at it. Elsewhere the same list changes nothing.
        double first, second, third;
    };
    for (const Case c : {Case{true, 150, 96, 56}, Case{false, 96, 96, 56}}) {
        SCOPED_TRACE(c.pullTab ? "pull tab" : "other container");
        BannerTabContainer tab;
        tab.pullTab = c.pullTab;
        tab.overrides = list;
        tab.view()->setFrame(f.host.window().bounds());
        f.host.window().addSubview(tab.view());
        tab.pushView(std::make_shared<OvUIDescription>(url, 10, 0), std::nullopt,
                     OvMainNavControllerInterface::NoAnimation);
        auto& page = *tab.topPageController();
        ASSERT_TRUE(
            LocalService::waitUntil([&] { return page.currentUIDescription()->dataAvailable(); }));
        auto& table = page.tableView();
        ASSERT_EQ(table.numberOfRows(0), 3);
        EXPECT_EQ(table.rectForRow({0, 0}).height(), c.first);
        EXPECT_EQ(table.rectForRow({0, 1}).height(), c.second);
        EXPECT_EQ(table.rectForRow({0, 2}).height(), c.third);
        EXPECT_EQ(tab.stored.has_value(), c.pullTab) << "the loaded page's overrides are kept";
        if (tab.stored) {
            // The list is kept whole, with the entries that had no effect on a height still in it.
            EXPECT_EQ(tab.stored->count(), 3u);
        }
        // Takes this turn's view out of the window, so the next container does not lie over a
        // leftover one.
        tab.view()->removeFromSuperview();
    }
}

TEST(PageTableTab, AnEmptyListOfOverridesIsNotKept) {
    PageFixture f;
    std::string url = f.servePage("newsfeed.ouid", kBannerPage);
    BannerTabContainer tab;
    // An array without entries is still a value, unlike no answer at all, so this covers the case
    // where the container does answer but has nothing to say.
    tab.overrides = Value::array();
    tab.view()->setFrame(f.host.window().bounds());
    f.host.window().addSubview(tab.view());
    tab.pushView(std::make_shared<OvUIDescription>(url, 10, 0), std::nullopt,
                 OvMainNavControllerInterface::NoAnimation);
    auto& page = *tab.topPageController();
    ASSERT_TRUE(
        LocalService::waitUntil([&] { return page.currentUIDescription()->dataAvailable(); }));
    EXPECT_FALSE(tab.stored);
    EXPECT_EQ(page.tableView().rectForRow({0, 0}).height(), 96);
}

TEST(PageTableTab, AMemoryWarningDropsThePendingRefresh) {
    PageFixture f;
    std::string url = f.servePage(
        "news.ouid",
        R"({"title": "News", "cache": "mutable", "groups": [{"items": [{"type": "list_item"}]}]})");
    // With the page already fetched, opening it takes the copy at hand and leaves the refresh
    // pending. This is also the one request counted at the end.
    f.prefetch(url);
    auto& page = f.open(url);
    ASSERT_TRUE(page.isRefreshPending());
    page.didReceiveMemoryWarning();
    EXPECT_FALSE(page.isRefreshPending());
    // Well past the second after which a mutable page is fetched again, so a refresh that was
    // still pending would have started by now.
    f.host.advance(2);
    // The condition is never true, which makes this a plain pause of 0.2 seconds in real time: a
    // stray request gets the chance to reach the service and be counted.
    LocalService::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(socialtest::requestsFor(f.local, "/lite/news.ouid"), 1u) << "not fetched again";
}

TEST(PageTableTab, APageTurnsOnlyToTheOrientationsTheSessionAllows) {
    PageFixture f;
    auto& page = f.open(f.servePage("home.ouid", R"({"groups": [{"items": []}]})"));
    auto& session = OvPrivateSession::sharedInstance();
    // The session is shared by the whole process, so its list is saved here and put back at the
    // end; otherwise later tests would run with the landscape lock.
    auto before = session.deviceOrientationLockList();
    session.lockToOrientationList({3, 4});
    using O = platform::InterfaceOrientation;
    EXPECT_TRUE(page.shouldAutorotateToInterfaceOrientation(O::LandscapeRight));
    EXPECT_TRUE(page.shouldAutorotateToInterfaceOrientation(O::LandscapeLeft));
    EXPECT_FALSE(page.shouldAutorotateToInterfaceOrientation(O::Portrait));
    session.lockToOrientationList(before);
}
