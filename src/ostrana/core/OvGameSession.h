#pragma once

#include "ostrana/core/OvConfigurationData.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KeychainWrapper;
namespace platform {
struct Notification;
}

/// The game's own part of the client: the game-usage log (timestamped events of the game,
/// such as "GAME_APP_INSTALL" once per installation, kept in the DataStore for the analytic
/// record) and the game configuration that the service hands out.
///
/// The configuration is downloaded with a signed request at most once a day (86,400 s by
/// the absolute difference of the clocks, so a clock set back a day also downloads) while
/// setting 10 is "YES", and announced with `kConfigurationUpdateNotification` (user info
/// "success" and, when a configuration is set, "config"). Only the download time survives a
/// restart in the DataStore; the configuration itself is kept in the keychain item
/// (account "brackwell", service "gameconfig") while keychain access is on.
///
/// Main thread only.
class OvGameSession {
public:
    static constexpr const char* kConfigurationUpdateNotification =
        "KOvGameSessionConfigurationUpdate";
    static constexpr const char* kTimestampKey = "gameconfigtimestamp";
    static constexpr const char* kInstallEvent = "GAME_APP_INSTALL";
    static constexpr int kDownloadConfigurationsSetting = 10;
    static constexpr double kDownloadInterval = 86400;
    static constexpr int kFetchPriority = 700;

    static OvGameSession& sharedInstance();
    static bool hasSharedInstance();
    static void releaseSharedInstance();

    OvGameSession();
    ~OvGameSession();
    OvGameSession(const OvGameSession&) = delete;
    OvGameSession& operator=(const OvGameSession&) = delete;

    /// Logs "GAME_APP_INSTALL" unless the DataStore says the game is installed.
    void logApplicationInstallEvent();
    /// Appends [time, id (at most 255 characters), data or null] and writes at once; an
    /// empty id logs nothing.
    void logUsageForId(std::string_view id, platform::Value data = {});
    /// {"configuration": the configuration's name or "none"}.
    platform::Value gameSessionAnalytics() const;

    void setDownloadConfigurationsEnabled(bool enabled);
    bool downloadConfigurationsEnabled() const;
    void downloadConfiguration();
    /// The signed download link; none without a service address.
    std::optional<std::string> urlForConfigurationData() const;
    void fetchUpdateNotification(const platform::Notification& notification);

    /// The host's own configuration, used only while none is set: a JSON object, or text.
    void initialiseConfigurationWithData(const platform::Value& data, std::string_view type);
    void initialiseConfigurationWithDataString(std::string text, std::string type);
    void postConfigurationUpdatedNotificationWithSuccess(bool success);

    void setEnableKeychainAccess(bool enabled);
    void readFromFile();
    void writeToFile();
    void readFromKeychain();
    void writeToKeychain();

    const std::shared_ptr<OvConfigurationData>& gameConfig() const { return _gameConfig; }
    double gameConfigDownloadedTimeStamp() const { return _gameConfigDownloadedTimeStamp; }

private:
    std::shared_ptr<OvConfigurationData> _gameConfig;
    double _gameConfigDownloadedTimeStamp = 0;
    std::unique_ptr<KeychainWrapper> _keychainWrapper;
    std::string _observedUrl;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
