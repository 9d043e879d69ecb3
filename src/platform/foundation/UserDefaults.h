#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The user-defaults store: a dictionary kept as a property list in the Preferences
/// folder. A change made with `set` or `remove` is written to disk at once, with whatever
/// waits; one made with `setLater` waits in memory for the next `synchronize` (the game
/// synchronises at the end of a level, when it goes to the background and at its exit), so
/// that progress reported many times a level costs one write. `synchronize` writes what
/// waits, or again if the last write failed, and reports whether the file is current. A
/// store file that cannot be read is moved aside with a log line, never overwritten.
class UserDefaults {
public:
    /// A larger store file is unreadable: ours holds a few KB of settings and achievements.
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

    /// The store of the current home; made on first use.
    static UserDefaults& standard();
    /// Forgets the standard store, so the next `standard()` reads the current home again.
    static void resetStandard();

    explicit UserDefaults(std::filesystem::path file);

    Value object(std::string_view key) const;
    std::int64_t integer(std::string_view key) const { return object(key).integerValue(0); }
    double real(std::string_view key) const { return object(key).realValue(0); }
    bool boolean(std::string_view key) const { return object(key).boolValue(false); }
    std::string string(std::string_view key) const { return object(key).stringValue(); }
    std::optional<Value::Data> data(std::string_view key) const;

    /// Stores `value` under `key`; a none value removes the key.
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    /// Stores `value` under `key` in memory; the file follows at the next `synchronize` or
    /// the next change written at once.
    void setLater(std::string_view key, Value value);
    /// Whether changes wait for a write.
    bool hasUnwrittenChanges() const { return dirty; }
    bool synchronize();
    /// Drops what is in memory and reads the file again.
    void reload();

    const std::filesystem::path& path() const { return file; }

private:
    bool write();

    std::filesystem::path file;
    Value store = Value::dictionary();
    bool dirty = false;
};

} // namespace platform
