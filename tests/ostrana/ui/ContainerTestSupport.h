#pragma once

#include "PageTestSupport.h"

#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvSkinnedView.h"

#include <gtest/gtest.h>

namespace containertest {

/// Our theme, the local service with a session on it and a window of the layout, for the
/// session's full-screen and embedded containers. The service (on the loopback address) is
/// always reachable, so a container that is not signed in opens in its basic look.
struct ContainerFixture {
    testsupport::TestHost host;
    testsupport::LocalService local{host};
    socialtest::Host social;
    int closes = 0;
    std::vector<bool> popoverNews;

    explicit ContainerFixture(const platform::Screen& screen = platform::Screen::phone()) {
        pagetest::PageFixture::resetInterface();
        OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_02"));
        socialtest::startSession(social, local);
        host.makeWindow(screen);
        auto& activation = OvInterfaceActivation::sharedInstance();
        activation.onUiDeactivated = [this] { ++closes; };
        activation.onPadPopoversActivated = [this](bool shown) { popoverNews.push_back(shown); };
    }
    ~ContainerFixture() {
        OvInterfaceActivation::releaseSharedInstance();
        OvFetchManager::sharedInstance().stopFetching();
        pagetest::PageFixture::resetInterface();
    }
    ContainerFixture(const ContainerFixture&) = delete;
    ContainerFixture& operator=(const ContainerFixture&) = delete;

    static OvInterfaceActivation& activation() { return OvInterfaceActivation::sharedInstance(); }

    /// Serves a page document under /lite/ and answers its address.
    std::string servePage(const std::string& name, const std::string& dataJson) {
        local.service().script(
            {.path = "/lite/" + name, .body = socialtest::pageEnvelope(dataJson)});
        return local.url("lite/" + name);
    }
    /// A page of rows, each a text and an optional link.
    static std::string rowsJson(const std::string& title,
                                const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string items;
        for (const auto& [text, href] : rows) {
            if (!items.empty())
                items += ", ";
            items += R"({"type": "list_item", "text": ")" + text + R"(", "subtext": "row")";
            if (!href.empty())
                items += R"(, "href": ")" + href + "\"";
            items += "}";
        }
        return R"({"title": ")" + title + R"(", "groups": [{"title": ")" + title +
               R"(", "items": [)" + items + "]}]}";
    }
    /// Runs the run loop (bounded) until `done`, the clock moving on as it goes.
    bool settle(const std::function<bool()>& done) {
        return testsupport::LocalService::waitUntil([&] {
            host.advance(0.05);
            return done();
        });
    }
    /// Taps the middle of an item of a skinned view's skin.
    void tapItem(OvSkinnedView& view, const std::string& itemId) {
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(itemId));
        host.tap(view.convertPointTo(rect.center(), nullptr));
    }
    /// Taps the middle of a row of a page table.
    void tapRow(OvGenericTableViewController& page, int section, int row) {
        auto& table = page.tableView();
        platform::Rect rect = table.rectForRow({section, row});
        host.tap(table.convertPointTo(rect.center(), nullptr));
    }
    /// Whether a request for that path (without query) reached the service.
    bool requested(const std::string& path) {
        for (const auto& request : local.service().requests())
            if (request.path == path)
                return true;
        return false;
    }
};

inline std::string urlOf(OvGenericTableViewController* page) {
    return page && page->currentUIDescription() ? page->currentUIDescription()->url().value_or("")
                                                : "";
}

inline bool hasData(OvGenericTableViewController* page) {
    return page && page->currentUIDescription() && page->currentUIDescription()->dataAvailable();
}

} // namespace containertest
