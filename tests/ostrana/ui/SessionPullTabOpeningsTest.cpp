// The session's other openings of the pull tab, as a host calls them (nothing in the game
// does): on a leaderboard, on tabs of the host's choosing, and the news tab held back by an
// activation delay; and a player switch that takes the tab back to its first page. Against
// the local service with our theme, on the manual clock.

#include "PullTabTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

using pulltabtest::TabFixture;
using Tab = OvPullTabViewController;
using Control = OvSessionInterfaceControl;
using platform::Value;

namespace {

// The smallest page these tests need: one group with a single row, enough to count as loaded
// content.
const char* const kOpeningsPage =
    R"({"groups": [{"items": [{"type": "list_item", "text": "Row"}]}]})";

// The queries the service saw for a path, oldest first.
std::vector<std::string> openingsQueries(TabFixture& f, const std::string& path) {
    // An empty list means that the path was never asked for. A request without a query still adds
    // an entry, the empty string, so the two cases can be told apart.
    std::vector<std::string> queries;
    for (const auto& request : f.local.service().requests())
        if (request.path == path)
            queries.push_back(request.query);
    return queries;
}

// The ids of the tab items of a skin, in order.
std::vector<std::string> openingsTabIds(const Value* skin) {
    // A null skin, or one whose items are not an array, gives an empty list. Items of other types
    // are passed over, so only the tabs count and decoration in the skin does not matter.
    std::vector<std::string> ids;
    if (const auto* items = skin ? (*skin)["items"].arrayValue() : nullptr)
        for (const auto& item : *items)
            if (item["type"].stringValue() == "tab")
                ids.push_back(item["id"].stringValue());
    return ids;
}

// Waits (bounded) until the service has seen a request for the path, the clock moving on.
bool openingsRequested(TabFixture& f, const std::string& path) {
    // The clock is stepped inside the condition because it is a manual one: whatever waits on it
    // would never come due if the test merely looked again.
    return testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return !openingsQueries(f, path).empty();
    });
}

} // namespace

TEST(SessionPullTabOpenings, ALeaderboardOpensTwoStageOnItsGameConfigurationsLeaderboard) {
    struct Case {
        bool closed;
        int state;
    };
    // The flag decides only where the tab starts: false opens it fully, true leaves it on its
    // handle. Both passes must end fully open on the same page.
    for (const Case c : {Case{false, Tab::FullVisibility}, Case{true, Tab::TabVisible}}) {
        SCOPED_TRACE(c.closed);
        TabFixture f;
        f.servePage("leaderboard_global.ouid", kOpeningsPage);
        Control::activateOstranaPullTabOnLeaderboardWithId("5", 0, c.closed);
        Tab* tab = f.tab();
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(tab->twoStageMode());
        EXPECT_EQ(tab->initialState(), c.state);
        EXPECT_TRUE(OvLoginHandler::sharedInstance().hasActivatedUI());
        if (c.closed) {
            // Half a second goes by before the check, so that a request made on opening would have
            // had time to appear. The tap then pulls the tab up and causes the first fetch.
            f.host.advance(0.5);
            EXPECT_EQ(tab->state(), Tab::TabVisible);
            EXPECT_TRUE(openingsQueries(f, "/lite/leaderboard_global.ouid").empty())
                << "a closed tab asks for nothing until it is pulled";
            f.tapTabItem("leaderboardstab");
        }
        ASSERT_TRUE(openingsRequested(f, "/lite/leaderboard_global.ouid"));
        EXPECT_TRUE(openingsQueries(f, "/lite/leaderboard.ouid").empty())
            << "the plain leaderboard gives way to the configuration's";
        // This takes the newest request, so the leaderboard page must be the last thing asked for
        // up to here.
        auto request = f.local.service().requests().back();
        EXPECT_NE(request.query.find("gameConfigID=5"), std::string::npos) << request.query;
        EXPECT_NE(request.query.find("inTabbedView=1"), std::string::npos) << request.query;
        EXPECT_EQ(request.header("x-ostrana-uiview"), "ostrana-tab");
        EXPECT_EQ(request.header("x-ostrana-themecaps"), "challengestab,tabletbanners")
            << "our theme's capabilities";
        // The page was asked for before the panel had finished moving, so the state needs its own
        // wait.
        ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
            f.host.advance(0.05);
            return tab->state() == Tab::FullVisibility;
        }));

        // A second opening while one shows changes nothing.
        Control::activateOstranaPullTabOnLeaderboardWithId("6", 0, false);
        // The same pointer shows that the tab was neither replaced nor rebuilt for leaderboard 6.
        EXPECT_EQ(f.tab(), tab);
    }
}

TEST(SessionPullTabOpenings, CustomTabsRewriteTheirSkinsAndOpenTheFirstTabsPage) {
    TabFixture f;
    f.servePage("leaderboard_global.ouid", kOpeningsPage);
    f.servePage("gifts_and_market.ouid", kOpeningsPage);
    // Each id gets "tab" appended to name its item, so "leaderboards" becomes "leaderboardstab".
    // The "9" is the game configuration that the leaderboard tab is to show.
    Control::activateOstranaPullTabOnTabs({"leaderboards", "giftsandmarket", "switchuser"},
                                          std::string("9"), 0, false);
    Tab* tab = f.tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->twoStageMode());
    EXPECT_EQ(tab->initialState(), Tab::FullVisibility);
    OvSkinnedView& view = *tab->shownPullTabView();
    struct Rewritten {
        const char* id;
        const char* href;
        const char* image;
    };
    // Neither the address nor the image can be worked out from the id: giftsandmarket uses the
    // gifting picture, and switchuser carries the word "logout" where the others name a page. Each
    // image path is a stem that yields three pictures: plain, contract and expand.
    const Rewritten expected[] = {
        {"leaderboardstab", "leaderboard.ouid", "images/pulltab_bottom/tab_leaderboards"},
        {"giftsandmarkettab", "gifts_and_market.ouid", "images/pulltab_bottom/tab_gifting"},
        {"switchusertab", "logout", "images/pulltab_bottom/tab_switch_user"},
    };
    // Three ids pick the three-tab skin. It is fetched here from the theme by name and not through
    // the view, which shows that the rewrite reached the theme's own copy.
    auto skin = OvTheming::sharedInstance().getSkinDescription(
        "pulltab/bottom/ostrana_3tab_portrait", false);
    for (const auto& r : expected) {
        const Value* item = view.skinItemForId(r.id);
        ASSERT_NE(item, nullptr) << r.id;
        EXPECT_EQ((*item)["href"], Value(r.href));
        EXPECT_EQ((*item)["image"], Value(std::string(r.image) + ".png"));
        EXPECT_EQ((*item)["contractimage"], Value(std::string(r.image) + "_contract.png"));
        EXPECT_EQ((*item)["expandimage"], Value(std::string(r.image) + "_expand.png"));
        // The theme keeps the rewrite, in the skin of the other orientation too.
        const Value* kept = OvTheming::itemForId(r.id, skin.get());
        ASSERT_NE(kept, nullptr) << r.id;
        EXPECT_EQ((*kept)["href"], Value(r.href));
        EXPECT_TRUE(OvTheming::sharedInstance().getImageFromPath(r.image + std::string(".png")))
            << "our theme draws the tab";
    }
    EXPECT_EQ(tab->selectedTabId(), std::optional<std::string>("leaderboardstab"));

    // The first tab is the leaderboard: that of game configuration 9.
    ASSERT_TRUE(openingsRequested(f, "/lite/leaderboard_global.ouid"));
    // The item's href is still leaderboard.ouid, as checked above. The move to
    // leaderboard_global.ouid, with the configuration's id in the query, happens only when the
    // page is asked for.
    EXPECT_NE(openingsQueries(f, "/lite/leaderboard_global.ouid")[0].find("gameConfigID=9"),
              std::string::npos);
    // The panel has to be fully open before the next tap, so that the tap tests a change of page
    // and not the opening.
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return tab->state() == Tab::FullVisibility;
    }));
    // Another tab of the open panel switches the page.
    f.tapTabItem("giftsandmarkettab");
    ASSERT_TRUE(openingsRequested(f, "/lite/gifts_and_market.ouid"));
    EXPECT_EQ(tab->selectedTabId(), std::optional<std::string>("giftsandmarkettab"));
    EXPECT_EQ(tab->state(), Tab::FullVisibility);
}

// There are skins for one to four tabs. A fifth id is dropped: "e" to "i" fill the four-tab skin
// and "i" gets no item. Ids the interface does not know still get an item, as "a" becomes "atab".
TEST(SessionPullTabOpenings, TheNumberOfTabsPicksTheSkinAndOnlyItsTabsAreFilled) {
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> tabs;
    };
    // Without ids the one-tab skin shows as the theme has it.
    const Case cases[] = {
        {{}, {"newstab"}},
        {{"profile"}, {"profiletab"}},
        {{"news", "settings"}, {"newstab", "settingstab"}},
        {{"a", "b", "c", "d"}, {"atab", "btab", "ctab", "dtab"}},
        {{"e", "f", "g", "h", "i"}, {"etab", "ftab", "gtab", "htab"}},
    };
    // One fixture serves all rows, and the theme keeps each rewrite. The row without ids therefore
    // comes first, while the one-tab skin still holds its own newstab.
    TabFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.size());
        // The tab opens closed, on its handle, so no page has to be served for any row.
        Control::activateOstranaPullTabOnTabs(c.ids, std::nullopt, 0, true);
        Tab* tab = f.tab();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(openingsTabIds(tab->landscapePullTabView()->skin().get()), c.tabs);
        EXPECT_EQ(openingsTabIds(tab->portraitPullTabView()->skin().get()), c.tabs);
        // Without animation the tab is gone at once. It has to be, since an opening while another
        // tab shows changes nothing and the next row would see the old tabs.
        tab->deactivateWithAnimation(false);
        EXPECT_EQ(f.tab(), nullptr);
    }
}

TEST(SessionPullTabOpenings, AnEdgeTheThemeHasNoSkinsForShowsNothingAndSaysWhy) {
    TabFixture f;
    // The capture must exist before the calls, because the refusals are logged while they run.
    platform::Log::Capture log;
    Control::activateOstranaPullTabOnLeaderboardWithId("5", 2, false);
    Control::activateOstranaPullTabOnTabs({"news"}, std::nullopt, 1, false);
    EXPECT_EQ(f.tab(), nullptr);
    EXPECT_TRUE(log.contains("Ostrana tab overlay position theme data is not available from the "
                             "top edge."));
    EXPECT_TRUE(log.contains("Ostrana tab overlay position theme data is not available from the "
                             "right edge."));
}

TEST(SessionPullTabOpenings, ANewsDelayKeepsTheTabOnItsHandleUntilItsDateHasPassed) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    f.host.advance(0.01); // the session's post-initialisation
    auto& session = OvPrivateSession::sharedInstance();
    session.setNewstabActivationDelay(60);
    // Read before the first activation, as the stored date is counted from that moment and the
    // steps below are measured from it.
    double asked = platform::Clock::current().absoluteTime();
    struct Step {
        double after; // seconds since the first activation
        int state;
    };
    // With a delay of 60 the date is asked + 60. Opening at 0 and at 59 seconds comes before it
    // and stays on the handle; at 61 it has passed and the news shows.
    for (const Step step :
         {Step{0, Tab::TabVisible}, Step{59, Tab::TabVisible}, Step{61, Tab::News}}) {
        SCOPED_TRACE(step.after);
        // The jump is relative, so the present time is taken off. The clock lands on asked + 59
        // whatever the pass before it used up.
        f.host.jump(asked + step.after - platform::Clock::current().absoluteTime());
        f.activate();
        ASSERT_NE(f.tab(), nullptr);
        EXPECT_EQ(f.tab()->initialState(), step.state);
        // If a later activation stored the date again, the one at 59 seconds would move it to
        // asked + 119 and the news would keep slipping away.
        auto date = OvDataStore::sharedInstance().dictionary()["newstabactivationdate"].dateValue();
        ASSERT_TRUE(date);
        EXPECT_DOUBLE_EQ(date->absoluteTime, asked + 60) << "stored by the first asking only";
        // The tab must go before the next step, since only a newly made one gets a new initial
        // state.
        f.tab()->deactivateWithAnimation(false);
    }
}

TEST(SessionPullTabOpenings, APlayerSwitchTakesTheTabBackToItsFirstPageFetchedAfresh) {
    TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    // The "switched_user" word in the page's cache field is what reports the switch; the rest is
    // an ordinary page.
    std::string switched =
        f.servePage("switched.ouid", R"({"cache": "switched_user", "groups": [{"items": [{"type": )"
                                     R"("list_item", "text": "Welcome back"}]}]})");
    int changes = 0;
    // The counter's address serves as the observer's key, and the same address removes it at the
    // end. The block captures the counter by reference, so it must not stay registered beyond this
    // test.
    platform::NotificationCenter::defaultCenter().addObserver(
        &changes, OvLoginHandler::kUserChangeNotification, [&](const platform::Notification& n) {
            // The comparison adds one only for the status "switched", so user changes of another
            // kind leave the count alone.
            changes += n.userInfo["status"] == Value("switched");
        });
    auto& tab = f.activateAndShow();
    tab.pushView(std::make_shared<OvUIDescription>(switched, 10, 0), std::nullopt, 2);
    std::string first = f.local.url("lite/newsfeed.ouid");
    // Three things have to come together: the history is cut back to a single entry, that entry is
    // the first page, and its content has arrived. The length alone could hold before the page is
    // there.
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return tab.urlHistoryCount() == 1 && tab.lastUrlHistoryItem()->_url == first &&
               tab.primaryViewController() &&
               tab.primaryViewController()->currentUIDescription()->dataAvailable();
    }));
    EXPECT_EQ(changes, 1);
    // The first page without the banner query was never cached: it came from the service.
    EXPECT_EQ(openingsQueries(f, "/lite/newsfeed.ouid").back(), "");

    // A first page that itself reports the switch is not fetched round and round.
    f.servePage("newsfeed.ouid", R"({"cache": "switched_user", "groups": []})");
    // The first page was fetched just above. Without clearing it, the cached copy could be shown
    // and the new body, with its own switch report, would never be read.
    OvFetchManager::sharedInstance().clearUrlFromCache(first);
    tab.pushView(std::make_shared<OvUIDescription>(switched, 10, 0), std::nullopt, 2);
    // Counted before the clock moves again, so the one fetch that the switch causes is measured
    // against it.
    std::size_t before = openingsQueries(f, "/lite/newsfeed.ouid").size();
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return openingsQueries(f, "/lite/newsfeed.ouid").size() == before + 1 &&
               tab.primaryViewController() &&
               tab.primaryViewController()->currentUIDescription()->dataAvailable();
    }));
    // A loop would go on fetching in these two seconds, because every answer reports a switch
    // again. The count must stay at the single extra request.
    f.host.advance(2);
    EXPECT_EQ(openingsQueries(f, "/lite/newsfeed.ouid").size(), before + 1);
    EXPECT_EQ(tab.urlHistoryCount(), 1u);
    platform::NotificationCenter::defaultCenter().removeObserver(&changes);
}
