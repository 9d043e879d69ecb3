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
/// a dictionary (or is larger than `kMaxFileBytes`, or too deep) is moved aside
/// (".unreadable-<time>") with a log line and treated as missing, so the defaults are
/// written in its place and the player's old bytes stay on disk. Write failures are logged
/// by `platform::PropertyList`.
///
/// Beside its fifteen records the progress file keeps `kConversionEntry`, which says that
/// the stars-to-shells conversion is done (see `conversionDone`).
class ProgressStore {
public:
    /// A larger progress or pack file is unreadable; ours are 2 to 3 KB.
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
    /// The progress file's entry for the stars-to-shells conversion: {"done": 1} in every
    /// file written from the defaults (this version pays shells as stars are won, so there
    /// is nothing to convert), and the conversion's result ("done", "Count", "pack2Lock",
    /// "pack3Lock", "stars") written in the same atomic write as the shells it paid.
    static constexpr const char* kConversionEntry = "shellConversion";

    static std::filesystem::path progressFilePath();
    static std::filesystem::path packFilePath(int pack);
    static std::string levelKey(int level) { return "level" + std::to_string(level); }
    static std::string levelScoreKey(int level) { return "levelScore" + std::to_string(level); }

    static platform::Value defaultRecord(ProgressRecord record);
    static platform::Value defaultProgressFile();
    static platform::Value defaultPackFile();

    static bool progressFileExists();
    /// Whether the progress file records the conversion as done. A missing file says no; an
    /// unreadable one is moved aside and says no.
    static bool conversionDone();

    /// A stored count as the game reads it: a number (a real truncated toward zero), or a
    /// string that is plainly a decimal integer ("777", "-1"), clamped to the 32-bit range;
    /// nothing for any other value (NaN, "7.5", "12 shells", an array, none).
    static std::optional<std::int32_t> count(const platform::Value& value);

    /// The progress file, always with all fifteen records and their fields. A missing file,
    /// or an unreadable one (moved aside), is replaced by the defaults. A missing record or
    /// field is taken from the defaults; one that the game cannot use as stored (a record
    /// that is not a dictionary, a field that is not a count, a count outside 32 bits, a
    /// count stored as a string) is replaced by the defaults or its number, after a copy
    /// of the file is kept beside it (".repaired-<time>"). The completed file is written
    /// back once. Records and fields it does not know stay.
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
