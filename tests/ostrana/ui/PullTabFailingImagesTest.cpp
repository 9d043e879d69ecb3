// Banner images that keep failing, in the real game on the manual clock: the tablet's title
// on a second launch (the first launch's holiday poster does not come again, so the pull tab
// stays out with its news), against the local service, whose banner images answer 500 or
// trickle a byte a second. Each image has its two transfers and then waits, however often
// the news rotates past its row, and the tab still comes out.

#include "PageTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Screen.h"
#include "support/LocalService.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

using testsupport::LocalService;
using Tab = OvPullTabViewController;

namespace {

/// Seconds a trickling transfer may go below the client's minimum rate before it fails
/// (20 s in the game; short here, so that a transfer ends within a few steps of the clock).
constexpr double kRateWindow = 1.0;

/// The game launched twice on one home against one local service; the second launch is
/// the one watched.
struct SecondLaunch {
    testsupport::TestHost host;
    LocalService local{host};

    /// `serve` scripts the service before the first launch.
    explicit SecondLaunch(const std::function<void(LocalService&)>& serve) {
        serve(local);
        launch();
        // The first launch's poster sends the tab away once it has shown, which a banner
        // image that cannot be had does not hold back.
        EXPECT_TRUE(
            LocalService::waitUntil([] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
        host.advance(8.1);
        // The first launch's transfers end before it quits: one still on its way would reach
        // the service after its requests are cleared and count as the second launch's.
        EXPECT_TRUE(LocalService::waitUntil([] { return !transfersRunning(); }));
        quit();
        host.restart();
        local.pointSettingsHere();
        local.service().clearRequests();
        launch();
    }
    ~SecondLaunch() { quit(); }

    void launch() {
        pagetest::PageFixture::resetInterface();
        OvPrivateSession::adjustHttpClientOptionsForTesting(
            [](platform::HttpClient::Options& o) { o.rateWindow = kRateWindow; });
        OvSessionInterfaceControl::install();
        host.launch(platform::Screen::tablet());
        host.advance(6.0);
    }
    void quit() {
        OvFetchManager::sharedInstance().stopFetching();
        OvSessionInterfaceControl::uninstall();
        pagetest::PageFixture::resetInterface();
    }

    static bool transfersRunning() {
        const auto& queue = OvFetchManager::sharedInstance().fetchQueue();
        return std::any_of(queue.begin(), queue.end(),
                           [](const auto& record) { return record->networkOpInProgress(); });
    }
    /// Plays `seconds` of game time in steps of 0.1 s; after each step the transfers under
    /// way get a moment of real time to reach the service and end. Answers the banner rows
    /// the tab's news showed at the ends of the steps.
    std::set<int> play(double seconds) {
        std::set<int> rows;
        for (int step = 0; step < static_cast<int>(seconds * 10); ++step) {
            host.advance(0.1);
            LocalService::waitUntil([] { return !transfersRunning(); }, 0.05);
            if (tab() && tab()->state() == Tab::News)
                rows.insert(tab()->banners().currentBannerRow);
        }
        return rows;
    }
    /// Requests the service has had for each path under /images/.
    std::map<std::string, std::size_t> imageRequests() {
        std::map<std::string, std::size_t> counts;
        for (const auto& request : local.service().requests())
            if (request.path.rfind("/images/", 0) == 0)
                ++counts[request.path];
        return counts;
    }
    Tab* tab() const { return OvSessionInterfaceControl::pullTab(); }
};

std::string threeBannerFeed(LocalService& local) {
    std::string items;
    for (const char* image : {"one.png", "two.png", "one.png"}) {
        if (!items.empty())
            items += ", ";
        items += R"({"type": "banner", "title": "News", "text": "Pack 2", "image": ")" +
                 local.url(std::string("images/") + image) + R"(", "href": ")" +
                 local.url("lite/profile.ouid") + R"("})";
    }
    return R"({"groups": [{"items": [)" + items + "]}]}";
}

} // namespace

TEST(PullTabFailingImages, EachHasTwoTransfersThenWaitsWhileTheNewsRotatesPastItsRow) {
    const ServiceBehaviour serverError{.path = "/images/*", .status = 500, .body = "{}"};
    // A byte a second: the client's minimum rate ends each transfer.
    const ServiceBehaviour trickle{
        .path = "/images/*", .body = "x", .dripIntervalSeconds = 1, .dripBytes = 1000};
    struct Case {
        const char* name;
        ServiceBehaviour images;
        bool fixtureNews; // the fixtures' two banners, one picture; else three, two pictures
        std::map<std::string, std::size_t> expected;
    };
    const Case cases[] = {
        {"500, the fixtures' news", serverError, true, {{"/images/advert_global.png", 2}}},
        {"500, three banners",
         serverError,
         false,
         {{"/images/one.png", 2}, {"/images/two.png", 2}}},
        {"trickling, three banners",
         trickle,
         false,
         {{"/images/one.png", 2}, {"/images/two.png", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecondLaunch game([&](LocalService& local) {
            local.service().script(c.images);
            if (!c.fixtureNews)
                local.service().script({.path = "/lite/newsfeed.ouid",
                                        .body = socialtest::pageEnvelope(threeBannerFeed(local))});
        });
        std::set<int> rows = game.play(100);
        // The tab came out with its news although no picture came, and the news rotated: each
        // step onto row 1 offered row 2's picture again (the rows never scroll, having no
        // picture, so every step starts again from row 0).
        ASSERT_NE(game.tab(), nullptr);
        EXPECT_EQ(game.tab()->state(), Tab::News);
        EXPECT_TRUE(rows.count(1)) << "the news never rotated";
        ASSERT_TRUE(LocalService::waitUntil([] { return !SecondLaunch::transfersRunning(); }));
        EXPECT_EQ(game.imageRequests(), c.expected);
    }
}
