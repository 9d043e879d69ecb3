// The tablet container's social-login callbacks. A sign-in with another network finishes
// outside the pages; these bring the page that depends on it back from the service. Each
// replaces the top of the URL history, so back does not return to the stale copy.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"

#include <memory>

void OvPadTabController::twitterSessionRequiredPageRefresh() {
    if (auto url = OvPageRecord::liteUrl("twitter_settings.ouid"))
        twitterSessionRequiredPageRefreshWithUrl(*url);
}

void OvPadTabController::facebookSessionRequiredPageRefresh() {
    auto page = currentDisplayedUiDescription();
    if (page && page->url())
        facebookSessionRequiredPageRefreshWithUrl(*page->url());
}

void OvPadTabController::twitterSessionRequiredPageRefreshWithUrl(const std::string& url) {
    socialLoginRefreshWithUrl(url);
}

void OvPadTabController::facebookSessionRequiredPageRefreshWithUrl(const std::string& url) {
    socialLoginRefreshWithUrl(url);
}

void OvPadTabController::twitterUserLogin(const std::string& url) {
    socialLoginShowPage(url);
}

void OvPadTabController::facebookUserLogin(const std::string& url) {
    socialLoginShowPage(url);
}

void OvPadTabController::socialLoginRefreshWithUrl(const std::string& url) {
    // A new record, not the cached one: the cached copy is what is out of date.
    auto page = std::make_shared<OvUIDescription>(url, 10, 0, 1);
    OvFetchManager::sharedInstance().clearUrlFromCache(url);
    pushView(page, std::nullopt, NoAnimation, true);
}

void OvPadTabController::socialLoginShowPage(const std::string& url) {
    auto page = std::make_shared<OvUIDescription>(url, 10, 0, 1);
    OvFetchManager::sharedInstance().queueServerData(page, 10, 0);
    pushView(page, std::nullopt, NoAnimation, true);
}
