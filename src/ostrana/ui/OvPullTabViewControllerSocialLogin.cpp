// The pull tab's social-login callbacks. A sign-in with another network finishes outside the
// tab's pages; these bring the page that depends on it back from the service, in place of
// the top of the URL history, so back does not return to the stale copy. The other
// network's pages are tab pages; the first network's are plain pages.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"

#include <memory>

void OvPullTabViewController::twitterSessionRequiredPageRefresh() {
    auto page = currentDisplayedUiDescription();
    if (page && page->url())
        twitterSessionRequiredPageRefreshWithUrl(*page->url());
}

void OvPullTabViewController::facebookSessionRequiredPageRefresh() {
    auto page = currentDisplayedUiDescription();
    if (page && page->url())
        facebookSessionRequiredPageRefreshWithUrl(*page->url());
}

void OvPullTabViewController::twitterSessionRequiredPageRefreshWithUrl(const std::string& url) {
    socialLoginRefreshWithUrl(url, OvUIDescription::Tab);
}

void OvPullTabViewController::facebookSessionRequiredPageRefreshWithUrl(const std::string& url) {
    socialLoginRefreshWithUrl(url, OvUIDescription::Page);
}

void OvPullTabViewController::twitterUserLogin(const std::string& url) {
    socialLoginShowPage(url, OvUIDescription::Tab);
}

void OvPullTabViewController::facebookUserLogin(const std::string& url) {
    socialLoginShowPage(url, OvUIDescription::Page);
}

void OvPullTabViewController::socialLoginRefreshWithUrl(const std::string& url, int viewType) {
    // Only over a page of the tab: without one there is nothing to replace.
    if (!_primary)
        return;
    // A new record, not the cached one: the cached copy is what is out of date.
    auto page = std::make_shared<OvUIDescription>(url, OvGenericTableViewController::kPagePriority,
                                                  0, viewType);
    OvFetchManager::sharedInstance().clearUrlFromCache(url);
    pushView(page, std::nullopt, NoAnimation, true);
}

void OvPullTabViewController::socialLoginShowPage(const std::string& url, int viewType) {
    auto page = std::make_shared<OvUIDescription>(url, OvGenericTableViewController::kPagePriority,
                                                  0, viewType);
    OvFetchManager::sharedInstance().queueServerData(page, 10, 0);
    pushView(page, std::nullopt, NoAnimation, true);
}
