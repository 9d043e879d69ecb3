/*
 * Looks a key up in three layers, and the first that has it wins: test overrides, the live
 * environment, then values cached from the settings file. The first lookup loads the file through
 * `reload`, and later ones reuse it until `reload` is called again. `origin` walks the layers in
 * the same order as `get`, so a change to one must be made in both. The maps, the path and the
 * loaded flag are function statics, built on first use, so a lookup works even while other statics
 * are being made.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace platform {

namespace {
// Not recursive: `get`, `origin`, `reload` and `overrideForTesting` each take it, so nothing run
// while it is held may call them.
std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}
bool& loaded() {
    static bool done = false;
    return done;
}

std::string trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    // The cast matters: `isspace` is undefined for a negative char, which a non-ASCII byte can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// `describe` lists these keys alone, so a new setting has to be added here to appear in it.
const char* knownKeys[] = {
    Settings::kOstranaApplicationId,  Settings::kOstranaApplicationSecret,
    Settings::kOstranaServiceUrl,     Settings::kOstranaSalt1,
    Settings::kOstranaSalt2,          Settings::kOstranaCaFile,
    Settings::kOstranaRequestTimeout, Settings::kOstranaKeychainTeams,
    Settings::kOstranaCloudFolder,    Settings::kOstranaSupportAddress,
    Settings::kAnalyticsApiKey,       Settings::kGameCenterIdentifierPrefix,
    Settings::kStoreAddress,          Settings::kLegalHost,
};

// Keys an older build read, with what to set instead. The legal pages once opened three
// complete addresses; they now open fixed paths on one host, and an old address is not
// guessed into a host.
struct RetiredKey {
    const char* key;
    const char* instead;
};
const RetiredKey retiredKeys[] = {
    {"legal.licenceAddress", "legal.host (the legal pages' host alone)"},
    {"legal.privacyAddress", "legal.host (the legal pages' host alone)"},
    {"legal.termsAddress", "legal.host (the legal pages' host alone)"},
};
} // namespace

std::map<std::string, std::optional<std::string>, std::less<>>& Settings::overrides() {
    static std::map<std::string, std::optional<std::string>, std::less<>> values;
    return values;
}

std::map<std::string, std::string, std::less<>>& Settings::fileValues() {
    static std::map<std::string, std::string, std::less<>> values;
    return values;
}

std::string& Settings::filePath() {
    static std::string path;
    return path;
}

// An underscore goes before a capital that follows a small letter, so a run of capitals stays
// together: "ostrana.caFile" ends in OSTRANA_CA_FILE, and "serviceURL" would give SERVICE_URL.
std::string Settings::environmentName(std::string_view key) {
    std::string name = "TOTTERMERE_";
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c == '.' || c == '-') {
            name += '_';
        } else if (std::isupper(static_cast<unsigned char>(c)) && i > 0 &&
                   std::islower(static_cast<unsigned char>(key[i - 1]))) {
            name += '_';
            name += c;
        } else {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Matches anywhere in the part after the last dot, whatever the case. "ostrana.keychainTeams" is
// therefore masked too, for the "key" in "keychain", while such a word before the last dot doesn't
// count.
bool Settings::isSecret(std::string_view key) {
    std::size_t dot = key.rfind('.');
    std::string last(dot == std::string_view::npos ? key : key.substr(dot + 1));
    for (auto& c : last)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return last.find("secret") != std::string::npos || last.find("key") != std::string::npos ||
           last.find("salt") != std::string::npos || last.find("password") != std::string::npos;
}

void Settings::reload() {
    std::lock_guard lock(settingsMutex());
    overrides().clear();
    fileValues().clear();
    filePath().clear();
    loaded() = true;
    readFile();
    // A deployment that still sets a key no longer read is told, not silently ignored.
    for (const auto& retired : retiredKeys) {
        std::string variable = environmentName(retired.key);
        std::string where;
        if (const char* env = std::getenv(variable.c_str()); env && *env)
            where = variable;
        else if (auto it = fileValues().find(retired.key);
                 it != fileValues().end() && !it->second.empty())
            where = "the settings file " + filePath();
        // Names the place and the key but not the value. When both places set it, the environment
        // is the one named.
        if (!where.empty())
            Log::write(std::string("The setting ") + retired.key + " (in " + where +
                       ") is no longer read: set " + retired.instead + " instead");
    }
}

void Settings::readFile() {
    const char* file = std::getenv("TOTTERMERE_SETTINGS");
    if (!file || !*file)
        return;
    filePath() = file;
    auto reading = RegularFile::read(file, kMaxFileBytes);
    if (!reading) {
        Log::write(std::string("Cannot read the settings file ") + file + ": " + reading.why);
        return;
    }
    std::istringstream in(reading.bytes);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number logged matches the line in an editor.
        ++number;
        std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        auto equals = text.find('=');
        if (equals == std::string::npos) {
            // The line may hold a secret; name only its place.
            Log::format("Settings file %s line %d has no '='; ignored", file, number);
            continue;
        }
        // Splits at the first '=', so "a = b=c" gives "a" the value "b=c". A repeated key keeps
        // its last value, and a '#' after the value is part of it.
        fileValues()[trim(std::string_view(text).substr(0, equals))] =
            trim(std::string_view(text).substr(equals + 1));
    }
}

std::optional<std::string> Settings::get(std::string_view key) {
    // Loading comes before the lock because `reload` takes the same mutex.
    if (!loaded())
        reload();
    std::lock_guard lock(settingsMutex());
    // An override ends the search whatever it holds: nullopt hides a value set below it, and an
    // empty string counts as set.
    if (auto it = overrides().find(key); it != overrides().end())
        return it->second;
    // Read at each call, so a changed variable shows at once, while a changed file waits for
    // `reload`. An empty variable counts as unset and falls through to the file.
    if (const char* env = std::getenv(environmentName(key).c_str()); env && *env)
        return std::string(env);
    if (auto it = fileValues().find(key); it != fileValues().end() && !it->second.empty())
        return it->second;
    return std::nullopt;
}

std::string Settings::origin(std::string_view key) {
    // The same order as `get`.
    if (!loaded())
        reload();
    std::lock_guard lock(settingsMutex());
    if (auto it = overrides().find(key); it != overrides().end())
        return it->second ? "a test's override" : "";
    std::string variable = environmentName(key);
    if (const char* env = std::getenv(variable.c_str()); env && *env)
        return variable;
    if (auto it = fileValues().find(key); it != fileValues().end() && !it->second.empty())
        return "the settings file " + filePath();
    return {};
}

// The fallback stands in for an unset key; an override with an empty string is returned as it is.
std::string Settings::value(std::string_view key, std::string_view fallback) {
    auto v = get(key);
    return v ? *v : std::string(fallback);
}

std::string Settings::describe() {
    std::string out;
    for (const char* key : knownKeys) {
        auto v = get(key);
        out += key;
        out += " = ";
        // Absence is tested before secrecy, so a missing secret still shows as not set.
        out += !v ? "(not set)" : isSecret(key) ? "(set)" : *v;
        out += '\n';
    }
    return out;
}

void Settings::overrideForTesting(std::string_view key, std::optional<std::string> value) {
    // Loads first, since a later first lookup would call `reload` and wipe the override.
    if (!loaded())
        reload();
    std::lock_guard lock(settingsMutex());
    overrides()[std::string(key)] = std::move(value);
}

} // namespace platform
