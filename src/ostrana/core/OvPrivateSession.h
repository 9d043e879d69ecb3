#pragma once

#include "ostrana/core/OvPullTab.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OvPrivateSessionDelegate;

/// The social client's process-wide session, as far as the game's shell reaches it: what
/// the host gave at start (application id, version, secret, theme), the numbered settings,
/// the allowed interface orientations with the rotation forwarding, and the pull tab while
/// it shows. The social interface adds the pull tab itself through `setPullTabMaker`; until
/// it does, no tab can be shown and the interface never counts as active.
///
/// Main thread only. The secret is kept in memory and never logged.
class OvPrivateSession {
public:
    static constexpr const char* kOrientationWillChangeNotification =
        "OvOrientationWillChangeNotification";
    static constexpr const char* kOrientationDidChangeNotification =
        "OvOrientationDidChangeNotification";

    /// Makes a pull tab for a tab set at an edge (0 bottom, 1 right, 2 top, 3 left),
    /// starting closed or open; null when it cannot.
    using PullTabMaker =
        std::function<std::shared_ptr<OvPullTab>(const std::string& tabSet, int edge, bool closed)>;

    static OvPrivateSession& sharedInstance();
    /// Drops the session (tests); the next `sharedInstance` starts afresh.
    static void releaseSharedInstance();

    /// Keeps the start values, selects the theme and validates the session; a session that
    /// fails ("Ostrana Error: " in the log) stays unusable until a later start succeeds.
    void sessionActivatedWithAppID(std::optional<std::string> appId,
                                   OvPrivateSessionDelegate* delegate, double version,
                                   std::optional<std::string> theme,
                                   std::optional<std::string> secretKey);
    void sessionDeactivated() {}
    /// The error's description, or nothing when the session has an id and a theme.
    std::optional<std::string> validateSession() const;

    /// Stores (or with nothing removes) a numbered setting.
    void activateOstranaSetting(int setting, std::optional<std::string> value);
    std::optional<std::string> valueForWorkaroundSetting(int setting) const;

    // The pull tab.
    void activateOstranaPullTabOn(const std::string& tabSet, int edge, bool closed);
    void deactivateOstranaPullTab();
    bool isOstranaPullTabUIActive() const { return _pullTabController != nullptr; }
    void setPullTabMaker(PullTabMaker maker) { _pullTabMaker = std::move(maker); }

    // Orientation.
    void lockToOrientation(int orientation) { _deviceOrientationLockList = {orientation}; }
    void lockToOrientationList(std::vector<int> orientations) {
        _deviceOrientationLockList = std::move(orientations);
    }
    const std::vector<int>& deviceOrientationLockList() const { return _deviceOrientationLockList; }
    /// The current allowed orientation; the first allowed one until a rotation is accepted
    /// (there is no status bar to ask).
    int currentDeviceOrientation();
    /// Followed only to an allowed orientation other than the current one; the matching
    /// did-rotate is passed on only after such an accepted will-rotate.
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void didRotateFromInterfaceOrientation(int previous);

    const std::optional<std::string>& appId() const { return _appId; }
    double version() const { return _version; }
    const std::optional<std::string>& currentTheme() const { return _currentTheme; }
    OvPrivateSessionDelegate* delegate() const { return _delegate; }

private:
    void onPullTabViewControllerDeactivated();

    OvPrivateSessionDelegate* _delegate = nullptr; // not owned
    std::optional<std::string> _appId;
    double _version = 0;
    std::optional<std::string> _secretKey;
    std::optional<std::string> _currentTheme;
    std::map<int, std::string> _ostranaWorkaroundSettings;
    std::vector<int> _deviceOrientationLockList{3, 4, 1, 2};
    int _currentDeviceOrientation = 0;
    bool _consumeNextDidRotate = false;
    std::shared_ptr<OvPullTab> _pullTabController;
    PullTabMaker _pullTabMaker;
};

/// What the private session offers its delegate; the compact glue answers none of it.
class OvPrivateSessionDelegate {
public:
    virtual ~OvPrivateSessionDelegate() = default;
};
