#pragma once

#include "../../menus/HomeStage.h"
#include "../FetchTestSupport.h"
#include "PageTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

#include <memory>

namespace pulltabgame {

/// The game launched against the local service, which serves a news feed of two banners
/// (each linking to a story page) and the story, or with `News::Fixtures` the news feed
/// and pages of its fixtures folder as a person trying the game gets them; the social
/// interface is installed before the launch starts the session, as the program does.
struct GameWithService {
    enum class News { Scripted, Fixtures, ServiceDown };
    std::unique_ptr<testsupport::LocalService> local;
    HomeStage stage;

    explicit GameWithService(const platform::Screen& screen, bool serviceUp = true)
        : GameWithService(screen, serviceUp ? News::Scripted : News::ServiceDown) {}
    GameWithService(const platform::Screen& screen, News news)
        : stage(screen, false, [this, news](testsupport::TestHost& host) {
              pagetest::PageFixture::resetInterface();
              local = std::make_unique<testsupport::LocalService>(host);
              if (news == News::Scripted)
                  serveNews();
              else if (news == News::ServiceDown)
                  local->service().script({.path = "/lite/*", .status = 503, .body = "{}"});
              OvSessionInterfaceControl::install();
          }) {}
    ~GameWithService() {
        OvFetchManager::sharedInstance().stopFetching();
        OvSessionInterfaceControl::uninstall();
        pagetest::PageFixture::resetInterface();
    }

    void serveNews() {
        std::string image = local->url("images/advert_global.png");
        std::string story = local->url("lite/story.ouid");
        std::string banner = R"({"type": "banner", "title": "Fresh levels", "text": "Pack 2",
                                 "image": ")" +
                             image + R"(", "href": ")" + story + R"("})";
        local->service().script(
            {.path = "/lite/newsfeed.ouid",
             .body = socialtest::pageEnvelope(R"({"groups": [{"items": [)" + banner + ", " +
                                              banner + "]}]}")});
        local->service().script(
            {.path = "/lite/story.ouid",
             .body = socialtest::pageEnvelope(
                 R"({"groups": [{"items": [{"type": "list_item", "text": "Pack 2 is out"}]}]})")});
    }

    OvPullTabViewController* tab() const { return OvSessionInterfaceControl::pullTab(); }
    /// The first launch's holiday poster covers the menus for 8 s. A tab the menus asked for
    /// at the launch goes under it, once its first page has come (a tab goes only when it
    /// has shown): waits (bounded, in real time) for that, then lets the poster go.
    void waitOutThePoster() {
        EXPECT_TRUE(testsupport::LocalService::waitUntil(
            [&] { return !OstranaTrimwellSession::isOstranaUIActive(); }));
        stage.host.advance(8.1);
    }
    /// Waits (bounded, in real time) for the tab's page and banner images, then lets the
    /// slide finish on the clock.
    OvPullTabViewController& waitForTab() {
        EXPECT_TRUE(testsupport::LocalService::waitUntil([&] {
            return tab() && tab()->state() != OvPullTabViewController::Offscreen &&
                   tab()->primaryViewController() &&
                   tab()->primaryViewController()->rowReadyForDisplay();
        }));
        stage.host.advance(0.2);
        return *tab();
    }
    void tapTabItem(const std::string& itemId) {
        OvSkinnedView& view = *tab()->shownPullTabView();
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(itemId));
        stage.host.tap(view.convertPointTo(rect.center(), nullptr));
    }
    /// The tab's handle stands at the bottom edge of the window.
    void expectAtTheBottom() {
        OvSkinnedView& view = *tab()->shownPullTabView();
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId("newstab"));
        platform::Point top = view.convertPointTo(rect.origin, nullptr);
        double windowHeight = stage.app->window->bounds().height();
        EXPECT_LT(top.y, windowHeight);
        EXPECT_GT(top.y, windowHeight / 2);
    }
};

} // namespace pulltabgame
