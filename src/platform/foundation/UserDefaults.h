#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The user-defaults store: a dictionary kept as a property list in the Preferences
/// folder. Every change is written to disk at once (the store is small and changes rarely,
/// and an achievement must not be lost to a crash); `synchronize` writes again if the last
/// write failed and reports whether the file is current. A store file that cannot be read
/// is moved aside with a log line, never overwritten.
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
