/*
 * Runs the client's central session: it applies settings, starts the post queues, holds the HTTP
 * client, cookies and report buffers, and clears kept data when the identity changes. The
 * constructor registers for notifications and leaves analytics setup to a later run loop turn;
 * activation then stores the host's values, validates them and starts posting. An identity change
 * puts a pending mark in the DataStore, does the clearing and erases the mark last, so an
 * interrupted clearing is resumed at the next activation. Theme, pull tab and main interface are
 * reached through hooks that may be unset.
 */
#include "ostrana/core/OvPrivateSession.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvAchievementBuffer.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvClientFiles.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLeaderboardBuffer.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvOffersBuffer.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <sys/utsname.h>

using platform::Log;
using platform::Value;

namespace {

constexpr const char* kErrorPrefix = "Ostrana Error: ";
constexpr const char* kNewsTabActivationDate = "newstabactivationdate";
// Set, with the identity change it follows, until everything kept for the old identity is
// gone; true when the service host's login cookies go too.
constexpr const char* kIdentityResetPending = "identityresetpending";
// Matched by exact name in finishIdentityReset(). The last one is the cookie OvLoginHandler takes
// as proof of sign-in, so deleting it signs the player out.
constexpr std::array<const char*, 3> kLoginCookies = {"JSESSIONID", "REMEMBER_ME",
                                                      "SPRING_SECURITY_REMEMBER_ME_COOKIE"};

// Covers making and releasing the session, not the use of the reference that sharedInstance()
// hands out.
std::mutex& sessionCreationLock() {
    static std::mutex lock;
    return lock;
}

// Lives until the process ends: never destroyed at exit, when the notification centre
// and the run loop it would let go of may be gone already. Only tests release it.
std::unique_ptr<OvPrivateSession>& instance() {
    static auto* session = new std::unique_ptr<OvPrivateSession>();
    return *session;
}

std::function<void(platform::HttpClient::Options&)>& httpClientAdjustment() {
    static std::function<void(platform::HttpClient::Options&)> adjust;
    return adjust;
}

std::optional<std::string>& systemVersionOverride() {
    static std::optional<std::string> version;
    return version;
}

// Compares without regard to case. The sizes are compared first because std::equal is given no end
// for `b` and would read past a shorter one. The casts are needed because std::tolower is
// undefined for negative values, which a plain char can hold.
bool sameHost(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Seconds since 1970, the form of "lastviewedtime". The news tab's date uses the clock's absolute
// time unconverted, so the two must not be compared.
double unixNow() {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
}

} // namespace

OvPrivateSession& OvPrivateSession::sharedInstance() {
    // The constructor runs while this lock is held and std::mutex is not recursive: anything the
    // constructor calls that came back here would deadlock.
    std::lock_guard lock(sessionCreationLock());
    auto& session = instance();
    if (!session)
        session = std::make_unique<OvPrivateSession>();
    return *session;
}

void OvPrivateSession::releaseSharedInstance() {
    // Declared outside the locked block so that the session is destroyed after the lock is
    // released; its destructor runs pull tab code, which may ask for the session again.
    std::unique_ptr<OvPrivateSession> session;
    {
        std::lock_guard lock(sessionCreationLock());
        session = std::move(instance());
    }
}

OvPrivateSession::OvPrivateSession() {
    // Before any of the client's files is read or written in this run.
    OvClientFiles::removeStaleTemporaries();
    // A minute tick marks no analytics post while the main interface is open.
    _analytics.isMainInterfaceOpen = [this] {
        // Without a lookup hook the interface counts as closed.
        return _mainInterfaceLookup && _mainInterfaceLookup() != nullptr;
    };
    setupReachability();

    auto& center = platform::NotificationCenter::defaultCenter();
    using platform::Application;
    // Each pair ties an application notification to the member function that handles it. They are
    // all registered with `this` as observer, so the single removeObserver() in the destructor
    // drops them together with the catch-all below.
    const std::pair<const char*, void (OvPrivateSession::*)()> moments[] = {
        {Application::kSignificantTimeChangeNotification, &OvPrivateSession::significantTimeChange},
        {Application::kDidEnterBackgroundNotification, &OvPrivateSession::didEnterBackground},
        {Application::kWillEnterForegroundNotification, &OvPrivateSession::willEnterForeground},
        {Application::kDidBecomeActiveNotification, &OvPrivateSession::didBecomeActive},
        {Application::kWillResignActiveNotification, &OvPrivateSession::willResignActive},
        {Application::kWillTerminateNotification, &OvPrivateSession::willTerminate},
    };
    // `handler = handler` copies the member pointer into the lambda; C++17 does not let a lambda
    // capture a structured binding by its name alone.
    for (const auto& [name, handler] : moments)
        center.addObserver(this, name, [this, handler = handler](const platform::Notification&) {
            (this->*handler)();
        });
    // Every completion the fetch manager announces, whatever its URL (the handler picks the
    // fetch manager's out, without making one).
    center.addObserver(this, "",
                       [this](const platform::Notification& n) { fetchUpdateNotification(n); });

    // The weak token expires with the session, so a turn queued here does nothing when the session
    // was released before it ran.
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.expired())
            postInitialisation();
    });
}

OvPrivateSession::~OvPrivateSession() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The tab's callback holds `this` and would reach into a half-destroyed session, so it is
    // cleared before the tab is told to go. Moving the pointer out also leaves the member empty
    // meanwhile.
    if (auto tab = std::move(_pullTabController)) {
        tab->onDeactivated = nullptr;
        tab->deactivateWithAnimation(false);
    }
}

void OvPrivateSession::setupReachability() {
    _reachability =
        platform::Reachability::reachabilityWithHostName(OvServiceSettings::serviceHost());
    // Failure is only logged; application() then reports the reachability status as 0.
    if (!_reachability)
        Log::write("Failed to create reachability object");
}

void OvPrivateSession::postInitialisation() {
    _analytics.initialiseAnalyticsDataAndBeginNewSession(true);
    const Value& lastViewed = OvDataStore::sharedInstance().dictionary()["lastviewedtime"];
    // A stored Bool is refused along with anything that is not a number, so that true is not taken
    // for a time. When the value is missing or refused, the present moment becomes the last
    // viewing and is saved at once.
    if (lastViewed.isNumber() && lastViewed.type() != Value::Type::Bool)
        _lastViewedOstranaTimestamp = lastViewed.realValue();
    else
        updateOstranaLastViewedTimestamp();
    // -1 stands for no delay: activateNewsTab() then answers true without looking at the stored
    // date.
    _newstabActivationDelay = -1.0;
}

void OvPrivateSession::updateOstranaLastViewedTimestamp() {
    _lastViewedOstranaTimestamp = unixNow();
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set("lastviewedtime", _lastViewedOstranaTimestamp);
    store.writeToFile();
}

// Start ---------------------------------------------------------------------------------

void OvPrivateSession::sessionActivatedWithAppID(std::optional<std::string> appId,
                                                 OvPrivateSessionDelegate* delegate, double version,
                                                 std::optional<std::string> theme,
                                                 std::optional<std::string> secretKey) {
    // The values are kept before they are validated, since validateSession() reads the members;
    // they stay in place when the activation fails.
    _delegate = delegate;
    _appId = std::move(appId);
    _version = version;
    _secretKey = std::move(secretKey);
    Log::format("*** appId %s version %f theme %s %s %s ***", _appId ? _appId->c_str() : "(null)",
                version, theme ? theme->c_str() : "(null)", OvRequestIdentity::kSdkName,
                OvRequestIdentity::kLibraryVersion);
    _shouldClearFetchManagerOnStartup = true;
    // An identity change cut short by the end of the process is finished before anything
    // reads what it leaves.
    finishIdentityReset();
    // The theme store answers the name it then holds as current; without one (the core
    // alone, in tests) the name stands as given.
    _currentTheme = _themeStore.select ? _themeStore.select(theme) : std::move(theme);
    // A failure ends here, before the post queues are started and before "firstrun" or the install
    // date is stored. The pending identity reset above has been attempted by then.
    if (auto error = validateSessionAndTheme()) {
        Log::format("%s Session activation failed - %s", kErrorPrefix, error->c_str());
        return;
    }
    // Missing salts or a missing service URL are configuration faults that are logged but do not
    // stop the activation.
    if (OvServiceSettings::salt1().empty() || OvServiceSettings::salt2().empty())
        Log::once("ostrana-salts", "Ostrana: ostrana.salt1 or ostrana.salt2 is not set; the "
                                   "service will refuse the requests' signatures");
    if (!OvServiceSettings::serviceUrl())
        Log::once("ostrana-service-url-unset",
                  "Ostrana: ostrana.serviceUrl is not set; nothing is sent to the service");

    // Queued like postInitialisation(): when activation directly follows construction, a direct
    // call would prepare the analytics before postInitialisation() had begun their session.
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.expired())
            _analytics.prepareAnalyticsDataForPosting();
    });
    auto& store = OvDataStore::sharedInstance();
    // While an incoming URL is pending the key is left unset, so a later activation without one
    // still counts as the first run.
    if (!store.dictionary().contains("firstrun") && !_pendingIncomingUrlString) {
        store.dictionary().set("firstrun", "YES");
        store.writeToFile();
    }
    startPostManager();
    store.setAppInstallDate();
}

std::optional<std::string> OvPrivateSession::validateSession() const {
    // Null and empty both count as unset. The pull tab makes this same check, without the theme
    // store's own validation.
    if (!_appId || _appId->empty())
        return "The application ID is unset";
    if (!_currentTheme || _currentTheme->empty())
        return "The theme is not setup";
    return std::nullopt;
}

std::optional<std::string> OvPrivateSession::validateSessionAndTheme() const {
    if (auto error = validateSession())
        return error;
    // Without a validate hook a theme passes on its name alone.
    return _themeStore.validate ? _themeStore.validate() : std::nullopt;
}

std::string OvPrivateSession::themeCapabilities() const {
    return _themeStore.capabilities ? _themeStore.capabilities() : std::string();
}

void OvPrivateSession::startPostManager() {
    OvAsyncPostManager::sharedInstance().startPosting();
    OvGameCenterSupport::sharedInstance().startGameCenterPostManager();
}

// Settings ------------------------------------------------------------------------------

void OvPrivateSession::activateOstranaSetting(int setting, std::optional<std::string> value) {
    // A null value removes the entry, after which valueForWorkaroundSetting() answers none. This
    // map is kept in memory; the identity settings below go to the DataStore as well.
    if (value)
        _ostranaWorkaroundSettings[setting] = *value;
    else
        _ostranaWorkaroundSettings.erase(setting);

    auto& store = OvDataStore::sharedInstance();
    switch (setting) {
    case AvoidBackgroundActivity:
        // Only "NO" acts, by starting the queues. "YES" is just remembered, and nothing here stops
        // a queue that is already posting. A null optional compares unequal to the text.
        if (value == "NO") {
            OvAsyncPostManager::sharedInstance().startPosting();
            // The Game Center queue exists only while Game Center support is on.
            if (auto* gameCenterPosts =
                    OvGameCenterSupport::sharedInstance().gameCenterPostManager())
                gameCenterPosts->startPosting();
        }
        break;
    case SuppressVerboseLog:
        // The setting suppresses what the call enables, hence the inversion: "YES" passes 0, any
        // other text passes 1, and null leaves the log as it is.
        if (value)
            OstranaTrimwellSession::setVerboseLogEnabled(*value == "YES" ? 0 : 1);
        break;
    // The overrides reach the file in the same write as the mark of the clearing they
    // bring, which the next start finishes when this process does not.
    case SpoofUdid:
        markIdentityReset(true);
        store.setSpoofUdid(value);
        clearDataForUniqueIDChangeAndClearCloudStores(true);
        break;
    case SpoofUuid:
        markIdentityReset(true);
        store.setSpoofUUID(value);
        clearDataForUniqueIDChangeAndClearCloudStores(true);
        break;
    case UdidEnabled:
        // Anything but "YES", null included, switches the id off. This change asks for the login
        // cookies to stay, though a pending reset that deletes them still does.
        store.setUDIDEnabled(value == "YES");
        clearDataForUniqueIDChangeAndClearCloudStores(false);
        break;
    case UuidEnabled:
        store.setUUIDEnabled(value == "YES");
        clearDataForUniqueIDChangeAndClearCloudStores(false);
        break;
    case SpoofUserId:
        markIdentityReset(true);
        store.setSpoofUserId(value);
        clearDataForUniqueIDChangeAndClearCloudStores(true);
        break;
    default:
        break;
    }
}

std::optional<std::string> OvPrivateSession::valueForWorkaroundSetting(int setting) const {
    auto found = _ostranaWorkaroundSettings.find(setting);
    if (found == _ostranaWorkaroundSettings.end())
        return std::nullopt;
    return found->second;
}

void OvPrivateSession::disableAvoidBackgroundActivity() {
    // Does nothing unless the setting is "YES". The call stores "NO", so a repeated call does not
    // start the queues again.
    if (valueForWorkaroundSetting(AvoidBackgroundActivity) == "YES")
        activateOstranaSetting(AvoidBackgroundActivity, "NO");
}

bool OvPrivateSession::alwaysPostAnalytics() const {
    return valueForWorkaroundSetting(PostAnalyticsWithoutTerms) == "YES";
}

// Identity ------------------------------------------------------------------------------

OvRequestIdentity::Application OvPrivateSession::application() const {
    // Put together afresh at each call, so it carries the present reachability and theme
    // capabilities. The values are matched by position: a change to the order of the fields in
    // OvRequestIdentity::Application must be followed here.
    return {_appId, _secretKey, _version,
            _reachability ? static_cast<int>(_reachability->currentReachabilityStatus()) : 0,
            themeCapabilities()};
}

void OvPrivateSession::addHeadersToURLRequest(platform::HttpRequest& request) {
    auto app = application();
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    // The Game Center fields are filled only with support on and a player id known; the alias and
    // secret are not checked on their own. `app` is a local copy, so signatures made by
    // signatureForValue() do not carry these fields.
    if (gameCenter.isGameCenterSupportEnabled() && gameCenter.gcPlayerID()) {
        app.gcPlayerId = gameCenter.gcPlayerID();
        app.gcPlayerAlias = gameCenter.gcPlayerAlias();
        app.gcSecret = gameCenter.gcSecret();
    }
    _identity.addHeadersToURLRequest(request, app);
    // The service's origin alone: another port of its host is another service.
    request.scopes.push_back(
        {"x-ostrana-", OvServiceSettings::serviceHost(), OvServiceSettings::servicePort()});
}

void OvPrivateSession::changeUserId(const std::function<void()>& change) {
    // Copied before the change runs, for comparison afterwards. Going from no id to an id counts
    // as a change; reading the same id again does not, and the kept secret then stays in use.
    auto before = _identity.userUID() ? _identity.userUID()->uid() : std::nullopt;
    change();
    auto after = _identity.userUID() ? _identity.userUID()->uid() : std::nullopt;
    if (before == after)
        return;
    // The kept signature signs the old id: the service would refuse every request.
    _identity.clearSecret();
    OvGameCenterSupport::sharedInstance().updateSecretForGameCenterPlayerId();
}

void OvPrivateSession::initialiseUserIdUsingKeychain(
    const std::optional<std::string>& accessGroup) {
    changeUserId([&] { _identity.initialiseUserIdUsingKeychain(accessGroup); });
}

void OvPrivateSession::createNewUserIdUsingKeychain(const std::optional<std::string>& accessGroup) {
    changeUserId([&] { _identity.createNewUserIdUsingKeychain(accessGroup); });
}

void OvPrivateSession::createNewUserIdUsingKeychainWrapper(KeychainWrapper& store) {
    changeUserId([&] { _identity.createNewUserIdUsingKeychainWrapper(store); });
}

std::string OvPrivateSession::signatureForValue(std::string_view value) {
    // Signs for the application as it stands now; before the first activation the app id and
    // secret key are still unset.
    return OvRequestIdentity::signature(value, application());
}

// The spoof settings have put the mark in the dictionary already, and their setter's write saved
// it. markIdentityReset() then answers false and the write here is skipped. The two "enabled"
// settings come without a mark, so for them it is made and written here.
void OvPrivateSession::clearDataForUniqueIDChangeAndClearCloudStores(bool clearCookies) {
    _identity.clearSecret();
    OvGameCenterSupport::sharedInstance().updateSecretForGameCenterPlayerId();
    // The mark reaches the file first: a process ended from here on leaves the rest to the
    // next start.
    if (markIdentityReset(clearCookies))
        OvDataStore::sharedInstance().writeToFile();
    // Called after each step that completed, and here also when the mark was already present and
    // nothing needed writing.
    if (afterIdentityResetStep)
        afterIdentityResetStep(IdentityResetStep::Marked);
    finishIdentityReset();
}

// Changes the dictionary only and answers whether it did; saving is left to the caller. With true
// pending and `clearCookies` false, `cookies` is true, equals the stored value, and the answer is
// false. With false pending and `clearCookies` true, the mark is raised to true and the answer is
// true.
bool OvPrivateSession::markIdentityReset(bool clearCookies) {
    auto& fields = OvDataStore::sharedInstance().dictionary();
    // A reset still pending that deletes the cookies keeps deleting them.
    bool cookies = clearCookies || fields[kIdentityResetPending].boolValue();
    // contains() is needed beside the comparison because a stored false is itself a mark: it asks
    // for a clearing that keeps the cookies, which differs from having no mark.
    if (fields.contains(kIdentityResetPending) && fields[kIdentityResetPending] == Value(cookies))
        return false;
    fields.set(kIdentityResetPending, cookies);
    return true;
}

void OvPrivateSession::finishIdentityReset() {
    auto& store = OvDataStore::sharedInstance();
    // The key's presence, not its value, says that a reset is pending. Without one this returns at
    // once, which lets every activation call it.
    if (!store.dictionary().contains(kIdentityResetPending))
        return;
    bool clearCookies = store.dictionary()[kIdentityResetPending].boolValue();
    // Nothing fetched for the old identity may be shown to the new one, nor come back from
    // the cache file at the next start.
    auto& fetch = OvFetchManager::sharedInstance();
    // Stopped before the clearing, since a transfer still running could put the old identity's
    // data back. Fetching is not started again here.
    fetch.stopFetching();
    fetch.clearDataWithCompleteClean(true);
    bool cacheFileEmptied = fetch.writeToFileNow();
    if (!cacheFileEmptied)
        Log::write("Ostrana: the fetch cache file could not be emptied for the new identity; "
                   "the next start tries again");
    else if (afterIdentityResetStep)
        afterIdentityResetStep(IdentityResetStep::CacheFileEmptied);
    // The new identity's next opening of the interface counts as the first of its twelve-hour
    // window.
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    std::string host = OvServiceSettings::serviceHost();
    // Without a service host there is no domain to compare with, so the deletion is skipped and
    // does not keep the mark pending.
    if (clearCookies && !host.empty()) {
        cookieStore()->deleteCookies([&](const platform::Cookie& cookie) {
            // Both the domain and the name must match: the host's other cookies stay, and so do
            // login cookies of the same name that belong to another host.
            return sameHost(cookie.domain, host) &&
                   std::find_if(kLoginCookies.begin(), kLoginCookies.end(), [&](const char* name) {
                       return cookie.name == name;
                   }) != kLoginCookies.end();
        });
        if (afterIdentityResetStep)
            afterIdentityResetStep(IdentityResetStep::CookiesDeleted);
    }
    // The mark stays when the cache file could not be emptied, so the next activation repeats the
    // whole clearing, including the cookies that were deleted this time.
    if (!cacheFileEmptied)
        return;
    store.dictionary().erase(kIdentityResetPending);
    store.writeToFile();
}

// Network -------------------------------------------------------------------------------

std::shared_ptr<platform::CookieStore> OvPrivateSession::cookieStore() {
    // Made on first use and shared with the HTTP client, so cookies deleted by
    // finishIdentityReset() are gone from the client's requests too.
    if (!_cookieStore)
        // The service's own cookies (its login) are the last a full jar gives up.
        _cookieStore = std::make_shared<platform::CookieStore>(
            platform::Paths::documents() / kCookiesFile, OvServiceSettings::serviceHost());
    return _cookieStore;
}

platform::HttpClient& OvPrivateSession::httpClient() {
    // Built once: the CA file and timeout are read at the first call, and a later change of those
    // settings does not reach this client.
    if (!_httpClient) {
        platform::HttpClient::Options options;
        options.caFile = OvServiceSettings::caFile();
        options.timeout = OvServiceSettings::requestTimeout();
        options.cookies = cookieStore();
        if (httpClientAdjustment())
            httpClientAdjustment()(options);
        _httpClient = std::make_unique<platform::HttpClient>(std::move(options));
    }
    return *_httpClient;
}

void OvPrivateSession::adjustHttpClientOptionsForTesting(
    std::function<void(platform::HttpClient::Options&)> adjust) {
    // Held for the whole process and applied when a client is built. It must be set before a
    // session's first httpClient() call, and it stays in force for later sessions until replaced.
    httpClientAdjustment() = std::move(adjust);
}

void OvPrivateSession::dataSharingUpdated() {
    // A call that comes too early is dropped; nothing is remembered for when transfers become
    // possible.
    if (!isReadyForNetworkTransfers())
        return;
    OvFetchManager::sharedInstance().startFetching();
    OvAsyncPostManager::sharedInstance().startPosting();
}

// Player data -------------------------------------------------------------------------

void OvPrivateSession::fetchUpdateNotification(const platform::Notification& notification) {
    if (!OvFetchManager::hasSharedInstance())
        return;
    auto& fetcher = OvFetchManager::sharedInstance();
    // The catch-all observer brings notifications from every sender here; comparing the sender's
    // address turns the others away before their userInfo is read.
    if (notification.object != &fetcher)
        return;
    const Value& status = notification.userInfo["status"];
    // The type is checked first so that a missing or textual status is not read as a number that
    // happens to equal a state.
    if (!status.isNumber() || status.intValue() != OvFetchManager::Cached)
        return;
    // The cast gives null when the URL has no record or the record is not a page. Of the pages,
    // only one whose cache control asks for it sets off the player update.
    auto page = std::dynamic_pointer_cast<OvUIDescription>(
        fetcher.serverDataForURL(notification.userInfo["url"].stringValue()));
    if (page && page->isCacheControlUpdatePlayerData())
        sendUpdatePlayerNotification();
}

void OvPrivateSession::sendUpdatePlayerNotification() {
    platform::NotificationCenter::defaultCenter().post(kUpdatePlayerInfoNotification, this);
}

bool OvPrivateSession::isUserSignedIn() const {
    return OvLoginHandler::sharedInstance().isUserLoggedIn();
}

// The report buffers ------------------------------------------------------------------

void OvPrivateSession::setupBuffers() {
    // Makes only what is missing, so a repeated call keeps the buffers in use. The achievement
    // buffer is handed to the Game Center support; the other two stay with the session.
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    if (!gameCenter.achievementBuffer())
        gameCenter.setAchievementBuffer(std::make_shared<OvAchievementBuffer>());
    if (!_offerBuffer)
        _offerBuffer = std::make_shared<OvOffersBuffer>();
    if (!_leaderboardBuffer)
        _leaderboardBuffer = std::make_shared<OvLeaderboardBuffer>();
}

OvAchievementBuffer* OvPrivateSession::achievementBuffer() const {
    return OvGameCenterSupport::sharedInstance().achievementBuffer();
}

bool OvPrivateSession::postAchievement(const std::string& achievementId, bool wasObtained,
                                       const std::string& description, bool alwaysPopup) {
    return OvGameCenterSupport::sharedInstance().postAchievement(achievementId, wasObtained,
                                                                 description, alwaysPopup, "");
}

void OvPrivateSession::postOffer(const std::string& offerId) {
    // Before setupBuffers() has run there is no buffer, and the offer is dropped without being
    // queued or marked.
    if (_offerBuffer)
        _offerBuffer->postOffer(offerId);
}

void OvPrivateSession::clearBuffers() {
    if (auto* achievements = achievementBuffer())
        achievements->clearBuffer();
    if (_offerBuffer)
        _offerBuffer->clearBuffer();
    if (_leaderboardBuffer)
        _leaderboardBuffer->clearBuffer();
}

// The pull tab ------------------------------------------------------------------------

void OvPrivateSession::activateOstranaPullTabOn(const std::string& tabSet, int edge, bool closed) {
    if (auto error = validateSession()) {
        // The menus ask for the tab at every turn: the reason is written once.
        Log::once("pull tab refused: " + *error,
                  std::string(kErrorPrefix) + " Unable to show Ostrana tab overlay - " + *error);
        return;
    }
    // One tab at a time: while one is held, a request for another tab set or edge is ignored
    // rather than swapped in.
    if (_pullTabController)
        return;
    if (!_pullTabMaker) {
        Log::format("%s Ostrana tab configuration data is not available.  Please ensure the "
                    "theme data is up to date.",
                    kErrorPrefix);
        return;
    }
    // The news tab sets open on the bottom and top edges whatever the caller asks: in their
    // news state unless an activation delay still holds it back.
    bool newsRule = (tabSet == "news" || tabSet == "ostranatrimwell") && (edge == 0 || edge == 2);
    // The answer says whether the news may open, hence the negation. With a delay of -1 it is true
    // and `closed` becomes false even if the caller passed true; a "news" tab on edge 1 keeps the
    // caller's value.
    if (newsRule)
        closed = !activateNewsTab();
    setPullTabController(_pullTabMaker(tabSet, edge, closed));
}

void OvPrivateSession::setPullTabController(std::shared_ptr<OvPullTab> tab) {
    // A null tab from the maker is ignored, and a tab already held is kept until it reports its
    // deactivation.
    if (!tab || _pullTabController)
        return;
    _pullTabController = std::move(tab);
    _pullTabController->onDeactivated = [this] { onPullTabViewControllerDeactivated(); };
}

bool OvPrivateSession::activateNewsTab() {
    if (_newstabActivationDelay == -1)
        return true;
    auto& store = OvDataStore::sharedInstance();
    double now = platform::Clock::current().absoluteTime();
    // The date is stored at the first request and only compared afterwards. With a delay of 3600,
    // a first call at time 1000 stores 4600 and answers false; a call at 4600 is still refused,
    // since the comparison is strict, and one at 4601 is allowed.
    if (auto date = store.dictionary()[kNewsTabActivationDate].dateValue())
        return date->absoluteTime < now;
    store.dictionary().set(kNewsTabActivationDate, Value::Date{now + _newstabActivationDelay});
    store.writeToFile();
    return false;
}

void OvPrivateSession::deactivateOstranaPullTab() {
    // The local copy keeps the tab alive through the call, during which its callback may reset the
    // member.
    if (auto tab = _pullTabController)
        tab->deactivateWithAnimation(true);
}

void OvPrivateSession::onPullTabViewControllerDeactivated() {
    // Cleared before the session lets go, so a tab that someone else still holds does not report
    // here again.
    if (_pullTabController)
        _pullTabController->onDeactivated = nullptr;
    _pullTabController.reset();
}

// Orientation -------------------------------------------------------------------------

int OvPrivateSession::currentDeviceOrientation() {
    // 0 means not determined yet. The status bar's orientation is taken if the lock list allows
    // it, otherwise the list's first entry: with 3 and 4 allowed and the status bar at 1, the
    // result is 3. An empty list leaves 0, and the next call tries again.
    if (_currentDeviceOrientation != 0)
        return _currentDeviceOrientation;
    const auto& allowed = _deviceOrientationLockList;
    int statusBar = static_cast<int>(platform::Application::shared().statusBarOrientation());
    if (std::find(allowed.begin(), allowed.end(), statusBar) != allowed.end())
        _currentDeviceOrientation = statusBar;
    else if (!allowed.empty())
        _currentDeviceOrientation = allowed.front();
    return _currentDeviceOrientation;
}

int OvPrivateSession::currentInterfaceOrientation() const {
    // Reads the member as it is, without determining it as currentDeviceOrientation() does. Only
    // 2, 3 and 4 pass; anything else, 0 included, answers 1.
    int current = _currentDeviceOrientation;
    return current == 2 || current == 3 || current == 4 ? current : 1;
}

void OvPrivateSession::willRotateToInterfaceOrientation(int orientation, double duration) {
    const auto& allowed = _deviceOrientationLockList;
    // An orientation that is not allowed, or is already current, returns before the flag is set,
    // so the matching did-rotate call is ignored as well.
    if (std::find(allowed.begin(), allowed.end(), orientation) == allowed.end() ||
        orientation == currentDeviceOrientation())
        return;
    // Updated before the container and the observers are told, so that they read the new
    // orientation.
    _currentDeviceOrientation = orientation;
    _consumeNextDidRotate = true;
    if (auto* container = _mainInterfaceLookup ? _mainInterfaceLookup() : nullptr)
        container->willRotateToInterfaceOrientation(
            static_cast<platform::InterfaceOrientation>(orientation), duration);
    platform::NotificationCenter::defaultCenter().post(kOrientationWillChangeNotification, this);
}

void OvPrivateSession::didRotateFromInterfaceOrientation(int previous) {
    // Answers only a rotation that willRotateToInterfaceOrientation() accepted. The flag is
    // cleared before anyone is told, so one accepted rotation is announced as finished once.
    if (!_consumeNextDidRotate)
        return;
    _consumeNextDidRotate = false;
    if (auto* container = _mainInterfaceLookup ? _mainInterfaceLookup() : nullptr)
        container->didRotateFromInterfaceOrientation(
            static_cast<platform::InterfaceOrientation>(previous));
    platform::NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification, this);
}

// Location ----------------------------------------------------------------------------

void OvPrivateSession::startLocationManager() {
    // Made and configured once; starting again after a stop reuses the same manager and callback.
    if (!_locationManager) {
        _locationManager = std::make_unique<platform::LocationManager>();
        _locationManager->setDesiredAccuracy(kLocationAccuracyMetres);
        _locationManager->onUpdate = [this](const platform::LocationManager::Location& location,
                                            const auto&) {
            locationManagerDidUpdateToLocation(location);
        };
    }
    _locationManager->startUpdatingLocation();
}

void OvPrivateSession::stopLocationManager() {
    if (_locationManager)
        _locationManager->stopUpdatingLocation();
}

void OvPrivateSession::locationManagerDidUpdateToLocation(
    const platform::LocationManager::Location& location) {
    _currentLocation = location;
}

bool OvPrivateSession::locationServicesAvailable() const {
    // A manager exists only after startLocationManager(), so location counts as unavailable until
    // it was asked for, even with the services switched on.
    return _locationManager && platform::LocationManager::locationServicesEnabled();
}

std::optional<platform::LocationManager::Location> OvPrivateSession::locationForForms() const {
    // Stopping the updates does not withhold the location: the last one received is still given
    // out while the manager exists and the services are on.
    if (!locationServicesAvailable())
        return std::nullopt;
    return _currentLocation;
}

// The device --------------------------------------------------------------------------

platform::Window* OvPrivateSession::getTopApplicationWindow() const {
    return platform::Application::shared().keyWindow();
}

bool OvPrivateSession::isRunningOniPad() {
    // The idiom is looked up once; Unknown keeps "not asked yet" apart from a cached No.
    if (_isRunningOniPadCache == TriState::Unknown)
        _isRunningOniPadCache =
            platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad ? TriState::Yes
                                                                                  : TriState::No;
    return _isRunningOniPadCache == TriState::Yes;
}

bool OvPrivateSession::isRunningOnRetina4Device() {
    // A screen 568 high on a device that is not a Pad qualifies, one of exactly 480 does not.
    return !isRunningOniPad() && platform::Screen::main().bounds().size.height > 480;
}

bool OvPrivateSession::isOnPreiOS5() const {
    return is2dotXOSVersion() || is3dotXOSVersion() || is4dotXOSVersion();
}

std::string OvPrivateSession::systemVersion() {
    if (systemVersionOverride())
        return *systemVersionOverride();
    utsname names{};
    // Without an override this is the kernel's release; a failed uname() gives an empty string,
    // which matches no numbered major version.
    return ::uname(&names) == 0 ? std::string(names.release) : std::string();
}

void OvPrivateSession::setSystemVersionForTesting(std::optional<std::string> version) {
    systemVersionOverride() = std::move(version);
}

bool OvPrivateSession::majorVersionIs(std::string_view major) const {
    std::string version = systemVersion();
    // Compares the whole part before the first dot: "4.3.1" gives "4", while "40.1" gives "40" and
    // does not match "4". Without a dot, find() answers npos and the entire text is compared.
    // `version` is a named local because the view points into it.
    return std::string_view(version).substr(0, version.find('.')) == major;
}

// Service managers and test operations --------------------------------------------------

void OvPrivateSession::setManager(std::shared_ptr<void> manager, const std::string& service) {
    // Replaces a manager already set for the service. The void pointer keeps the original deleter
    // but not the type, so whoever fetches the manager must cast it back to the type that was
    // stored.
    _serviceManagers[service] = std::move(manager);
}

std::shared_ptr<void> OvPrivateSession::managerForService(const std::string& service) const {
    // Looked up with find() because operator[] would add an empty entry for an unknown service.
    auto found = _serviceManagers.find(service);
    return found == _serviceManagers.end() ? nullptr : found->second;
}

void OvPrivateSession::TEST_deleteOstranaUserData() {
    auto& store = OvDataStore::sharedInstance();
    // The whole dictionary goes, including "firstrun", "lastviewedtime" and a pending identity
    // reset mark. Values the session has already read into its members stay as they are.
    store.setDictionary(Value::dictionary());
    store.writeToFile();
}

void OvPrivateSession::TEST_ostranaPrintSessionCookies() {
    auto lite = OvServiceSettings::liteBaseUrl();
    // Without a lite base URL there is nothing to look cookies up for, and the log reads the same
    // as for an empty jar.
    auto cookies = lite ? cookieStore()->cookiesForUrl(*lite) : std::vector<platform::Cookie>();
    if (cookies.empty()) {
        Log::write("--------------> No cookies found");
        return;
    }
    for (const auto& cookie : cookies) {
        // The expiry is written in whole Unix seconds. The line names the cookie, its domain and
        // its path but leaves out its value.
        std::string expiry = cookie.expires
                                 ? std::to_string(static_cast<long long>(
                                       platform::Clock::unixFromAbsolute(*cookie.expires)))
                                 : std::string("end of session");
        Log::write("--------------> cookie " + cookie.name + " domain " + cookie.domain + " path " +
                   cookie.path + " expires " + expiry);
    }
}
