#pragma once

#include "ostrana/core/OvPrivateSession.h"

#include <optional>
#include <string>

class OstranaTrimwellSessionDelegate;

/// The glue between the compact public class and the private session: it keeps the host's
/// delegate (never calling it) and starts the private session with itself as the private
/// session's delegate, whose callbacks it leaves unanswered.
class OvPrivateOstranaTrimwellSession : public OvPrivateSessionDelegate {
public:
    static constexpr const char* kEventNotification = "ostrana-event";

    /// The glue, made on first use under a lock: making it observes "ostrana-event" (and
    /// does nothing with it), makes the private session and has the client user id read
    /// from the DataStore or created.
    static OvPrivateOstranaTrimwellSession& sharedInstance();
    /// Drops the glue (tests).
    static void releaseSharedInstance();

    /// Activates the private session with the same values and then sets its setting 9
    /// ("post analytics without terms") to "YES", whatever the activation's outcome.
    void sessionActivatedWithAppID(std::optional<std::string> appId,
                                   OstranaTrimwellSessionDelegate* delegate, double version,
                                   std::optional<std::string> theme,
                                   std::optional<std::string> secretKey);
    void sessionDeactivated() {}

    OstranaTrimwellSessionDelegate* delegate() const { return _delegate; }
    void setDelegate(OstranaTrimwellSessionDelegate* delegate) { _delegate = delegate; }

    OvPrivateOstranaTrimwellSession();
    ~OvPrivateOstranaTrimwellSession() override;
    OvPrivateOstranaTrimwellSession(const OvPrivateOstranaTrimwellSession&) = delete;
    OvPrivateOstranaTrimwellSession& operator=(const OvPrivateOstranaTrimwellSession&) = delete;

private:
    void processEvent() {}

    OstranaTrimwellSessionDelegate* _delegate = nullptr; // not owned
};
