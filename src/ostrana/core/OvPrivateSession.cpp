#include "ostrana/core/OvPrivateSession.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

using platform::Log;

namespace {

constexpr const char* kErrorPrefix = "Ostrana Error: ";
constexpr const char* kSdkName = "ostrana-trimwell";
constexpr const char* kLibraryVersion = "0.4 build 95";
constexpr int kSuppressVerboseLog = 8;

std::unique_ptr<OvPrivateSession>& instance() {
    static std::unique_ptr<OvPrivateSession> session;
    return session;
}

} // namespace

OvPrivateSession& OvPrivateSession::sharedInstance() {
    auto& session = instance();
    if (!session)
        session = std::make_unique<OvPrivateSession>();
    return *session;
}

void OvPrivateSession::releaseSharedInstance() {
    instance().reset();
}

void OvPrivateSession::sessionActivatedWithAppID(std::optional<std::string> appId,
                                                 OvPrivateSessionDelegate* delegate, double version,
                                                 std::optional<std::string> theme,
                                                 std::optional<std::string> secretKey) {
    _delegate = delegate;
    _appId = std::move(appId);
    _version = version;
    _secretKey = std::move(secretKey);
    Log::format("*** appId %s version %f theme %s %s %s ***", _appId ? _appId->c_str() : "(null)",
                version, theme ? theme->c_str() : "(null)", kSdkName, kLibraryVersion);
    // The theme store takes the name as it stands until theme packages are read.
    _currentTheme = std::move(theme);
    if (auto error = validateSession())
        Log::format("%s Session activation failed - %s", kErrorPrefix, error->c_str());
}

std::optional<std::string> OvPrivateSession::validateSession() const {
    if (!_appId || _appId->empty())
        return "The application ID is unset";
    if (!_currentTheme || _currentTheme->empty())
        return "The theme is not setup";
    return std::nullopt;
}

void OvPrivateSession::activateOstranaSetting(int setting, std::optional<std::string> value) {
    if (value)
        _ostranaWorkaroundSettings[setting] = *value;
    else
        _ostranaWorkaroundSettings.erase(setting);
    if (setting == kSuppressVerboseLog && value)
        OstranaTrimwellSession::setVerboseLogEnabled(*value == "YES" ? 0 : 1);
}

std::optional<std::string> OvPrivateSession::valueForWorkaroundSetting(int setting) const {
    auto found = _ostranaWorkaroundSettings.find(setting);
    if (found == _ostranaWorkaroundSettings.end())
        return std::nullopt;
    return found->second;
}

void OvPrivateSession::activateOstranaPullTabOn(const std::string& tabSet, int edge, bool closed) {
    if (auto error = validateSession()) {
        Log::format("%s Unable to show Ostrana tab overlay - %s", kErrorPrefix, error->c_str());
        return;
    }
    if (_pullTabController)
        return;
    if (!_pullTabMaker) {
        Log::format("%s Ostrana tab configuration data is not available.  Please ensure the "
                    "theme data is up to date.",
                    kErrorPrefix);
        return;
    }
    // The news tab sets open on the bottom and top edges whatever the caller asks, as long
    // as no activation delay is set (none is, in this edition).
    bool newsRule = (tabSet == "news" || tabSet == "ostranatrimwell") && (edge == 0 || edge == 2);
    auto tab = _pullTabMaker(tabSet, edge, newsRule ? false : closed);
    if (!tab)
        return;
    _pullTabController = std::move(tab);
    _pullTabController->onDeactivated = [this] { onPullTabViewControllerDeactivated(); };
}

void OvPrivateSession::deactivateOstranaPullTab() {
    if (auto tab = _pullTabController)
        tab->deactivateWithAnimation(true);
}

void OvPrivateSession::onPullTabViewControllerDeactivated() {
    if (_pullTabController)
        _pullTabController->onDeactivated = nullptr;
    _pullTabController.reset();
}

int OvPrivateSession::currentDeviceOrientation() {
    if (_currentDeviceOrientation == 0 && !_deviceOrientationLockList.empty())
        _currentDeviceOrientation = _deviceOrientationLockList.front();
    return _currentDeviceOrientation;
}

void OvPrivateSession::willRotateToInterfaceOrientation(int orientation, double duration) {
    (void)duration;
    const auto& allowed = _deviceOrientationLockList;
    if (std::find(allowed.begin(), allowed.end(), orientation) == allowed.end() ||
        orientation == currentDeviceOrientation())
        return;
    _currentDeviceOrientation = orientation;
    _consumeNextDidRotate = true;
    platform::NotificationCenter::defaultCenter().post(kOrientationWillChangeNotification, this);
}

void OvPrivateSession::didRotateFromInterfaceOrientation(int previous) {
    (void)previous;
    if (!_consumeNextDidRotate)
        return;
    _consumeNextDidRotate = false;
    platform::NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification, this);
}
