#pragma once

#include "../FetchTestSupport.h"
#include "../SocialTestSupport.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvRemoteImageSource.h"
#include "ostrana/ui/OvSkinnedTableViewCell.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace pagetest {

/// Our theme, the local service with a session on it, a window of the layout, and a plain
/// page container filling the window.
struct PageFixture {
    testsupport::TestHost host;
    testsupport::LocalService local{host};
    socialtest::Host social;
    OvNavControllerBase container;

    explicit PageFixture(const platform::Screen& screen = platform::Screen::phone()) {
        resetInterface();
        OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_02"));
        socialtest::startSession(social, local);
        auto& window = host.makeWindow(screen);
        container.view()->setFrame(window.bounds());
        window.addSubview(container.view());
    }
    ~PageFixture() {
        OvFetchManager::sharedInstance().stopFetching();
        resetInterface();
    }
    static void resetInterface() {
        OvTheming::releaseSharedInstance();
        OvRemoteImageSource::install(nullptr);
        OvSkinnedView::setReachabilityStatusSource(nullptr);
    }

    /// Serves a page document under /lite/ and answers its address.
    std::string servePage(const std::string& name, const std::string& dataJson) {
        local.service().script(
            {.path = "/lite/" + name, .body = socialtest::pageEnvelope(dataJson)});
        return local.url("lite/" + name);
    }
    /// Pushes the page of `url` as a link does, waits (bounded) until it has data and lets
    /// it slide in.
    OvGenericTableViewController& open(const std::string& url, int animation = 1) {
        auto cached = std::dynamic_pointer_cast<OvUIDescription>(
            OvFetchManager::sharedInstance().serverDataForURL(url));
        container.pushView(cached ? cached : std::make_shared<OvUIDescription>(url, 10, 0),
                           std::nullopt, animation);
        auto* incoming = container.incomingPageController();
        auto& page = incoming ? *incoming : *container.topPageController();
        testsupport::LocalService::waitUntil(
            [&] { return page.currentUIDescription()->dataAvailable(); });
        finishSlide();
        host.advance(0);
        return page;
    }
    /// Runs the clock to the end of a page slide in progress.
    void finishSlide() {
        if (container.incomingPageController())
            host.advance(OvNavControllerBase::kPageAnimationDuration);
    }
    /// Fetches a page into the cache, so that the next push has it at once.
    void prefetch(const std::string& url) {
        OvFetchManager::sharedInstance().queueServerData(
            std::make_shared<OvUIDescription>(url, 10, 0), 10, 0);
        testsupport::LocalService::waitUntil(
            [&] { return OvFetchManager::sharedInstance().statusForURL(url) == 1; });
    }
    /// Taps the middle of a row of the top page.
    void tapRow(int section, int row) {
        auto& table = container.topPageController()->tableView();
        platform::Rect rect = table.rectForRow({section, row});
        host.tap(table.convertPointTo(rect.center(), nullptr));
    }
    /// Taps the middle of an item of a skinned view's skin.
    void tapItem(OvSkinnedView& view, const std::string& itemId) {
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(itemId));
        host.tap(view.convertPointTo(rect.center(), nullptr));
    }
    std::size_t historyCount() const { return container.urlHistoryCount(); }
    std::string topUrl() {
        auto page = container.currentDisplayedUiDescription();
        return page ? page->url().value_or("") : "";
    }
};

} // namespace pagetest
