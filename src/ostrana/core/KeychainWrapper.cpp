/*
 * Keeps a dictionary in memory in step with one item file. The constructors open the store through
 * `canAccessKeychain`, which clears away an unreadable item, reads the file or makes it, and loads
 * the dictionary. Afterwards reads are answered from memory alone, while a change goes to memory
 * first and then down through `writeDictionaryToKeychain` and `writeToKeychain` to `writeItem`;
 * any status but `kSuccess` undoes it. `_failedAccessOnInit` is settled in the constructor and
 * shuts off the key methods when set.
 */
#include "ostrana/core/KeychainWrapper.h"

#include "ostrana/core/OvArchiveFile.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Settings.h"

#include <system_error>

namespace fs = std::filesystem;
using platform::Value;

namespace {

constexpr unsigned kItemMode = 0600;

/// A group, service or account that would leave its folder is no name at all.
bool isPlainName(std::string_view name) {
    // The null character is refused because a system call reads a path only up to it and would
    // reach another file.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace

KeychainWrapper::KeychainWrapper(std::string account, std::string service,
                                 std::optional<std::string> accessGroup)
    : _account(std::move(account)), _service(std::move(service)),
      _accessGroup(std::move(accessGroup)) {
    checkResetDeviceKeychainData();
    _failedAccessOnInit = !canAccessKeychain();
    if (_failedAccessOnInit)
        logFailure();
}

// Opening a group makes the item there if it has none, so the first usable group wins even when a
// later one already holds an item. If all fail, `_accessGroup` stays at the last one tried.
KeychainWrapper::KeychainWrapper(std::string account, std::string service)
    : _account(std::move(account)), _service(std::move(service)) {
    checkResetDeviceKeychainData();
    // Failed until a group works, so an empty team list counts as a failure too.
    _failedAccessOnInit = true;
    for (const auto& group : sharedAccessGroups()) {
        _accessGroup = group;
        if (canAccessKeychain()) {
            _failedAccessOnInit = false;
            break;
        }
    }
    if (_failedAccessOnInit)
        logFailure();
}

// Splits the setting at its commas, trims spaces and tabs and drops empty pieces: "A, ,B" gives
// "A.sharedstore" and "B.sharedstore".
std::vector<std::string> KeychainWrapper::sharedAccessGroups() {
    std::vector<std::string> groups;
    std::string teams = platform::Settings::value(platform::Settings::kOstranaKeychainTeams);
    std::size_t start = 0;
    // With `<=`, an empty setting or a trailing comma gives one last empty piece, which the
    // trimming test drops.
    while (start <= teams.size()) {
        std::size_t comma = teams.find(',', start);
        std::string team = teams.substr(start, comma == std::string::npos ? comma : comma - start);
        auto first = team.find_first_not_of(" \t");
        auto last = team.find_last_not_of(" \t");
        if (first != std::string::npos)
            groups.push_back(team.substr(first, last - first + 1) + kSharedGroupSuffix);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return groups;
}

fs::path KeychainWrapper::keychainFolder() {
    return platform::Paths::documents() / "Keychain";
}

// Knows more codes than the store itself answers. For -25300 the text ends in "(OSStatus error
// -25300.) The item cannot be found."
std::string KeychainWrapper::errorFromOSStatus(int status) {
    const char* text = "Unknown keychain error";
    switch (status) {
    case -26275:
        text = "Unable to decode the provided data.";
        break;
    case -25308:
        text = "Interaction with the Security Server is not allowed.";
        break;
    case -25300:
        text = "The item cannot be found.";
        break;
    case -25299:
        text = "The item already exists.";
        break;
    case -25293:
        text = "Authorization/Authentication failed.";
        break;
    case -25291:
        text = "No keychain is available.";
        break;
    case -25243:
        text = "No access for item.";
        break;
    case -108:
        text = "Failed to allocate memory.";
        break;
    case -50:
        text = "One or more parameters passed to the function were not valid.";
        break;
    case -4:
        text = "Function or operation not implemented.";
        break;
    default:
        break;
    }
    return "The operation couldn't be completed. (OSStatus error " + std::to_string(status) +
           ".) " + text;
}

// Without an access group the folder is "private", the same one a group of that name would get.
std::optional<fs::path> KeychainWrapper::groupFolder() const {
    std::string group = _accessGroup.value_or("private");
    if (!isPlainName(group))
        return std::nullopt;
    return keychainFolder() / group;
}

// Joins the names without testing them, so test them with `groupFolder` and `isPlainName` before
// opening the result. Service "id" and account "user" without a group give "private/id.user" in
// the keychain folder.
fs::path KeychainWrapper::itemPath() const {
    return keychainFolder() / _accessGroup.value_or("private") / (_service + "." + _account);
}

void KeychainWrapper::logFailure() const {
    platform::Log::format("%s [KeychainWrapper] *** Failed to initialise keychain access ***",
                          "Ostrana Error: ");
}

void KeychainWrapper::setAsideUnreadableItem() {
    if (!groupFolder() || !isPlainName(_service) || !isPlainName(_account))
        return;
    auto found = platform::RegularFile::read(itemPath(), kMaxItemBytes);
    // A missing item is the normal first run, with nothing to move.
    if (found || found.outcome == platform::RegularFile::Outcome::Missing)
        return;
    std::error_code error;
    fs::path aside = platform::FileAside::move(itemPath(), "unreadable", error);
    platform::Log::write("Keychain item " + itemPath().string() + " unreadable (" + found.why +
                         "); moved aside to " + aside.string() +
                         (error ? " (failed: " + error.message() + ")" : ""));
}

// The unreadable item has to be moved first: the search answers none for it just as for a missing
// one.
bool KeychainWrapper::canAccessKeychain() {
    setAsideUnreadableItem();
    auto data = searchKeychainCopyMatching();
    if (!data) {
        // Writes the dictionary in memory, which is still empty while a constructor runs. The
        // second search then proves that the new item can be read back, not merely written.
        if (writeDictionaryToKeychain() != kSuccess)
            return false;
        data = searchKeychainCopyMatching();
        if (!data)
            return false;
    }
    auto archive = OvArchiveFile::decode(*data, kArchiveClass);
    // Bytes that are no archive of this class still count as access: the dictionary in memory
    // stays as it is, and the next successful write replaces the item.
    if (!archive)
        return true;
    Value stored = OvArchiveFile::unarchived(archive->get(_service));
    // Anything but a dictionary under the service's name is taken as an empty one, so
    // `_keychainData` is always a dictionary.
    _keychainData = stored.isDictionary() ? std::move(stored) : Value::dictionary();
    return true;
}

std::optional<Value> KeychainWrapper::myObjectForKey(std::string_view key) const {
    if (_failedAccessOnInit || !_keychainData.contains(key))
        return std::nullopt;
    return _keychainData[key];
}

// A none value is ignored and does not remove the key; that takes `myRemoveObjectForKey`.
void KeychainWrapper::mySetObject(Value value, std::string_view key) {
    if (value.isNone() || _failedAccessOnInit)
        return;
    // Copied before the change for the way back. If it stays empty the key was new, and erasing it
    // is the whole undo.
    std::optional<Value> old;
    if (_keychainData.contains(key))
        old = _keychainData[key];
    _keychainData.set(key, std::move(value));
    if (writeDictionaryToKeychain() != kSuccess) {
        _keychainData.erase(key);
        if (old)
            _keychainData.set(key, std::move(*old));
    }
}

void KeychainWrapper::myRemoveObjectForKey(std::string_view key) {
    if (_failedAccessOnInit || !_keychainData.contains(key))
        return;
    // The copy must come before the erase, as a refused write puts it back.
    Value old = _keychainData[key];
    _keychainData.erase(key);
    if (writeDictionaryToKeychain() != kSuccess)
        _keychainData.set(key, std::move(old));
}

// Writes the whole dictionary each time, under the field name that `canAccessKeychain` looks up.
int KeychainWrapper::writeDictionaryToKeychain() {
    platform::Archive root(kArchiveClass);
    root.set(_service, OvArchiveFile::archivable(_keychainData));
    return writeToKeychain(OvArchiveFile::encode(root));
}

int KeychainWrapper::writeToKeychain(const Value::Data& data) {
    if (searchKeychainCopyMatching())
        return updateKeychainValue(data);
    int status = createKeychainValue(data);
    // Reached when something stands at the path although the search could not read it. It is
    // deleted and the item created afresh; if the deletion fails, its status is the answer.
    if (status != kDuplicateItem)
        return status;
    status = deleteKeychainValue();
    if (status != kSuccess)
        return status;
    return createKeychainValue(data);
}

// Bad names, a missing file and an unreadable one all give none. A caller that must tell them
// apart needs the status of `createKeychainValue`.
std::optional<Value::Data> KeychainWrapper::searchKeychainCopyMatching() const {
    if (!groupFolder() || !isPlainName(_service) || !isPlainName(_account))
        return std::nullopt;
    auto reading = platform::RegularFile::read(itemPath(), kMaxItemBytes);
    if (!reading)
        return std::nullopt;
    return Value::Data(reading.bytes.begin(), reading.bytes.end());
}

int KeychainWrapper::createKeychainValue(const Value::Data& data) {
    auto folder = groupFolder();
    if (!folder || !isPlainName(_service) || !isPlainName(_account))
        return kParam;
    std::error_code error;
    // Never writes over an existing item; `writeToKeychain` relies on this status to find a stale
    // one.
    if (fs::exists(itemPath(), error))
        return kDuplicateItem;
    fs::create_directories(*folder, error);
    if (error || !fs::is_directory(*folder, error))
        return kNotAvailable;
    // Both levels are set, because the call above may have just made both, and folders that
    // existed before are narrowed to the owner as well.
    fs::permissions(keychainFolder(), fs::perms::owner_all, error);
    fs::permissions(*folder, fs::perms::owner_all, error);
    return writeItem(data);
}

int KeychainWrapper::updateKeychainValue(const Value::Data& data) {
    std::error_code error;
    // Replaces only a regular file that is already there and never makes a new one.
    if (!groupFolder() || !fs::is_regular_file(itemPath(), error))
        return kItemNotFound;
    return writeItem(data);
}

int KeychainWrapper::writeItem(const Value::Data& data) {
    // An item that could not be read back is never written.
    if (auto problem = OvArchiveFile::unwritable(data, kMaxItemBytes); !problem.empty()) {
        platform::Log::write("Keychain item " + itemPath().string() + " not written (" + problem +
                             ")");
        return kParam;
    }
    // A failed write must not answer `kSuccess`, or the callers would keep a change in memory that
    // the file lacks.
    return platform::PropertyList::writeFileAtomically(itemPath(), data, kItemMode)
               ? kSuccess
               : kInteractionNotAllowed;
}

int KeychainWrapper::deleteKeychainValue() {
    std::error_code error;
    if (!groupFolder() || !fs::exists(itemPath(), error))
        return kItemNotFound;
    // `remove` can answer false without an error when nothing was there to remove, so both results
    // are tested. It does not empty folders: one with contents in the item's place stays and gives
    // the failure status.
    return fs::remove(itemPath(), error) && !error ? kSuccess : kInteractionNotAllowed;
}
