/*
 * Reads, mends and writes the progress file and the pack files, and supplies the defaults for
 * both. Reads go through one routine that moves an unusable file aside and then answers as if it
 * were missing, so callers have a single case to handle with defaults. Stored numbers pass through
 * `count`, which also accepts numbers kept as text. Loading repairs what it finds and writes it
 * back, while the raising and opening methods read a pack, change only entries that are too low
 * and write once. Nothing is cached between calls: the files are the shared state.
 */
#include "app/ProgressStore.h"

#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace fs = std::filesystem;
using platform::Value;

namespace {

struct Field {
    const char* name;
    std::int32_t value;
};

// The fields of each record in a new progress file, in `ProgressRecord` order.
const std::array<std::vector<Field>, kProgressRecordCount>& defaultFields() {
    // The position of each row is the `ProgressRecord` value, so the rows must keep the order of
    // that enumeration. New files and the repair of old ones both use this table: a field added
    // here is filled into an existing file at its next load.
    static const std::array<std::vector<Field>, kProgressRecordCount> fields = {{
        {{"Lock", 0}, {"Shells", 15000}},
        {{"Lock", 0}, {"Shells", 500}},
        {{"Count", 0}, {"Shells", 500}},
        {{"Count", 0}, {"Shells", 500}},
        {{"Count", 0}, {"Shells", 500}},
        {{"Lock", 0}, {"Shells", 500}},
        {{"Lock", 0}, {"Shells", 1500}},
        {{"Lock", 0}, {"Shells", 2500}},
        {{"Lock", 0}, {"Shells", 4500}},
        {{"Count", 0}},
        {{"LockFlag", 0}},
        {{"Stamps", 0}, {"Holywater", 0}, {"Shield", 0}, {"Wings", 0}, {"BonusPoints", 0}},
        {{"Lock", 0}, {"Shells", 2800}},
        {{"Lock", 0}, {"Shells", 7000}},
        {{"Lock", 0}, {"Shells", 12000}},
    }};
    return fields;
}

// What loading found to mend: entries that were missing (nothing of the player's is lost
// by filling them) and entries stored in a form the game cannot use as it stands.
struct Repairs {
    // Holds a record name, or "record.field" when only one field was missing. These entries cause
    // a log line and a write but no copy of the file; only `replaced` calls for a copy.
    std::vector<std::string> added;
    std::vector<std::string> replaced;
    bool empty() const { return added.empty() && replaced.empty(); }
};

// What a stored count needs before the game can use it: nothing (as stored), or the note
// for the log and the 32-bit count it reads as (none when it is not a count at all).
struct CountRepair {
    // Starts with a space and is appended straight to the entry's name in the log.
    std::string why;
    std::optional<std::int32_t> count;
};

// Gives one of three answers. An integer 7 needs nothing, so the result is empty; the text "12"
// gives a note and the count 12; the text "abc" gives a note without a count, and the caller picks
// the substitute.
std::optional<CountRepair> countRepair(const Value& value) {
    auto count = ProgressStore::count(value);
    if (!count)
        return CountRepair{" (" + value.describe() + " is not a count)", std::nullopt};
    // An integer outside the 32-bit range cannot equal its 32-bit reading, so it counts as needing
    // repair. Reals and text need it even when their value fits, because their stored type is
    // wrong; booleans may stay.
    bool asStored = value.type() == Value::Type::Bool ||
                    (value.type() == Value::Type::Integer && value.integerValue() == *count);
    if (asStored)
        return std::nullopt;
    return CountRepair{" (" + value.describe() + " read as " + std::to_string(*count) + ")", count};
}

// Completes the root from the defaults and turns counts into 32-bit integers.
Repairs complete(Value& root) {
    Repairs repairs;
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        std::string name(progressRecordName(record));
        const Value& stored = root[name];
        if (!stored.isDictionary()) {
            if (stored.isNone())
                repairs.added.push_back(name);
            else
                repairs.replaced.push_back(name + " (not a dictionary)");
            root.set(name, ProgressStore::defaultRecord(record));
            continue;
        }
        // Changes go into a copy of the record, so fields that the table does not list survive,
        // and the comparison after the loop can tell whether the record changed.
        Value fixed = stored;
        for (const auto& field : defaultFields()[i]) {
            const Value& value = stored[field.name];
            std::string where = name + "." + field.name;
            if (value.isNone()) {
                repairs.added.push_back(where);
                fixed.set(field.name, field.value);
                continue;
            }
            auto repair = countRepair(value);
            if (!repair)
                continue;
            // A readable count keeps the player's value in the proper type; anything else falls
            // back to the field's own default, which is not necessarily 0.
            repairs.replaced.push_back(where + repair->why);
            if (repair->count)
                fixed.set(field.name, *repair->count);
            else
                fixed.set(field.name, field.value);
        }
        if (!(fixed == stored))
            root.set(name, std::move(fixed));
    }
    return repairs;
}

// Turns a pack file's entries into 32-bit integers: the best half stars and score of each
// level. An entry that is not a count at all becomes 0, as it has always been read (a level
// completed without stars, no score), so the level select shows what it showed before.
std::vector<std::string> completePack(Value& root) {
    std::vector<std::string> replaced;
    for (int level = 1; level <= 24; ++level)
        for (const std::string& key :
             {ProgressStore::levelKey(level), ProgressStore::levelScoreKey(level)}) {
            const Value& value = root[key];
            // Missing entries are neither added nor reported. The methods below read them as 0, an
            // open level without stars.
            if (value.isNone())
                continue;
            auto repair = countRepair(value);
            if (!repair)
                continue;
            replaced.push_back(key + repair->why);
            root.set(key, repair->count.value_or(0));
        }
    return replaced;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

fs::path ProgressStore::progressFilePath() {
    return platform::Paths::documents() / "Tottermere.plist";
}

fs::path ProgressStore::packFilePath(int pack) {
    return platform::Paths::documents() / ("JarRoom" + std::to_string(pack) + ".plist");
}

Value ProgressStore::defaultRecord(ProgressRecord record) {
    Value dictionary = Value::dictionary();
    for (const auto& field : defaultFields()[static_cast<std::size_t>(record)])
        dictionary.set(field.name, field.value);
    return dictionary;
}

Value ProgressStore::defaultProgressFile() {
    Value root = Value::dictionary();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        root.set(progressRecordName(record), defaultRecord(record));
    }
    // A new file carries the conversion mark from the start, so `conversionDone` answers true for
    // it.
    root.set(kConversionEntry, Value::dictionary().set("done", 1));
    return root;
}

Value ProgressStore::defaultPackFile() {
    Value root = Value::dictionary();
    for (int level = 1; level <= 24; ++level) {
        // -1 marks a level that is not open yet, 0 an open one without stars, and 1 to 6 its best
        // half stars.
        root.set(levelKey(level), -1);
        root.set(levelScoreKey(level), 0);
    }
    return root;
}

bool ProgressStore::progressFileExists() {
    std::error_code error;
    return fs::exists(progressFilePath(), error);
}

bool ProgressStore::conversionDone() {
    auto root = readProgressFile();
    // A missing file, a missing entry and an unreadable count all give false. The read can also
    // move an unusable file aside, so this query may change the folder.
    return root && count((*root)[kConversionEntry]["done"]).value_or(0) != 0;
}

bool ProgressStore::holidayGiftGiven() {
    auto root = readProgressFile();
    return root && count((*root)[kHolidayGiftEntry]["done"]).value_or(0) != 0;
}

std::optional<Value> ProgressStore::readProgressFile() {
    return readDictionaryFile(progressFilePath());
}

// Gives the 32-bit count a stored value stands for, or nothing when it is not a count. Both
// repairs and the readers of marks depend on this one rule, so a change here alters what is mended
// as well as what is read.
std::optional<std::int32_t> ProgressStore::count(const Value& value) {
    if (value.isNumber()) {
        // NaN corresponds to no integer, so it is refused before the conversion.
        if (value.type() == Value::Type::Real && std::isnan(value.realValue()))
            return std::nullopt;
        return value.intValue();
    }
    if (!value.isString())
        return std::nullopt;
    // Plainly a decimal integer: an optional minus sign and digits, with white space around
    // at most. A point, an exponent, a plus sign or any other text leaves it a string.
    std::string text = value.stringValue();
    // The view points into `text`, which must therefore outlive the parsing; trimming moves the
    // view and copies nothing.
    std::string_view digits = text;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!digits.empty() && space(digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && space(digits.back()))
        digits.remove_suffix(1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    // The empty check rejects blank text and a lone minus sign, which `all_of` would accept
    // because it is true for an empty range.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // 2^31 is the magnitude of the lowest 32-bit integer and one more than the highest. Capping at
    // each digit keeps the product far inside 64 bits however long the text is. "9999999999" stops
    // at 2147483648 and is clamped to 2147483647, while "-9999999999" becomes -2147483648.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (char c : digits)
        magnitude = std::min(magnitude * 10 + (c - '0'), limit);
    std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

std::optional<Value> ProgressStore::readDictionaryFile(const fs::path& path) {
    // Whatever stands there is read or set aside: a link in a loop is no missing file.
    if (!platform::RegularFile::entryExists(path))
        return std::nullopt;
    std::error_code error;
    auto loaded = platform::PropertyList::readFile(path, kMaxFileBytes);
    if (loaded && loaded->isDictionary())
        return loaded;
    // Moving the file frees its path, so the defaults a caller writes next do not overwrite the
    // player's data. If the move fails, the log says so and the caller still gets nothing.
    fs::path aside = platform::FileAside::move(path, "unreadable", error);
    platform::Log::write(
        "Progress file " + path.string() + (loaded ? " is not a dictionary" : " is unreadable") +
        "; moved aside to " + aside.string() + (error ? " (failed: " + error.message() + ")" : ""));
    return std::nullopt;
}

// Returns a complete root in every case: defaults when no usable file exists, otherwise the stored
// values with repairs. The caller gets these values whether or not writing them succeeded.
Value ProgressStore::loadProgressFile() {
    fs::path path = progressFilePath();
    auto root = readDictionaryFile(path);
    if (!root) {
        Value defaults = defaultProgressFile();
        writeProgressFile(defaults);
        return defaults;
    }
    auto repairs = complete(*root);
    if (!repairs.empty()) {
        // The player's own values are kept beside the file before the repair replaces them.
        if (!repairs.replaced.empty()) {
            std::error_code error;
            fs::path copy = platform::FileAside::copy(path, "repaired", error);
            platform::Log::write("Progress file held " + joined(repairs.replaced) +
                                 "; a copy is kept as " + copy.string() +
                                 (error ? " (failed: " + error.message() + ")" : ""));
        }
        if (!repairs.added.empty())
            platform::Log::write("Progress file lacked " + joined(repairs.added) +
                                 "; completed from the defaults");
        writeProgressFile(*root);
    }
    return std::move(*root);
}

bool ProgressStore::writeProgressFile(const Value& root) {
    return platform::PropertyList::writeFile(progressFilePath(), root);
}

std::optional<Value> ProgressStore::readPackFile(int pack) {
    fs::path path = packFilePath(pack);
    auto root = readDictionaryFile(path);
    if (!root)
        return root;
    // Only entries in an unusable form lead to a copy and a write; a well-formed pack is returned
    // without touching the disk again.
    auto replaced = completePack(*root);
    if (replaced.empty())
        return root;
    // The player's own values are kept beside the file before the repair replaces them; the
    // repaired file is written back, so the next read finds nothing to mend.
    std::error_code error;
    fs::path copy = platform::FileAside::copy(path, "repaired", error);
    platform::Log::write("Pack file " + path.string() + " held " + joined(replaced) +
                         "; a copy is kept as " + copy.string() +
                         (error ? " (failed: " + error.message() + ")" : ""));
    writePackFile(pack, *root);
    return root;
}

// Does not look for an existing file first: whatever pack file stands at the path is replaced by
// the defaults.
Value ProgressStore::createPackFile(int pack) {
    Value defaults = defaultPackFile();
    writePackFile(pack, defaults);
    return defaults;
}

bool ProgressStore::writePackFile(int pack, const Value& root) {
    return platform::PropertyList::writeFile(packFilePath(pack), root);
}

// Moves an entry upwards only. Without a usable file it starts from the defaults and stores the
// value as given. False means either that the stored value was already as high or that the write
// failed.
bool ProgressStore::raisePackEntry(int pack, const std::string& key, std::int32_t value) {
    auto root = readPackFile(pack);
    if (!root) {
        Value fresh = defaultPackFile();
        fresh.set(key, value);
        return writePackFile(pack, fresh);
    }
    // A missing entry compares as 0, so raising it to 0 writes nothing.
    if (count((*root)[key]).value_or(0) >= value)
        return false;
    root->set(key, value);
    return writePackFile(pack, *root);
}

ProgressStore::Raised ProgressStore::raiseLevel(int pack, int level,
                                                std::optional<std::int32_t> halfStars,
                                                std::int32_t score) {
    Raised raised;
    // Checked before any file access, so a bad pack or level number can neither create a file nor
    // add a stray key.
    if (pack < 0 || pack > 4 || level < 1 || level > 24) {
        platform::Log::format("No pack entry for level %d of pack %d", level, pack);
        return raised;
    }
    std::string starsKey = levelKey(level);
    std::string scoreKey = levelScoreKey(level);
    auto file = readPackFile(pack);
    // Must be noted before the next line moves the contents out of `file`.
    bool fresh = !file;
    Value root = fresh ? defaultPackFile() : std::move(*file);
    // A pack that had no file is written even when neither result is raised, so its defaults reach
    // the disk.
    bool changed = fresh;
    if (halfStars) {
        std::int32_t stars = clampHalfStars(*halfStars);
        // A fresh pack starts at -1, so a win with 0 half stars still raises the entry and opens
        // the level. In an existing file a missing entry reads as 0, and the same win leaves it
        // alone. With 4 stored, a result of 9 is clamped to 6 and replaces it.
        raised.oldStars = fresh ? -1 : count(root[starsKey]).value_or(0);
        if (raised.oldStars < stars) {
            root.set(starsKey, stars);
            raised.starsRaised = true;
            changed = true;
        }
    }
    if (count(root[scoreKey]).value_or(0) < score) {
        root.set(scoreKey, score);
        changed = true;
    }
    // Stars and score go out in a single write, so the file cannot receive one without the other.
    if (changed)
        raised.written = writePackFile(pack, root);
    return raised;
}

// Turns the negative entries of a pack into 0 and leaves earned half stars as they are. With no
// usable file, the defaults supply 24 closed levels and all of them are opened. A second call
// finds nothing negative and returns false without writing.
bool ProgressStore::openLevelsOfPack(int pack) {
    auto stored = readPackFile(pack);
    Value root = stored ? *stored : defaultPackFile();
    bool changed = !stored;
    for (int level = 1; level <= 24; ++level) {
        std::string key = levelKey(level);
        if (count(root[key]).value_or(0) < 0) {
            root.set(key, 0);
            changed = true;
        }
    }
    return changed && writePackFile(pack, root);
}

// The 64-bit parameter lets an oversized sum be clamped before it is narrowed; the result runs
// from -1, not open, to 6.
std::int32_t ProgressStore::clampHalfStars(std::int64_t halfStars) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(halfStars, -1, 6));
}
