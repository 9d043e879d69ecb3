#pragma once

#include "ostrana/core/OvFetchManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/LocalService.h"

#include <string>
#include <vector>

namespace socialtest {

/// A page's envelope as the service sends it.
inline std::string pageEnvelope(const std::string& dataJson) {
    return R"({"meta": {"type": "uidesc", "timestamp": 1772442000}, "data": )" + dataJson + "}";
}

/// Writes down every notification that `sender` posts, whatever its name.
struct Announcements {
    explicit Announcements(const void* sender) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "", [this](const platform::Notification& n) { heard.push_back(n); }, sender);
    }
    ~Announcements() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    std::vector<platform::Notification> about(const std::string& url) const {
        std::vector<platform::Notification> found;
        for (const auto& n : heard)
            if (n.name == url)
                found.push_back(n);
        return found;
    }
    bool waitFor(std::size_t count, double seconds = 10) {
        return testsupport::LocalService::waitUntil([&] { return heard.size() >= count; }, seconds);
    }
    std::vector<platform::Notification> heard;
};

/// Tells every observer that the network changed, by the name hosts know the reachability
/// monitor's notice by: written out here, so that a client listening for another name fails.
inline void announceNetworkChange() {
    platform::NotificationCenter::defaultCenter().post(
        "OstranaNetworkReachabilityChangedNotification");
}

/// How many requests the service has recorded for `path` (without query).
inline std::size_t requestsFor(testsupport::LocalService& local, const std::string& path) {
    std::size_t count = 0;
    for (const auto& request : local.service().requests())
        if (request.path == path)
            ++count;
    return count;
}

} // namespace socialtest
