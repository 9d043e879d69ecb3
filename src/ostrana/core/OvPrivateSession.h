#pragma once

#include "ostrana/core/OvAnalyticsSession.h"
#include "ostrana/core/OvPullTab.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "platform/net/HttpClient.h"
#include "platform/services/LocationManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KeychainWrapper;
class OvAchievementBuffer;
class OvLeaderboardBuffer;
class OvOffersBuffer;
class OvPrivateSessionDelegate;
namespace platform {
class CookieStore;
struct HttpRequest;
struct Notification;
class Reachability;
class ViewController;
class Window;
} // namespace platform

/// The social client's process-wide session: what the host gave at start (application id,
/// version, secret, theme) and its validation, the numbered settings through which a host
/// tunes the client, the request identity and signature (`OvRequestIdentity`), the
/// analytics-session clock (`OvAnalyticsSession`), the network it talks through (the HTTP
/// client, its cookie jar in Documents/Cookies, the service host's reachability), the
/// application's life-cycle notifications, the allowed interface orientations, the pull tab
/// while it shows, and small questions about the device.
///
/// Making it registers for the six application notifications and queues the
/// post-initialisation (a counted analytics session, the last-viewed time) for the next
/// turn of the main run loop. The social interface adds the pull tab itself through
/// `setPullTabMaker`; until it does, no tab can be shown.
///
/// Main thread only. The secret is kept in memory and never logged.
class OvPrivateSession {
public:
    static constexpr const char* kOrientationWillChangeNotification =
        "OvOrientationWillChangeNotification";
    static constexpr const char* kOrientationDidChangeNotification =
        "OvOrientationDidChangeNotification";
    static constexpr const char* kUpdatePlayerInfoNotification = "updateplayerinfo";
    /// The jar's file in the Documents folder.
    static constexpr const char* kCookiesFile = "Cookies";

    /// The numbered settings that act when stored.
    enum Setting : int {
        AvoidBackgroundActivity = 2,
        SuppressVerboseLog = 8,
        PostAnalyticsWithoutTerms = 9,
        SpoofUdid = -1001,
        SpoofUuid = -1002,
        UdidEnabled = -1003,
        UuidEnabled = -1004,
        SpoofUserId = -1005,
    };
    enum class TriState { Unknown = 0, No = 1, Yes = 2 };

    /// Makes a pull tab for a tab set at an edge (0 bottom, 1 right, 2 top, 3 left),
    /// starting closed or open; null when it cannot.
    using PullTabMaker =
        std::function<std::shared_ptr<OvPullTab>(const std::string& tabSet, int edge, bool closed)>;

    /// What the session asks of the theme store, which lives with the social interface: to
    /// select a theme by name (answering the name then current), to validate the current
    /// theme (the error's description, or nothing when it is usable), and the capability
    /// words of the theme in use (empty for none). The interface installs it; without it
    /// the session takes the theme's name as it stands and sends no capabilities.
    struct ThemeStore {
        std::function<std::optional<std::string>(const std::optional<std::string>&)> select;
        std::function<std::optional<std::string>()> validate;
        std::function<std::string()> capabilities;
    };

    /// The session, made on first use under a lock.
    static OvPrivateSession& sharedInstance();
    /// Drops the session (tests); the next `sharedInstance` starts afresh.
    static void releaseSharedInstance();

    OvPrivateSession();
    ~OvPrivateSession();
    OvPrivateSession(const OvPrivateSession&) = delete;
    OvPrivateSession& operator=(const OvPrivateSession&) = delete;

    // Start.

    /// Keeps the start values, selects the theme and validates the session and the theme; a
    /// session that fails says so once ("Ostrana Error: " in the log) and stays unusable
    /// until a later start succeeds. A good start sets the first-run flag, the post queue
    /// and the install date.
    void sessionActivatedWithAppID(std::optional<std::string> appId,
                                   OvPrivateSessionDelegate* delegate, double version,
                                   std::optional<std::string> theme,
                                   std::optional<std::string> secretKey);
    void sessionDeactivated() {}
    /// The link a host handed over (an opened link, a launch option, a push message) that
    /// waits for the main interface. While one waits, a start records no first run: the
    /// player came through the network, not as a new installation.
    const std::optional<std::string>& pendingIncomingUrlString() const {
        return _pendingIncomingUrlString;
    }
    void setPendingIncomingUrlString(std::optional<std::string> url) {
        _pendingIncomingUrlString = std::move(url);
    }
    /// The error's description ("The application ID is unset", "The theme is not setup"),
    /// or nothing when the session has an id and a theme.
    std::optional<std::string> validateSession() const;
    /// `validateSession`, then the theme store's validation of the current theme.
    std::optional<std::string> validateSessionAndTheme() const;
    void setThemeStore(ThemeStore store) { _themeStore = std::move(store); }
    /// The capability words of the theme in use; empty without a theme store.
    std::string themeCapabilities() const;
    void startPostManager();

    // Settings.

    /// Stores (or with nothing removes) a numbered setting, and acts on those that act.
    void activateOstranaSetting(int setting, std::optional<std::string> value);
    std::optional<std::string> valueForWorkaroundSetting(int setting) const;
    /// Turns a stored "YES" of setting 2 into "NO".
    void disableAvoidBackgroundActivity();
    /// Setting 9 is "YES".
    bool alwaysPostAnalytics() const;

    // Identity.

    void initialiseUserIdUsingDataStore() { _identity.initialiseUserIdUsingDataStore(); }
    /// The user id kept in the keychain item of account "brackwell", service "uniqueid" in
    /// the access group (none: the application's own items) instead of the DataStore: taken
    /// from there, or made and kept there. Only a host calls these; the game keeps its id in
    /// the DataStore. A user id that changes takes the request signature and the Game
    /// Center one along, so the next request is signed for it.
    void initialiseUserIdUsingKeychain(const std::optional<std::string>& accessGroup);
    /// Always makes a new user id and keeps it in that keychain item.
    void createNewUserIdUsingKeychain(const std::optional<std::string>& accessGroup);
    void createNewUserIdUsingKeychainWrapper(KeychainWrapper& store);
    std::optional<std::string> userID() const { return _identity.userID(); }
    std::optional<std::string> UUID() const { return _identity.UUID(); }
    std::optional<std::string> UDID() const { return _identity.UDID(); }
    /// The common header fields, and the rule that they go only to the service's origin
    /// (https, its host and its port).
    void addHeadersToURLRequest(platform::HttpRequest& request);
    /// The signature of a value, as signed links carry it.
    std::string signatureForValue(std::string_view value);
    const OvRequestIdentity& identity() const { return _identity; }
    /// The identity changed: forgets the kept signature (and the Game Center one), stops the
    /// fetch manager and empties both its caches and its file (the old user's pages are
    /// fetched afresh), marks the next interface activation as the first of the day and,
    /// with `clearCookies`, deletes the service host's three login cookies (other cookies
    /// stay). A mark in the DataStore, written before the rest, makes the next start finish
    /// a clearing that the end of the process cut short.
    void clearDataForUniqueIDChangeAndClearCloudStores(bool clearCookies);
    /// The durable steps of that clearing after its mark (tests end the process at each).
    enum class IdentityResetStep { Marked, CacheFileEmptied, CookiesDeleted };
    std::function<void(IdentityResetStep)> afterIdentityResetStep;

    // Network.

    /// The HTTP client of every record's transfer, made on first use from the settings.
    platform::HttpClient& httpClient();
    /// Changes the options of the HTTP clients made from now on (tests pin host names to
    /// 127.0.0.1); null for none.
    static void
    adjustHttpClientOptionsForTesting(std::function<void(platform::HttpClient::Options&)> adjust);
    std::shared_ptr<platform::CookieStore> cookieStore();
    platform::Reachability* getReachability() const { return _reachability.get(); }
    /// Always: identity sharing never runs in this edition.
    bool isReadyForNetworkTransfers() const { return true; }
    /// Identity sharing is never set up in this edition (the session makes no resolver),
    /// so this does nothing.
    void setupDataSharing() {}
    /// The shared identity was updated: once transfers may run, the fetch manager and the
    /// post queue start. Only a host calls it.
    void dataSharingUpdated();

    // Player data.

    /// Handles every completion the fetch manager announces: a page received (status 1)
    /// whose cache words hold "update_user_data" makes the session announce changed player
    /// data.
    void fetchUpdateNotification(const platform::Notification& notification);
    /// Posts "updateplayerinfo" (object: the session, no user info).
    void sendUpdatePlayerNotification();
    /// The login handler's answer: a sign-in cookie of the service that has not expired.
    bool isUserSignedIn() const;

    // The report buffers, which only a host sets up.

    /// Makes the achievement, offer and leaderboard buffers; a second call keeps them.
    void setupBuffers();
    OvAchievementBuffer* achievementBuffer() const;
    OvOffersBuffer* offerBuffer() const { return _offerBuffer.get(); }
    OvLeaderboardBuffer* leaderboardBuffer() const { return _leaderboardBuffer.get(); }
    /// Reports an achievement through the achievement buffer (without a Game Center id);
    /// false while there is no buffer, or when the buffer shows no popup for it.
    bool postAchievement(const std::string& achievementId, bool wasObtained,
                         const std::string& description, bool alwaysPopup);
    /// Reports an offered application's installation through the offer buffer, once per
    /// offer; nothing while there is no buffer.
    void postOffer(const std::string& offerId);
    /// Empties the three buffers that exist (a user switch or sign-out).
    void clearBuffers();

    // Analytics and the life cycle.

    OvAnalyticsSession& analytics() { return _analytics; }
    void significantTimeChange() { _analytics.analyticsSignificantTimeChange(); }
    void willResignActive() { _analytics.analyticsWillResignActive(); }
    void didBecomeActive() { _analytics.analyticsDidBecomeActive(); }
    void didEnterBackground() { _analytics.analyticsDidEnterBackground(); }
    void willEnterForeground() { _analytics.analyticsWillEnterForeground(); }
    void willTerminate() { _analytics.analyticsWillTerminate(); }
    /// Queued by construction: a counted analytics session and the last-viewed time.
    void postInitialisation();
    /// Now (seconds since 1970) becomes the last time the interface was viewed, and is
    /// stored in the DataStore as "lastviewedtime".
    void updateOstranaLastViewedTimestamp();
    double lastViewedOstranaTimestamp() const { return _lastViewedOstranaTimestamp; }
    double newstabActivationDelay() const { return _newstabActivationDelay; }
    /// Seconds the news state waits after the first activation that asks for it; -1 (the
    /// value from the start on) for none. Nothing in the game sets another.
    void setNewstabActivationDelay(double seconds) { _newstabActivationDelay = seconds; }
    /// Whether the news tab sets may open in their news state now: always without a delay;
    /// with one, once the date stored under "newstabactivationdate" has passed. The first
    /// asking stores that date (now plus the delay) and answers no.
    bool activateNewsTab();

    // The pull tab.
    /// The news tab sets ("news", "ostranatrimwell") on the bottom and top edges open by
    /// `activateNewsTab`, whatever the caller asks; every other opening keeps `closed`.
    void activateOstranaPullTabOn(const std::string& tabSet, int edge, bool closed);
    void deactivateOstranaPullTab();
    bool isOstranaPullTabUIActive() const { return _pullTabController != nullptr; }
    void setPullTabMaker(PullTabMaker maker) { _pullTabMaker = std::move(maker); }
    /// Keeps a pull tab the interface made (the leaderboard and custom-tab openings); it
    /// counts as shown until it reports that it has gone. Ignored while one is shown.
    void setPullTabController(std::shared_ptr<OvPullTab> tab);
    OvPullTab* pullTabController() const { return _pullTabController.get(); }

    // Orientation.
    void lockToOrientation(int orientation) { _deviceOrientationLockList = {orientation}; }
    void lockToOrientationList(std::vector<int> orientations) {
        _deviceOrientationLockList = std::move(orientations);
    }
    const std::vector<int>& deviceOrientationLockList() const { return _deviceOrientationLockList; }
    /// The current allowed orientation. Until one is known it is taken from the status bar
    /// (`platform::Application::statusBarOrientation`) when that is allowed, else it is
    /// the first allowed one.
    int currentDeviceOrientation();
    /// Sets the current orientation as it stands (nothing in the game calls it).
    void setCurrentDeviceOrientation(int orientation) { _currentDeviceOrientation = orientation; }
    /// The current orientation when it is 2, 3 or 4; 1 (portrait) otherwise, also while none
    /// is known yet.
    int currentInterfaceOrientation() const;
    /// Followed only to an allowed orientation other than the current one; the matching
    /// did-rotate is passed on only after such an accepted will-rotate. An accepted
    /// rotation reaches the open main-interface container first (it lays its bars and
    /// pages out again), then everyone else through the two notifications.
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void didRotateFromInterfaceOrientation(int previous);
    /// Finds the open main-interface container, or null when none is open; the interface
    /// layer sets it when it opens one (the session cannot see that layer itself). The
    /// analytics clock asks it too: a minute tick marks no post while the interface is open.
    using MainInterfaceLookup = std::function<platform::ViewController*()>;
    void setMainInterfaceLookup(MainInterfaceLookup lookup) {
        _mainInterfaceLookup = std::move(lookup);
    }

    // Coarse location for the forms the pages post.
    static constexpr double kLocationAccuracyMetres = 1000;
    /// Makes the location manager on first use and starts its updates (the main interface
    /// does on opening). `stopLocationManager` stops them.
    void startLocationManager();
    void stopLocationManager();
    /// A new fix from the manager: kept as the current location.
    void locationManagerDidUpdateToLocation(const platform::LocationManager::Location& location);
    /// A manager exists and the device offers locations (never on this desktop).
    bool locationServicesAvailable() const;
    /// The last location, when location services are available and one is known.
    std::optional<platform::LocationManager::Location> locationForForms() const;
    const platform::LocationManager* locationManager() const { return _locationManager.get(); }

    // The device.
    platform::Window* getTopApplicationWindow() const;
    bool isRunningOniPad();
    bool isRunningOnRetina4Device();
    bool supportsMultitasking() const { return true; }
    /// The system version's first dot-separated component is exactly "2" (or "3", "4").
    bool is2dotXOSVersion() const { return majorVersionIs("2"); }
    bool is3dotXOSVersion() const { return majorVersionIs("3"); }
    bool is4dotXOSVersion() const { return majorVersionIs("4"); }
    bool isOnPreiOS5() const;
    /// No text messages leave a desktop.
    bool isSMSMessagingSupported() const { return false; }
    /// The kernel's release ("6.1.0-…"), unless a test set another.
    static std::string systemVersion();
    static void setSystemVersionForTesting(std::optional<std::string> version);

    // Service managers (nothing registers one in this edition).
    void setManager(std::shared_ptr<void> manager, const std::string& service);
    std::shared_ptr<void> managerForService(const std::string& service) const;

    // Test operations.
    /// Empties the DataStore and writes it.
    void TEST_deleteOstranaUserData();
    /// Logs the cookies a request to the lite pages would carry: names, domains, paths and
    /// expiry, never their values.
    void TEST_ostranaPrintSessionCookies();

    const std::optional<std::string>& appId() const { return _appId; }
    double version() const { return _version; }
    const std::optional<std::string>& currentTheme() const { return _currentTheme; }
    OvPrivateSessionDelegate* delegate() const { return _delegate; }
    bool shouldClearFetchManagerOnStartup() const { return _shouldClearFetchManagerOnStartup; }

private:
    void onPullTabViewControllerDeactivated();
    void setupReachability();
    OvRequestIdentity::Application application() const;
    /// Runs a change of the user id record; a different id forgets the kept signatures.
    void changeUserId(const std::function<void()>& change);
    bool majorVersionIs(std::string_view major) const;
    /// Sets the DataStore's mark of a pending identity clearing (not written); false when
    /// it already stood so.
    bool markIdentityReset(bool clearCookies);
    /// Carries out a clearing the DataStore marks as pending and removes the mark.
    void finishIdentityReset();

    OvPrivateSessionDelegate* _delegate = nullptr; // not owned
    std::optional<std::string> _appId;
    double _version = 0;
    std::optional<std::string> _secretKey;
    std::optional<std::string> _currentTheme;
    std::map<int, std::string> _ostranaWorkaroundSettings;
    OvRequestIdentity _identity;
    OvAnalyticsSession _analytics;
    std::shared_ptr<platform::Reachability> _reachability;
    std::shared_ptr<platform::CookieStore> _cookieStore;
    std::unique_ptr<platform::HttpClient> _httpClient;
    std::map<std::string, std::shared_ptr<void>> _serviceManagers;
    bool _shouldClearFetchManagerOnStartup = false;
    std::optional<std::string> _pendingIncomingUrlString;
    double _lastViewedOstranaTimestamp = 0;
    double _newstabActivationDelay = -1;
    TriState _isRunningOniPadCache = TriState::Unknown;
    std::vector<int> _deviceOrientationLockList{3, 4, 1, 2};
    int _currentDeviceOrientation = 0;
    bool _consumeNextDidRotate = false;
    std::shared_ptr<OvPullTab> _pullTabController;
    std::unique_ptr<platform::LocationManager> _locationManager;
    std::optional<platform::LocationManager::Location> _currentLocation;
    PullTabMaker _pullTabMaker;
    ThemeStore _themeStore;
    MainInterfaceLookup _mainInterfaceLookup;
    std::shared_ptr<OvOffersBuffer> _offerBuffer;
    std::shared_ptr<OvLeaderboardBuffer> _leaderboardBuffer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

/// What the private session offers its delegate; the compact glue answers none of it.
class OvPrivateSessionDelegate {
public:
    virtual ~OvPrivateSessionDelegate() = default;
};
