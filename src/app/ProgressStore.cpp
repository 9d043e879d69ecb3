#include "app/ProgressStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <array>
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

// Fills what the root lacks from the defaults; returns a description of each repair.
std::vector<std::string> complete(Value& root) {
    std::vector<std::string> repairs;
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        std::string name(progressRecordName(record));
        const Value& stored = root[name];
        if (!stored.isDictionary()) {
            repairs.push_back(stored.isNone() ? name : name + " (not a dictionary)");
            root.set(name, ProgressStore::defaultRecord(record));
            continue;
        }
        Value fixed = stored;
        for (const auto& field : defaultFields()[i]) {
            const Value& value = fixed[field.name];
            if (value.isNumber())
                continue;
            repairs.push_back(name + "." + field.name);
            fixed.set(field.name, field.value);
        }
        if (!(fixed == stored))
            root.set(name, std::move(fixed));
    }
    return repairs;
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
    return root;
}

Value ProgressStore::defaultPackFile() {
    Value root = Value::dictionary();
    for (int level = 1; level <= 24; ++level) {
        root.set(levelKey(level), -1);
        root.set(levelScoreKey(level), 0);
    }
    return root;
}

bool ProgressStore::progressFileExists() {
    std::error_code error;
    return fs::exists(progressFilePath(), error);
}

std::optional<Value> ProgressStore::readDictionaryFile(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    auto loaded = platform::PropertyList::readFile(path);
    if (loaded && loaded->isDictionary())
        return loaded;
    fs::path aside = path;
    aside += ".unreadable-" +
             std::to_string(static_cast<long long>(platform::Clock::current().absoluteTime()));
    fs::rename(path, aside, error);
    platform::Log::write(
        "Progress file " + path.string() + (loaded ? " is not a dictionary" : " is unreadable") +
        "; moved aside to " + aside.string() + (error ? " (failed: " + error.message() + ")" : ""));
    return std::nullopt;
}

Value ProgressStore::loadProgressFile() {
    auto root = readDictionaryFile(progressFilePath());
    if (!root) {
        Value defaults = defaultProgressFile();
        writeProgressFile(defaults);
        return defaults;
    }
    auto repairs = complete(*root);
    if (!repairs.empty()) {
        platform::Log::write("Progress file lacked " + joined(repairs) +
                             "; completed from the defaults");
        writeProgressFile(*root);
    }
    return std::move(*root);
}

bool ProgressStore::writeProgressFile(const Value& root) {
    return platform::PropertyList::writeFile(progressFilePath(), root);
}

std::optional<Value> ProgressStore::readPackFile(int pack) {
    return readDictionaryFile(packFilePath(pack));
}

Value ProgressStore::createPackFile(int pack) {
    Value defaults = defaultPackFile();
    writePackFile(pack, defaults);
    return defaults;
}

bool ProgressStore::writePackFile(int pack, const Value& root) {
    return platform::PropertyList::writeFile(packFilePath(pack), root);
}

bool ProgressStore::raisePackEntry(int pack, const std::string& key, std::int32_t value) {
    auto root = readPackFile(pack);
    if (!root) {
        Value fresh = defaultPackFile();
        fresh.set(key, value);
        return writePackFile(pack, fresh);
    }
    if ((*root)[key].intValue(0) >= value)
        return false;
    root->set(key, value);
    return writePackFile(pack, *root);
}

std::int32_t ProgressStore::clampHalfStars(std::int64_t halfStars) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(halfStars, -1, 6));
}
