#pragma once

#include "platform/foundation/UserDefaultsWriter.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The user-defaults store: a dictionary kept as a property list in the Preferences
/// folder. Every change is handed at once to the store's writer (`UserDefaultsWriter`),
/// which writes the newest state on a thread of its own. A change made with `set` or
/// `remove` is on disk when the call returns; one made with `setInBackground` costs the
/// caller no wait on the disk (achievement progress, reported many times a level, from the
/// main thread), and a burst of them costs two writes. `synchronize` waits for everything
/// handed over, writes again if the last write failed, and reports whether the file is
/// current (the game synchronises before Game Center hears of a completion, when it goes to
/// the background and at its exit; the store's end waits for its last write too). A store
/// file that cannot be read is moved aside with a log line, never overwritten.
class UserDefaults {
public:
    /// A larger store file is unreadable: ours holds a few KB of settings and achievements.
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

    /// The store of the current home; made on first use.
    static UserDefaults& standard();
    /// Forgets the standard store, so the next `standard()` reads the current home again.
    static void resetStandard();

    explicit UserDefaults(std::filesystem::path file);
    /// Waits for the last write.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    Value object(std::string_view key) const;
    std::int64_t integer(std::string_view key) const { return object(key).integerValue(0); }
    double real(std::string_view key) const { return object(key).realValue(0); }
    bool boolean(std::string_view key) const { return object(key).boolValue(false); }
    std::string string(std::string_view key) const { return object(key).stringValue(); }
    std::optional<Value::Data> data(std::string_view key) const;

    /// Stores `value` under `key` and returns once the file holds it; a none value removes
    /// the key.
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    /// Stores `value` under `key` (a none value removes it) and hands the store to the
    /// writer; returns without waiting for the disk.
    void setInBackground(std::string_view key, Value value);
    /// Whether a change is not on disk yet, or its write failed.
    bool hasUnwrittenChanges() const { return writer->hasUnwrittenState(); }
    bool synchronize();
    /// Drops what is in memory and reads the file again.
    void reload();

    const std::filesystem::path& path() const { return file; }

private:
    /// Stores or removes; whether anything changed.
    bool change(std::string_view key, Value value);

    std::filesystem::path file;
    UserDefaultsWriter::Entries store;
    std::unique_ptr<UserDefaultsWriter> writer;
};

} // namespace platform
