#pragma once

#include "ostrana/core/OvUniqueId.h"
#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

class KeychainWrapper;
namespace platform {
struct HttpRequest;
}

/// Who a request comes from and the proof of it: the client user id (made once per
/// installation and kept in the DataStore under "userid"), the identifiers that stand in
/// for it, the common "x-ostrana-*" header fields and the request signature.
///
/// The signature of a value V is the MD5 digest, in lower-case hexadecimal, of
/// lower-case(V + application id + application secret + salt1 + salt2). The secret comes
/// from the host at start and the salts from the settings; none of them is ever logged.
/// The signature in "x-ostrana-secret" signs the user id (else the shared identifier, else
/// the device identifier); it is worked out once and kept until the identity is cleared.
///
/// The private session owns it and forwards its operations. Main thread only.
class OvRequestIdentity {
public:
    /// What the session knows of the application when a request is signed.
    struct Application {
        const std::optional<std::string>& appId;
        const std::optional<std::string>& secretKey;
        double version = 0;
        /// The service host's reachability: 0 none, 1 cell, 2 Wi-Fi.
        int reachability = 0;
        /// The theme's capability string; empty for none.
        std::string themeCapabilities;
        /// The signed-in Game Center player while Game Center support is on: id, alias and
        /// Game Center signature; no id, no Game Center fields.
        std::optional<std::string> gcPlayerId{};
        std::optional<std::string> gcPlayerAlias{};
        std::optional<std::string> gcSecret{};
    };

    static constexpr const char* kSdkName = "ostrana-trimwell";
    static constexpr const char* kLibraryVersion = "0.4 build 95";
    static constexpr const char* kUserIdKey = "userid";

    static constexpr const char* kKeychainAccount = "brackwell";
    static constexpr const char* kKeychainService = "uniqueid";

    /// Takes the user id from the DataStore, or makes one, stores it and writes the file.
    void initialiseUserIdUsingDataStore();
    /// The same with the keychain item of account "brackwell", service "uniqueid" in the
    /// access group (none: the application's own items) in place of the DataStore.
    void initialiseUserIdUsingKeychain(const std::optional<std::string>& accessGroup);
    /// Makes a new user id and keeps it in that keychain item, whatever the item held.
    void createNewUserIdUsingKeychain(const std::optional<std::string>& accessGroup);
    /// Makes a new user id and keeps it under "userid" in `store`. A store that refuses the
    /// write leaves the id for this run only, and says so in the log.
    void createNewUserIdUsingKeychainWrapper(KeychainWrapper& store);
    const std::optional<OvUniqueId>& userUID() const { return _userUID; }

    /// The DataStore's "spoofuserid" when set, else the user id record's string.
    std::optional<std::string> userID() const;
    /// The shared identifier: none when disabled in the DataStore, else its "spoofuuid";
    /// identity sharing never runs in this edition, so there is no other.
    std::optional<std::string> UUID() const;
    /// The device identifier, which this edition never has.
    std::optional<std::string> UDID() const { return std::nullopt; }

    /// Sets the common header fields, in their order, leaving out those without a value.
    void addHeadersToURLRequest(platform::HttpRequest& request, const Application& application);
    /// The signature of `value`.
    static std::string signature(std::string_view value, const Application& application);
    /// The kept header signature; none until the first request is signed.
    const std::optional<std::string>& secret() const { return _secret; }
    void clearSecret() { _secret.reset(); }

    /// The MD5 digest of the text's bytes: 32 upper-case hexadecimal digits.
    static std::string hexHashForString(std::string_view text);
    /// "key=value&…" of the dictionary's string and number entries (numbers as "%f"), keys
    /// in the dictionary's order. Every character but letters, digits and "-._~" is
    /// percent-encoded as UTF-8, so "&", "=", "+", "/", "?" and ":" inside a key or value
    /// arrive as they were sent.
    static std::string urlEncodedDictionary(const platform::Value& dictionary);
    /// The query pairs after the first "?"; none for a string without one. Pieces without
    /// exactly one "=" are left out; nothing is decoded; a later key replaces an earlier.
    static std::optional<std::map<std::string, std::string>>
    paramDictionaryFromUrlString(std::optional<std::string_view> text);
    /// Percent-encodes every character but letters, digits and "-._~".
    static std::string percentEncode(std::string_view text);

private:
    std::optional<OvUniqueId> _userUID;
    std::optional<std::string> _secret;
};
