#pragma once

#include "platform/foundation/Value.h"
#include "shared/ProgressRecord.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The player's progress files in the Documents folder, each an XML property list rewritten
/// whole and atomically:
/// - "Tottermere.plist", the fifteen progress records, each a dictionary of integers;
/// - "JarRoom%d.plist" per pack 0 to 4, "level%d" (best half stars, −1 never completed) and
///   "levelScore%d" (best score) for levels 1 to 24.
///
/// Nothing stays in memory: every call opens its file afresh. A file that exists but is not
/// a dictionary is moved aside (".unreadable-<time>") with a log line and treated as missing,
/// so the defaults are written in its place and the player's old bytes stay on disk. Write
/// failures are logged by `platform::PropertyList`.
class ProgressStore {
public:
    static std::filesystem::path progressFilePath();
    static std::filesystem::path packFilePath(int pack);
    static std::string levelKey(int level) { return "level" + std::to_string(level); }
    static std::string levelScoreKey(int level) { return "levelScore" + std::to_string(level); }

    static platform::Value defaultRecord(ProgressRecord record);
    static platform::Value defaultProgressFile();
    static platform::Value defaultPackFile();

    static bool progressFileExists();

    /// The progress file, always with all fifteen records and their fields. A missing file,
    /// or an unreadable one (moved aside), is replaced by the defaults; a record or field
    /// that is missing, or is not a dictionary or a number, is taken from the defaults and
    /// the completed file is written back once. Records and fields it does not know stay.
    static platform::Value loadProgressFile();
    static bool writeProgressFile(const platform::Value& root);

    /// The pack file, or nothing when it is missing (or was unreadable and moved aside).
    static std::optional<platform::Value> readPackFile(int pack);
    /// Writes the default pack file and returns it.
    static platform::Value createPackFile(int pack);
    static bool writePackFile(int pack, const platform::Value& root);

    /// Raises one integer of a pack file: the stored value is replaced only by a greater one
    /// (an absent entry reads 0); a missing file is made from the defaults with `value` set.
    /// Returns whether the file was written.
    static bool raisePackEntry(int pack, const std::string& key, std::int32_t value);

    /// Half stars are −1 (never completed) to 6; anything else read or saved is clamped.
    static std::int32_t clampHalfStars(std::int64_t halfStars);

private:
    static std::optional<platform::Value> readDictionaryFile(const std::filesystem::path& path);
};
