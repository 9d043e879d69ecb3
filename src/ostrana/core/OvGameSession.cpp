/*
 * Holds a single configuration in `_gameConfig` and passes usage events on to the DataStore. The
 * configuration can come from a download, from the host or from the keychain. A download is queued
 * with the fetch manager and observed under its URL; `fetchUpdateNotification` then takes over the
 * finished record, stamps the time and saves. Saving goes through `writeToFile`, which puts the
 * time in the DataStore and, while a keychain wrapper exists, the configuration in the keychain.
 * Outcomes reach listeners through `postConfigurationUpdatedNotificationWithSuccess`.
 */
#include "ostrana/core/OvGameSession.h"

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <mutex>

using platform::NotificationCenter;
using platform::Value;

namespace {

// Guards the pointer returned by `instance()`, not the session's own members.
std::mutex instanceMutex;
// The static is built on the first call, so it does not depend on initialisation order between
// source files. Callers hold `instanceMutex`.
std::unique_ptr<OvGameSession>& instance() {
    static std::unique_ptr<OvGameSession> session;
    return session;
}

constexpr const char* kKeychainAccount = "brackwell";
constexpr const char* kKeychainService = "gameconfig";
// The parts of a configuration are separate keychain entries; the name entry also decides whether
// a stored configuration counts as present.
constexpr const char* kNameKey = "gameconfigname";
constexpr const char* kTypeKey = "gameconfigtype";
constexpr const char* kDataKey = "gameconfigdata";

// Seconds since the Unix epoch, the scale on which the download time is stored and compared.
double unixNow() {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
}

} // namespace

// The session is constructed while the lock is held, and the mutex is not recursive, so nothing
// the constructor runs may call back into this function.
OvGameSession& OvGameSession::sharedInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance())
        instance() = std::make_unique<OvGameSession>();
    return *instance();
}

bool OvGameSession::hasSharedInstance() {
    std::lock_guard lock(instanceMutex);
    return instance() != nullptr;
}

void OvGameSession::releaseSharedInstance() {
    // Declared before the lock so that it is destroyed after it: the session's destructor then
    // runs with the mutex already released.
    std::unique_ptr<OvGameSession> gone;
    std::lock_guard lock(instanceMutex);
    gone = std::move(instance());
}

// No wrapper exists yet, so the call with false takes neither branch; a new session starts with
// keychain access off and loads just the download time.
OvGameSession::OvGameSession() {
    setEnableKeychainAccess(false);
    readFromFile();
}

OvGameSession::~OvGameSession() {
    *_alive = false;
    // The observer added by `downloadConfiguration` captures `this`, so it has to be gone before
    // the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OvGameSession::logApplicationInstallEvent() {
    auto& store = OvDataStore::sharedInstance();
    if (store.appInstalled())
        return;
    // Set before the event is logged, so that a later call returns early and the installation is
    // logged once.
    store.setAppInstalled();
    logUsageForId(kInstallEvent);
}

void OvGameSession::logUsageForId(std::string_view id, Value data) {
    OvDataStore::sharedInstance().logGameUsageData(id, std::move(data));
}

Value OvGameSession::gameSessionAnalytics() const {
    Value analytics = Value::dictionary();
    // A configuration that has no name is reported as "none", just like a missing one.
    auto name = _gameConfig ? _gameConfig->configName() : std::nullopt;
    analytics.set("configuration", name.value_or("none"));
    return analytics;
}

void OvGameSession::setDownloadConfigurationsEnabled(bool enabled) {
    OvPrivateSession::sharedInstance().activateOstranaSetting(kDownloadConfigurationsSetting,
                                                              enabled ? "YES" : "NO");
    if (enabled)
        downloadConfiguration();
}

// Any value other than "YES", including an unset one, counts as off.
bool OvGameSession::downloadConfigurationsEnabled() const {
    return OvPrivateSession::sharedInstance().valueForWorkaroundSetting(
               kDownloadConfigurationsSetting) == "YES";
}

std::optional<std::string> OvGameSession::urlForConfigurationData() const {
    auto lite = OvServiceSettings::liteBaseUrl();
    if (!lite)
        return std::nullopt;
    // The path is joined without a separator, so the base address has to end in a slash.
    return *lite + "abconfigurations/request?sig=" +
           OvPrivateSession::sharedInstance().signatureForValue("");
}

void OvGameSession::downloadConfiguration() {
    if (!downloadConfigurationsEnabled())
        return;
    // The bound is inclusive: with a last download at 1,000,000, a call at 1,086,400 differs by
    // exactly 86,400 and does not fetch, while one at 1,086,401 does. The stamp starts at 0, so
    // without a stored time the difference is far above the limit. Inside the interval the answer
    // is whether a configuration is held.
    if (std::fabs(unixNow() - _gameConfigDownloadedTimeStamp) <= kDownloadInterval) {
        postConfigurationUpdatedNotificationWithSuccess(_gameConfig != nullptr);
        return;
    }
    auto url = urlForConfigurationData();
    if (!url) {
        postConfigurationUpdatedNotificationWithSuccess(false);
        return;
    }
    auto record = std::make_shared<OvConfigurationData>(*url);
    auto& fetcher = OvFetchManager::sharedInstance();
    // Dropped from the cache before queueing, so that the request is not met by an earlier answer
    // for the same URL.
    fetcher.clearUrlFromCache(*url);
    fetcher.queueServerData(record, kFetchPriority, 0);
    auto& center = NotificationCenter::defaultCenter();
    // Ends the previous observation, so repeated downloads do not stack up handlers and a changed
    // URL leaves no old one behind. Empty means nothing has been observed so far.
    if (!_observedUrl.empty())
        center.removeObserver(this, _observedUrl);
    _observedUrl = *url;
    center.addObserver(
        this, *url, [this](const platform::Notification& n) { fetchUpdateNotification(n); },
        &fetcher);
    writeToFile();
}

void OvGameSession::fetchUpdateNotification(const platform::Notification& notification) {
    bool success = false;
    // A missing status reads as -1 and so counts as failure.
    if (notification.userInfo["status"].integerValue(-1) == 1) {
        auto record = OvFetchManager::sharedInstance().serverDataForURL(
            notification.userInfo["url"].stringValue());
        auto config = std::dynamic_pointer_cast<OvConfigurationData>(record);
        // The cast gives null for a missing record or one of another type. A name is required here
        // because `readFromKeychain` ignores a configuration stored without one.
        if (config && config->dataAvailable() && config->configName()) {
            _gameConfig = config;
            // The time moves on success alone, so after a failed fetch the next call is not held
            // back by the interval.
            _gameConfigDownloadedTimeStamp = unixNow();
            writeToFile();
            success = true;
        }
    }
    // On failure the earlier configuration stays set, and the notification still carries it beside
    // a false "success".
    postConfigurationUpdatedNotificationWithSuccess(success);
}

void OvGameSession::initialiseConfigurationWithData(const Value& data, std::string_view type) {
    // A configuration already set wins over the host's, and structured data is taken as "json"
    // only, since it is serialised to JSON text below.
    if (_gameConfig || type != "json") {
        postConfigurationUpdatedNotificationWithSuccess(false);
        return;
    }
    auto text = platform::Json::serialize(data);
    initialiseConfigurationWithDataString(std::move(text), std::string(type));
}

void OvGameSession::initialiseConfigurationWithDataString(std::string text, std::string type) {
    if (_gameConfig) {
        postConfigurationUpdatedNotificationWithSuccess(false);
        return;
    }
    // Built with the same three keys that `readFromKeychain` fills. The download time is left
    // alone, so the host's configuration does not postpone a download, and a successful download
    // replaces it.
    auto config = std::make_shared<OvConfigurationData>();
    Value data = Value::dictionary();
    data.set("name", "default");
    data.set("type", std::move(type));
    data.set("configuration", std::move(text));
    config->setMainDataDictionary(std::move(data));
    _gameConfig = std::move(config);
    writeToFile();
    postConfigurationUpdatedNotificationWithSuccess(true);
}

void OvGameSession::postConfigurationUpdatedNotificationWithSuccess(bool success) {
    Value info = Value::dictionary();
    info.set("success", success);
    if (_gameConfig)
        info.set("config", _gameConfig->mainDataDictionary());
    NotificationCenter::defaultCenter().post(kConfigurationUpdateNotification, this, info);
}

// Acts on a change of state only; repeating the current setting does nothing. Switching on reads
// at once, and a stored configuration then replaces the one in memory. Switching off saves first,
// because `writeToKeychain` needs the wrapper that is reset afterwards.
void OvGameSession::setEnableKeychainAccess(bool enabled) {
    if (enabled && !_keychainWrapper) {
        _keychainWrapper = std::make_unique<KeychainWrapper>(kKeychainAccount, kKeychainService);
        readFromKeychain();
    } else if (!enabled && _keychainWrapper) {
        writeToKeychain();
        _keychainWrapper.reset();
    }
}

void OvGameSession::readFromFile() {
    const Value& stamp = OvDataStore::sharedInstance().dictionary()[kTimestampKey];
    // A missing or non-numeric entry leaves the time as it was.
    if (stamp.isNumber())
        _gameConfigDownloadedTimeStamp = stamp.realValue();
    if (_keychainWrapper)
        readFromKeychain();
}

void OvGameSession::writeToFile() {
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set(kTimestampKey, _gameConfigDownloadedTimeStamp);
    store.writeToFile();
    if (_keychainWrapper)
        writeToKeychain();
}

void OvGameSession::readFromKeychain() {
    if (!_keychainWrapper)
        return;
    auto name = _keychainWrapper->myObjectForKey(kNameKey);
    if (!name)
        return;
    auto config = std::make_shared<OvConfigurationData>();
    Value data = Value::dictionary();
    data.set("name", *name);
    data.set("type", _keychainWrapper->myObjectForKey(kTypeKey).value_or(Value()));
    auto text = _keychainWrapper->myObjectForKey(kDataKey);
    // Text is taken as it is and any other stored value is turned into its description, so the
    // configuration is either a string or none.
    data.set("configuration",
             text ? (text->isString() ? *text : Value(text->describe())) : Value());
    config->setMainDataDictionary(std::move(data));
    _gameConfig = std::move(config);
    // The announcement is handed to the main run loop, by which time the session may have been
    // released. The weak pointer expires with the session, and the callback then does nothing
    // instead of using a dangling `this`.
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.expired())
            postConfigurationUpdatedNotificationWithSuccess(true);
    });
}

void OvGameSession::writeToKeychain() {
    // Without a configuration nothing is written, so whatever the keychain already holds stays
    // there.
    if (!_keychainWrapper || !_gameConfig)
        return;
    auto store = [&](const char* key, const Value& value) {
        if (!value.isNone())
            _keychainWrapper->mySetObject(value, key);
    };
    const Value& data = _gameConfig->mainDataDictionary();
    store(kNameKey, data["name"]);
    store(kTypeKey, data["type"]);
    store(kDataKey, data["configuration"]);
}
