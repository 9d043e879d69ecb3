#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <mutex>

namespace {

constexpr int kPostAnalyticsWithoutTerms = 9;

std::unique_ptr<OvPrivateOstranaTrimwellSession>& instance() {
    static std::unique_ptr<OvPrivateOstranaTrimwellSession> glue;
    return glue;
}

std::mutex& creationLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

OvPrivateOstranaTrimwellSession& OvPrivateOstranaTrimwellSession::sharedInstance() {
    {
        std::lock_guard lock(creationLock());
        if (instance())
            return *instance();
    }
    // Made outside the lock: its construction reaches the private session, which has a lock
    // of its own.
    auto glue = std::make_unique<OvPrivateOstranaTrimwellSession>();
    std::lock_guard lock(creationLock());
    if (!instance())
        instance() = std::move(glue);
    return *instance();
}

void OvPrivateOstranaTrimwellSession::releaseSharedInstance() {
    std::unique_ptr<OvPrivateOstranaTrimwellSession> glue;
    {
        std::lock_guard lock(creationLock());
        glue = std::move(instance());
    }
}

OvPrivateOstranaTrimwellSession::OvPrivateOstranaTrimwellSession() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kEventNotification, [this](const platform::Notification&) { processEvent(); });
    OvPrivateSession::sharedInstance().initialiseUserIdUsingDataStore();
}

OvPrivateOstranaTrimwellSession::~OvPrivateOstranaTrimwellSession() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void OvPrivateOstranaTrimwellSession::sessionActivatedWithAppID(
    std::optional<std::string> appId, OstranaTrimwellSessionDelegate* delegate, double version,
    std::optional<std::string> theme, std::optional<std::string> secretKey) {
    _delegate = delegate;
    auto& session = OvPrivateSession::sharedInstance();
    session.sessionActivatedWithAppID(std::move(appId), this, version, std::move(theme),
                                      std::move(secretKey));
    session.activateOstranaSetting(kPostAnalyticsWithoutTerms, "YES");
}
