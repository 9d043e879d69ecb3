#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"

#include <memory>

namespace {

constexpr int kPostAnalyticsWithoutTerms = 9;

std::unique_ptr<OvPrivateOstranaTrimwellSession>& instance() {
    static std::unique_ptr<OvPrivateOstranaTrimwellSession> glue;
    return glue;
}

} // namespace

OvPrivateOstranaTrimwellSession& OvPrivateOstranaTrimwellSession::sharedInstance() {
    auto& glue = instance();
    if (!glue) {
        glue = std::make_unique<OvPrivateOstranaTrimwellSession>();
        OvPrivateSession::sharedInstance(); // made with the glue, as the client starts
    }
    return *glue;
}

void OvPrivateOstranaTrimwellSession::releaseSharedInstance() {
    instance().reset();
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
