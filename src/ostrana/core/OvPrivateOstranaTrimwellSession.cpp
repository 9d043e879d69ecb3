#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <mutex>

namespace {

constexpr int kPostAnalyticsWithoutTerms = 9;

// Lives until the process ends: never destroyed at exit, when the notification centre
// and the run loop it would let go of may be gone already. Only tests release it.
std::unique_ptr<OvPrivateOstranaTrimwellSession>& trimwellInstance() {
    static auto* glue = new std::unique_ptr<OvPrivateOstranaTrimwellSession>();
    return *glue;
}

std::mutex& trimwellCreationLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

OvPrivateOstranaTrimwellSession& OvPrivateOstranaTrimwellSession::sharedInstance() {
    // Made under the lock, so that two first callers cannot both make a user id. Making it
    // reaches the private session and the DataStore, whose locks are their own and which
    // never come back here.
    std::lock_guard lock(trimwellCreationLock());
    if (!trimwellInstance())
        trimwellInstance() = std::make_unique<OvPrivateOstranaTrimwellSession>();
    return *trimwellInstance();
}

void OvPrivateOstranaTrimwellSession::releaseSharedInstance() {
    std::unique_ptr<OvPrivateOstranaTrimwellSession> glue;
    {
        std::lock_guard lock(trimwellCreationLock());
        glue = std::move(trimwellInstance());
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
