#pragma once

#include "platform/foundation/Notification.h"

#include <string_view>

/// The player's standing with the service: whether the client's interface has ever been
/// opened, whether the player accepted the terms, when the interface was first opened in the
/// current twelve-hour window, and whether a sign-in cookie is held.
///
/// The first two are kept in the DataStore ("loginHandlerUiActivated",
/// "loginHandlerTosAccepted") behind a cache that lives as long as the process; the window's
/// start is "loginHandlerUiActivatedTimer" (seconds since 2001). The terms flag follows the
/// fetch manager's completions: a page whose address holds "termsAccepted=true" or
/// "termsAccepted=false", received with status 1, sets it.
///
/// Signed in means a "SPRING_SECURITY_REMEMBER_ME_COOKIE" for the lite base URL that expires
/// later than now; a cookie without an expiry does not count.
///
/// Main thread only.
class OvLoginHandler {
public:
    static constexpr const char* kUiActivatedKey = "loginHandlerUiActivated";
    static constexpr const char* kTosAcceptedKey = "loginHandlerTosAccepted";
    static constexpr const char* kUiActivatedTimerKey = "loginHandlerUiActivatedTimer";
    static constexpr const char* kLoginCookie = "SPRING_SECURITY_REMEMBER_ME_COOKIE";
    static constexpr const char* kUserChangeNotification = "ostranauserchange";
    static constexpr double kWindowSeconds = 43200;

    enum class TriState { Unknown, No, Yes };

    static OvLoginHandler& sharedInstance();
    static void releaseSharedInstance();
    static bool checkForSharedInstance();

    OvLoginHandler();
    ~OvLoginHandler();
    OvLoginHandler(const OvLoginHandler&) = delete;
    OvLoginHandler& operator=(const OvLoginHandler&) = delete;

    bool activatedUiProxy() { return getCachedBoolFrom(_activatedUiCache, kUiActivatedKey); }
    void setActivatedUiProxy(bool value) {
        setCachedBoolTo(value, _activatedUiCache, kUiActivatedKey);
    }
    bool hasActivatedUI() { return activatedUiProxy(); }
    bool tosAcceptedProxy() { return getCachedBoolFrom(_tosAcceptedCache, kTosAcceptedKey); }
    void setTosAcceptedProxy(bool value) {
        setCachedBoolTo(value, _tosAcceptedCache, kTosAcceptedKey);
    }
    bool isUserTOSAccepted() { return tosAcceptedProxy(); }

    /// An interface opened; the first time since installation the post queues retry and
    /// start, and the historic Game Center data is asked for (with Game Center support).
    void uiHasBeenActivated();
    void uiHasBeenDeactivated() {}
    void tosWereAccepted();
    void tosWereDeclined() { setTosAcceptedProxy(false); }
    /// The post queue and the Game Center post queue retry every record and start posting.
    void kickOffRetryOnCommsManagers();

    bool hasValidLoginCookie() const;
    bool isUserLoggedIn() const { return hasValidLoginCookie(); }

    /// Another player signed in (a page marked "switched_user"): the report buffers are
    /// emptied, the historic Game Center data is asked for again, the terms count as not
    /// accepted, the shown pull tab goes back to its first page, the twelve-hour window
    /// starts, and "ostranauserchange" is posted with {"status": "switched"}.
    void userWasSwitched();
    void userWasSignedOut();

    bool isFirstUiActivationToday() const;
    void setIsFirstUiActivationToday(bool value);

    void fetchUpdateNotification(const platform::Notification& notification);

private:
    static bool getCachedBoolFrom(TriState& cache, std::string_view key);
    static void setCachedBoolTo(bool value, TriState& cache, std::string_view key);

    TriState _activatedUiCache = TriState::Unknown;
    TriState _tosAcceptedCache = TriState::Unknown;
};
