#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Settings of the build: identifiers, secrets and addresses that are never compiled in.
/// Each key (for example "ostrana.applicationSecret") is read from the environment variable
/// TOTTERMERE_ plus the key in upper snake case (TOTTERMERE_OSTRANA_APPLICATION_SECRET),
/// else from the file named by TOTTERMERE_SETTINGS, whose lines read `key = value`
/// (`#` starts a comment). An absent setting leaves its service off. The file must be a
/// regular file of at most `kMaxFileBytes`; any other is logged and left unread.
///
/// Keys whose last part names a secret, key, salt or password are secrets: `describe` and
/// every log line show only whether they are set.
class Settings {
public:
    static constexpr const char* kOstranaApplicationId = "ostrana.applicationId";
    static constexpr const char* kOstranaApplicationSecret = "ostrana.applicationSecret";
    static constexpr const char* kOstranaServiceUrl = "ostrana.serviceUrl";
    static constexpr const char* kOstranaSalt1 = "ostrana.salt1";
    static constexpr const char* kOstranaSalt2 = "ostrana.salt2";
    static constexpr const char* kOstranaCaFile = "ostrana.caFile";
    static constexpr const char* kOstranaRequestTimeout = "ostrana.requestTimeout";
    /// Comma-separated signing-team identifiers whose ".sharedstore" keychain groups the
    /// social client tries in order.
    static constexpr const char* kOstranaKeychainTeams = "ostrana.keychainTeams";
    /// The folder that stands in for the per-user cloud container.
    static constexpr const char* kOstranaCloudFolder = "ostrana.cloudFolder";
    static constexpr const char* kOstranaSupportAddress = "ostrana.supportAddress";
    static constexpr const char* kAnalyticsApiKey = "analytics.apiKey";
    static constexpr const char* kGameCenterIdentifierPrefix = "gameCenter.identifierPrefix";
    static constexpr const char* kStoreAddress = "store.rateAddress";
    /// The host of the legal pages (licence agreement, privacy policy, terms of service),
    /// alone: a name such as "legal.example.com", with a port if need be. The pages' paths
    /// are fixed and their scheme is https.
    static constexpr const char* kLegalHost = "legal.host";
    /// A settings file holds a few dozen lines.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    static std::optional<std::string> get(std::string_view key);
    static std::string value(std::string_view key, std::string_view fallback = {});

    /// Where `get` finds the value of `key`: its environment variable's name, "the settings
    /// file <path>", "a test's override", or empty when it is not set.
    static std::string origin(std::string_view key);

    static bool isSecret(std::string_view key);
    static std::string environmentName(std::string_view key);
    /// One line per known setting, secrets masked.
    static std::string describe();

    /// Reads the environment and the settings file again. A key that an older build read
    /// and this one does not (the legal pages' three addresses), still set in either, is
    /// named in the log with what to set instead.
    static void reload();
    /// Sets or (with nullopt) hides a value for tests; cleared by `reload`.
    static void overrideForTesting(std::string_view key, std::optional<std::string> value);

private:
    static std::map<std::string, std::optional<std::string>, std::less<>>& overrides();
    static std::map<std::string, std::string, std::less<>>& fileValues();
    /// The settings file the values of `fileValues` were read from.
    static std::string& filePath();
    /// Reads the file named by TOTTERMERE_SETTINGS into `fileValues`; the caller holds the
    /// settings' lock.
    static void readFile();
};

} // namespace platform
