#pragma once

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"

#include "platform/net/Reachability.h"

#include <memory>
#include <optional>
#include <string>

/// How the page containers find the page of a URL: the fetch manager's record when it
/// holds one, else a new page record (priority 10, sub-priority 0) that the page's
/// controller fetches.
struct OvPageRecord {
    static std::shared_ptr<OvUIDescription> forUrl(const std::string& url, int viewType = 1) {
        if (auto cached = std::dynamic_pointer_cast<OvUIDescription>(
                OvFetchManager::sharedInstance().serverDataForURL(url)))
            return cached;
        return std::make_shared<OvUIDescription>(url, 10, 0, viewType);
    }
    /// The lite base URL followed by `path`; none while the service address is unset.
    static std::optional<std::string> liteUrl(const std::string& path) {
        auto base = OvServiceSettings::liteBaseUrl();
        if (!base)
            return std::nullopt;
        return *base + path;
    }
    /// Loads the bar page "globalnav.ouid" of the full-screen containers into `page`: a page
    /// already held is fetched again at low priority, a new one only when it is not cached or
    /// may change.
    static void loadGlobalNavPage(std::shared_ptr<OvUIDescription>& page) {
        auto& fetch = OvFetchManager::sharedInstance();
        if (page) {
            fetch.queueServerData(page, 400, 0);
            return;
        }
        auto url = liteUrl("globalnav.ouid");
        if (!url)
            return;
        page = forUrl(*url);
        if (!page->dataAvailable() || page->isCacheControlMutable())
            fetch.queueServerData(page, 1, 0);
    }
    /// The service host's reachability (0 none, 1 cell, 2 Wi-Fi); 0 without a monitor.
    static int reachabilityStatus() {
        auto* monitor = OvPrivateSession::sharedInstance().getReachability();
        return monitor ? static_cast<int>(monitor->currentReachabilityStatus()) : 0;
    }
    /// Landscape: the session's current device orientation is 3 or 4.
    static bool landscape() {
        int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
        return orientation == 3 || orientation == 4;
    }
};
