#pragma once

#include "../FetchTestSupport.h"
#include "../SocialTestSupport.h"
#include "PageTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvPullTabView.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace pulltabtest {

/// A news feed of `count` banners, each with the given extra JSON fields (", \"delay\": 8").
inline std::string newsFeed(int count, const std::vector<std::string>& extra = {}) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        if (i)
            items += ", ";
        items += R"({"type": "banner", "title": "News )" + std::to_string(i) +
                 R"(", "text": "Something happened", "href": "https://127.0.0.1/lite/story.ouid")" +
                 (i < static_cast<int>(extra.size()) ? extra[i] : std::string()) + "}";
    }
    return R"({"groups": [{"items": [)" + items + "]}]}";
}

/// Our theme, the local service with a session on it, a key window of the layout (its
/// interface landscape, as the game's is) and the session's real pull tab.
struct TabFixture {
    testsupport::TestHost host;
    testsupport::LocalService local{host};
    socialtest::Host social;
    platform::Window* window = nullptr;

    explicit TabFixture(const platform::Screen& screen = platform::Screen::phone()) {
        pagetest::PageFixture::resetInterface();
        window = &host.makeWindow(screen);
        socialtest::startSession(social, local);
        OvPrivateSession::sharedInstance().lockToOrientationList({3, 4});
        OvSessionInterfaceControl::install();
    }
    ~TabFixture() {
        OvFetchManager::sharedInstance().stopFetching();
        if (auto* shown = tab())
            shown->deactivateWithAnimation(false);
        OvSessionInterfaceControl::uninstall();
        pagetest::PageFixture::resetInterface();
    }

    /// Serves a page document under /lite/ and answers its address (without query).
    std::string servePage(const std::string& name, const std::string& dataJson) {
        local.service().script(
            {.path = "/lite/" + name, .body = socialtest::pageEnvelope(dataJson)});
        return local.url("lite/" + name);
    }
    OvPullTabViewController* tab() const { return OvSessionInterfaceControl::pullTab(); }
    /// What the game does on its menus.
    void activate() { OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom"); }
    /// Activates and waits (bounded) until the tab has slid into its first state.
    OvPullTabViewController& activateAndShow() {
        activate();
        EXPECT_NE(tab(), nullptr);
        testsupport::LocalService::waitUntil(
            [&] { return !tab() || tab()->state() != OvPullTabViewController::Offscreen; });
        host.advance(0.2);
        return *tab();
    }
    /// Taps the middle of an item of the shown tab view.
    void tapTabItem(const std::string& itemId) {
        OvSkinnedView& view = *tab()->shownPullTabView();
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(itemId));
        host.tap(view.convertPointTo(rect.center(), nullptr));
    }
    /// The tab views' vertical translation now (their model value).
    double tabViewLift() const { return -tab()->shownPullTabView()->transform().ty; }
    double translation(const char* name) const { return tab()->translation(name); }
};

} // namespace pulltabtest
