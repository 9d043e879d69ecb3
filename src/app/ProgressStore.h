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
///   "levelScore%d" (best score) for levels 1 to 24; and "JarRoom5.plist", all −1, which the
///   pack room makes when it counts the stars of its "coming soon" page.
///
/// Nothing stays in memory: every call opens its file afresh. A file that exists but is not
/// a dictionary (or is larger than `kMaxFileBytes`, or too deep) is moved aside
/// (".unreadable-<time>") with a log line and treated as missing, so the defaults are
/// written in its place and the player's old bytes stay on disk. Write failures are logged
/// by `platform::PropertyList`.
///
/// Beside its fifteen records the progress file keeps the marks that make a save exactly
/// once across a kill: each is written in the same atomic write as the change it marks, and
/// a second file that follows is repaired from it at the next launch (`ProgressRecovery`).
/// Older files without them still load; readers that do not know them keep them.
class ProgressStore {
public:
    /// A larger progress or pack file is unreadable; ours are 2 to 3 KB.
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
    /// The progress file's entry for the stars-to-shells conversion: {"done": 1} in every
    /// file written from the defaults (this version pays shells as stars are won, so there
    /// is nothing to convert), and the conversion's result ("done", "Count", "pack2Lock",
    /// "pack3Lock", "stars") written in the same atomic write as the shells it paid.
    static constexpr const char* kConversionEntry = "shellConversion";
    /// The holiday poster's gift: {"done": 1}, written with the 500 shells it paid. The
    /// user-defaults mark "Xmas_Img" says the same; either one means given.
    static constexpr const char* kHolidayGiftEntry = "holidayGift";
    /// The win the last win's write paid: {"pack", "level", "score"} and, outside the reward
    /// pack, "halfStars". The pack file's best results are written after it; the launch
    /// raises them from it when a kill came in between. Nothing is paid from it.
    static constexpr const char* kLastWinEntry = "lastWin";
    /// Packs whose levels a purchase opened: {"packs": bit p set for pack p}, written with
    /// the payment; the launch opens any of their levels that a kill left unopened.
    static constexpr const char* kBoughtPacksEntry = "boughtPacks";
    /// A progress reset under way: {"achievements": 1 or 0}, written with the default
    /// records; it goes once the pack files (and the achievements) have gone too.
    static constexpr const char* kResetEntry = "resetUnderWay";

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
    /// Whether the progress file records the holiday gift as given (as `conversionDone`).
    static bool holidayGiftGiven();
    /// The progress file as stored, without completing it or writing anything: nothing for
    /// a missing file, or an unreadable one (moved aside).
    static std::optional<platform::Value> readProgressFile();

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

    /// The pack file, or nothing when it is missing (or was unreadable and moved aside). A
    /// level's half stars or score that the game cannot use as stored (an array, text that
    /// is no plain decimal count, a count outside 32 bits) is replaced by its number, or 0
    /// when it has none (as it has always been read), after a copy of the file is kept
    /// beside it (".repaired-<time>", with one log line); the repaired file is written back.
    static std::optional<platform::Value> readPackFile(int pack);
    /// Writes the default pack file and returns it.
    static platform::Value createPackFile(int pack);
    static bool writePackFile(int pack, const platform::Value& root);

    /// Raises one integer of a pack file: the stored value is replaced only by a greater one
    /// (an absent entry reads 0); a missing file is made from the defaults with `value` set.
    /// Returns whether the file was written.
    static bool raisePackEntry(int pack, const std::string& key, std::int32_t value);

    /// What `raiseLevel` found and did.
    struct Raised {
        /// The stored half stars before, −1 for a pack without a file.
        std::int32_t oldStars = -1;
        bool starsRaised = false;
        bool written = false;
    };
    /// Raises level `level`'s best half stars (when given) and best score in the pack's
    /// file, each only when higher, in one write; a missing file is made from the defaults.
    /// Nothing is written for a pack outside 0 to 4 or a level outside 1 to 24.
    static Raised raiseLevel(int pack, int level, std::optional<std::int32_t> halfStars,
                             std::int32_t score);
    /// Every level of the pack never completed (−1) becomes completed with no stars, so the
    /// level select shows it playable; better results stay. One write, only when needed.
    static bool openLevelsOfPack(int pack);

    /// Half stars are −1 (never completed) to 6; anything else read or saved is clamped.
    static std::int32_t clampHalfStars(std::int64_t halfStars);

private:
    static std::optional<platform::Value> readDictionaryFile(const std::filesystem::path& path);
};
