#pragma once

#include "PageTestSupport.h"

#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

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

/// Selects the test variant of our theme with status-bar skins (packed into the test build
/// folder) for the life of the object: a bundle folder in the test's home that holds the
/// real bundle's entries and that package. Make it after the fixture.
struct StatusBarTheme {
    std::filesystem::path original = platform::Paths::bundle();

    explicit StatusBarTheme(ContainerFixture& f) {
        std::filesystem::path folder = f.host.home() / "statusbar-bundle";
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(original))
            std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
        std::filesystem::create_symlink(STATUSBAR_THEME_PACKAGE, folder / "ttmr_sb.ostranatheme");
        platform::Paths::setBundle(folder);
        OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_sb"));
    }
    ~StatusBarTheme() { platform::Paths::setBundle(original); }
    StatusBarTheme(const StatusBarTheme&) = delete;
    StatusBarTheme& operator=(const StatusBarTheme&) = delete;
};

inline std::string urlOf(OvGenericTableViewController* page) {
    return page && page->currentUIDescription() ? page->currentUIDescription()->url().value_or("")
                                                : "";
}

inline bool hasData(OvGenericTableViewController* page) {
    return page && page->currentUIDescription() && page->currentUIDescription()->dataAvailable();
}

} // namespace containertest
