// The pull tab's guest activations and sign-in changes: links of the pages that show the
// service's guest or signed-out look, and a player switch reported by the login handler.
// Each brings a tab's page back from the service rather than from the cache, which holds
// what the earlier player saw.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/core/OvUrlString.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "platform/foundation/RunLoop.h"

#include <memory>

using platform::Value;

namespace {

// Base address and href are joined as they stand, so any separator between them has to be part of
// one of the two. Without a base address or a string href there is no page.
std::optional<std::string> pullTabSignInPageUrl(const Value& item) {
    auto lite = OvServiceSettings::liteBaseUrl();
    if (!lite || !item["href"].isString())
        return std::nullopt;
    return *lite + item["href"].stringValue();
}

} // namespace

// Items of other types are skipped, and no id means the first tab. The pointer leads into the
// skin's own item array, so it must not be kept beyond the skin.
const Value* OvPullTabViewController::findTabItemForId(const std::optional<std::string>& id) const {
    const Value::Array* items = _portraitSkin ? (*_portraitSkin)["items"].arrayValue() : nullptr;
    if (!items)
        return nullptr;
    for (const auto& item : *items)
        if (item["type"].stringValue() == "tab" && (!id || item["id"].stringValue() == *id))
            return &item;
    return nullptr;
}

// With no url the call picks the first tab's page, prepares for it and calls itself once with that
// page. The second pass has a url and so goes straight to showing it.
void OvPullTabViewController::activateGlobalNavUiAsGuest(bool, const std::string& tabId,
                                                         const std::optional<std::string>& url) {
    if (!url) {
        const Value* first = findTabItemForId(std::nullopt);
        auto page = first ? pullTabSignInPageUrl(*first) : std::nullopt;
        // Leaves before the history is touched, so a tab without a usable page keeps what it
        // shows.
        if (!page)
            return;
        emptyUrlHistory();
        OvFetchManager::sharedInstance().clearUrlFromCache(*page);
        activateGlobalNavUiAsGuest(false, (*first)["id"].stringValue(), page);
        return;
    }
    std::shared_ptr<OvUIDescription> page;
    Value tabbed = Value::dictionary();
    tabbed.set("inTabbedView", "1");
    // The held record is looked up under the address with inTabbedView=1 added. A record of
    // another type fails the cast and counts as none.
    if (auto inTab = OvUrlString::urlStringUsingBaseUrl(*url, tabbed))
        page = std::dynamic_pointer_cast<OvUIDescription>(
            OvFetchManager::sharedInstance().serverDataForURL(*inTab));
    if (!page)
        page = std::make_shared<OvUIDescription>(*url, OvGenericTableViewController::kPagePriority,
                                                 0, OvUIDescription::Tab);
    pushView(page, tabId, NoAnimation, false);
}

void OvPullTabViewController::activateBasicNavUiWithTab(bool,
                                                        const std::optional<std::string>& url) {
    // Without a tab to show, nothing at all is cleared.
    const Value* first = findTabItemForId(std::nullopt);
    if (!first)
        return;
    auto lite = OvServiceSettings::liteBaseUrl();
    // The given url wins, then the service's "logout" page. With neither, the data and history
    // below are still cleared, but no page is opened.
    auto page = url ? url : lite ? std::optional<std::string>(*lite + "logout") : std::nullopt;
    auto& fetch = OvFetchManager::sharedInstance();
    fetch.clearDataWithCompleteClean(true);
    fetch.stopFetching();
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    emptyUrlHistory();
    if (!page)
        return;
    fetch.clearUrlFromCache(*page);
    activateGlobalNavUiAsGuest(false, (*first)["id"].stringValue(), page);
}

void OvPullTabViewController::userSignedInChange() {
    const Value* item = findTabItemForId(_selectedTabId);
    if (!item)
        item = findTabItemForId(std::nullopt);
    auto page = item ? pullTabSignInPageUrl(*item) : std::nullopt;
    // While one reopening is waiting for its turn, further changes are dropped: two reports in a
    // row open the page once.
    if (!page || _signedInChangePending)
        return;
    const OvViewUrlHistory* top = lastUrlHistoryItem();
    // A history of just this page is left alone. With a second page on top of it, or another page
    // alone, the history is emptied and the page reopened.
    if (urlHistoryCount() == 1 && top && top->_url == *page)
        return;
    emptyUrlHistory();
    OvFetchManager::sharedInstance().clearUrlFromCache(*page);
    _signedInChangePending = true;
    std::weak_ptr<bool> alive = _alive;
    // The id is copied because the item belongs to the skin, which need not last until the later
    // turn.
    std::string tabId = (*item)["id"].stringValue();
    platform::RunLoop::main().perform([this, alive, tabId, page] {
        if (!alive.lock())
            return;
        // Cleared before the page is shown, so a change reported meanwhile can queue its own turn.
        _signedInChangePending = false;
        activateGlobalNavUiAsGuest(false, tabId, page);
    });
}
