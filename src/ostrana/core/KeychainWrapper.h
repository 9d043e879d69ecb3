#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One dictionary of archivable values kept in one keychain item, so that a few values
/// (the shared identity, the cached game configuration) can outlive the client's other
/// files and be shared with the maker's other applications through an access group.
///
/// The desktop has no keychain, so the items live in a store of our own: one file per item,
/// `Keychain/<access group or "private">/<service>.<account>` under the Documents folder,
/// readable and writable by this user only (mode 0600 in a 0700 folder) and replaced whole
/// and atomically on every write. The file holds a keyed archive whose one field, named
/// after the service, is the dictionary. An access group is "refused" when its folder
/// cannot be made or used, as a group missing from the application's entitlements is.
/// An item file larger than `kMaxItemBytes`, or anything but a regular file in its place (a
/// folder, a pipe), is not read: opening the store moves it aside as
/// `<name>.unreadable-<time>` with a log line and makes a new, empty item.
///
/// The form without an explicit group tries the shared groups of the setting
/// `ostrana.keychainTeams` (team identifiers followed by ".sharedstore") in order and keeps
/// the first that works. A store whose item could be neither read nor made is failed for
/// good: reads answer nothing and writes do nothing. A write the keychain refuses is rolled
/// back in memory, so the dictionary always matches the item.
///
/// Main thread only.
class KeychainWrapper {
public:
    /// Platform status codes the store answers.
    static constexpr int kSuccess = 0;
    static constexpr int kUnimplemented = -4;
    static constexpr int kParam = -50;
    static constexpr int kNotAvailable = -25291;
    static constexpr int kDuplicateItem = -25299;
    static constexpr int kItemNotFound = -25300;
    static constexpr int kInteractionNotAllowed = -25308;
    static constexpr const char* kArchiveClass = "KeychainWrapper";
    static constexpr const char* kSharedGroupSuffix = ".sharedstore";
    /// An item holds an identity or a small configuration: a few KB at most.
    static constexpr std::uintmax_t kMaxItemBytes = 64 * 1024;

    /// An item in the given access group (none: the application's own items).
    KeychainWrapper(std::string account, std::string service,
                    std::optional<std::string> accessGroup);
    /// An item in the first shared access group that can be opened.
    KeychainWrapper(std::string account, std::string service);

    /// The shared access groups, in the order they are tried.
    static std::vector<std::string> sharedAccessGroups();
    /// Where the items live.
    static std::filesystem::path keychainFolder();
    /// "<description> <text for the code>".
    static std::string errorFromOSStatus(int status);

    bool failedAccessOnInit() const { return _failedAccessOnInit; }
    const std::string& account() const { return _account; }
    const std::string& service() const { return _service; }
    const std::optional<std::string>& accessGroup() const { return _accessGroup; }
    /// The item's file.
    std::filesystem::path itemPath() const;

    /// Reads the item, making it (empty) when there is none. False when it cannot.
    bool canAccessKeychain();

    /// The value in memory; none when the store failed or has no such key.
    std::optional<platform::Value> myObjectForKey(std::string_view key) const;
    /// Sets the value and writes the item; a refused write puts the old value back.
    void mySetObject(platform::Value value, std::string_view key);
    void myRemoveObjectForKey(std::string_view key);
    const platform::Value& keychainData() const { return _keychainData; }

    /// Archives the dictionary and writes it; answers the status.
    int writeDictionaryToKeychain();
    /// Updates the item, or adds it (replacing a stale one); answers the status.
    int writeToKeychain(const platform::Value::Data& data);
    std::optional<platform::Value::Data> searchKeychainCopyMatching() const;
    int createKeychainValue(const platform::Value::Data& data);
    int updateKeychainValue(const platform::Value::Data& data);
    int deleteKeychainValue();

private:
    void checkResetDeviceKeychainData() {}
    void logFailure() const;
    /// Moves an item file that cannot be read (too large, not a file) out of the way.
    void setAsideUnreadableItem();
    int writeItem(const platform::Value::Data& data);
    /// The group's folder, when its name can name one.
    std::optional<std::filesystem::path> groupFolder() const;

    std::string _account;
    std::string _service;
    std::optional<std::string> _accessGroup;
    platform::Value _keychainData = platform::Value::dictionary();
    bool _failedAccessOnInit = false;
};
