#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OvEmbeddedViewController;
class OvNavControllerBase;
class OvPopupQueue;

namespace platform {
class View;
} // namespace platform

/// The session's main and embedded interfaces and the host application's entry points.
///
/// The main interface is the full-screen container of the device (the tablet container on
/// a tablet, the phone container otherwise) over the top window; the embedded interface
/// shows the pages in a rectangle of a host view. The entry points take the launch options,
/// opened links and push notifications a host passes on: a link waits as the pending link
/// until the interface opens on it. `postDeviceToken` registers the device for push
/// messages with the service's push pages.
///
/// A collaborator of the private session (which holds the pull tab), made on first use.
/// Main thread only.
class OvInterfaceActivation {
public:
    static constexpr const char* kLaunchOptionsRemoteNotificationKey =
        "UIApplicationLaunchOptionsRemoteNotificationKey";
    static constexpr const char* kLaunchOptionsUrlKey = "UIApplicationLaunchOptionsURLKey";

    static OvInterfaceActivation& sharedInstance();
    /// Closes what is open and drops the instance (tests).
    static void releaseSharedInstance();

    // The main interface.
    void activateMainUIOnTabId(const std::string& tabId, const std::optional<std::string>& url,
                               bool loginRequired);
    /// Validates the session and the theme first, and resolves a pending link.
    void activateOstranaUIOnTabId(const std::string& tabId, const std::optional<std::string>& url,
                                  bool loginRequired = true);
    void activateOstranaUIAtLeaderboardWithId(const std::string& gameConfigId);
    bool isOstranaUIActive() const { return _rootViewController != nullptr; }
    /// The two-stage close: the tablet's bar slides out first. With no container open it
    /// still marks the analytics session for posting, stops location updates, takes the
    /// session's dialog down, clears the pending link and tells the host.
    void deactivateOstranaUI();
    void deactivateOstranaUISecondStage();
    OvNavControllerBase* rootViewController() const { return _rootViewController.get(); }

    // The embedded interface.
    void activateOstranaEmbeddedUIOnPage(const std::string& pagePath, platform::View* view,
                                         const platform::Rect& frame);
    bool isOstranaEmbeddedUIActive() const { return _embeddedViewController != nullptr; }
    void deactivateOstranaEmbeddedUI();
    OvEmbeddedViewController* embeddedViewController() const {
        return _embeddedViewController.get();
    }

    // The host application's entry points.
    /// Options: a dictionary whose remote notification (under its key) gives its "href",
    /// and whose URL string (under its key) gives the link, the latter winning.
    bool applicationDidFinishLaunchingWithOptions(const platform::Value& options);
    bool applicationHandleOpenURL(const std::optional<std::string>& url);
    bool applicationOpenURL(const std::optional<std::string>& url, const std::string& source);
    void applicationDidReceiveRemoteNotification(const platform::Value& notification);
    bool appWasStartedFromPendingUrl() const;
    void activateOstranaUIFromPendingUrl();
    /// Kept by the session, which also reads it at its start.
    const std::optional<std::string>& pendingIncomingUrlString() const;
    /// With a token and success the token goes to "apns_device_token.apns", else the
    /// switch-off goes to "apns_off.apns" without one; only to an https push address.
    /// False when nothing was scheduled.
    bool postDeviceToken(const std::optional<platform::Value::Data>& token, bool success);

    /// The host hears that the main interface has closed.
    std::function<void()> onUiDeactivated;
    /// The host hears that the tablet's popovers are shown (true) or all gone (false).
    std::function<void(bool)> onPadPopoversActivated;
    /// The popups shown for push notifications while the interface is closed.
    OvPopupQueue* popups() const { return _popups.get(); }

    ~OvInterfaceActivation();

private:
    std::shared_ptr<OvNavControllerBase> makeContainer(const std::string& tabId,
                                                       const std::optional<std::string>& url,
                                                       bool loginRequired);

    std::shared_ptr<OvNavControllerBase> _rootViewController;
    std::shared_ptr<OvEmbeddedViewController> _embeddedViewController;
    void setPendingIncomingUrlString(std::optional<std::string> url);
    std::unique_ptr<OvPopupQueue> _popups;
    bool _closing = false;
};
