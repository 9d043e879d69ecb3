// The phone container's social-login callbacks. A sign-in with another network finishes
// outside the pages; these bring the page that depends on it back from the service, in
// place of the top of the URL history, so back does not return to the stale copy.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"

#include <memory>

void OvGlobalNavController::twitterSessionRequiredPageRefresh() {
    auto page = _primaryViewController ? _primaryViewController->currentUIDescription() : nullptr;
    if (page && page->url())
        twitterSessionRequiredPageRefreshWithUrl(*page->url());
}

void OvGlobalNavController::twitterSessionRequiredPageRefreshWithUrl(const std::string& url) {
    if (!_primaryViewController)
        return;
    // A new record, not the cached one: the cached copy is what is out of date.
    auto page = std::make_shared<OvUIDescription>(url, 10, 0, 1);
    OvFetchManager::sharedInstance().clearUrlFromCache(url);
    pushView(page, std::nullopt, NoAnimation, true);
}

void OvGlobalNavController::twitterUserLogin(const std::string& url) {
    auto page = std::make_shared<OvUIDescription>(url, 10, 0, 1);
    OvFetchManager::sharedInstance().queueServerData(page, 10, 0);
    pushView(page, std::nullopt, NoAnimation, true);
}
