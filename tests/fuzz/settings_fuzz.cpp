// The settings file (TOTTERMERE_SETTINGS, lines of `key = value`): the input is the file.
// Whatever the bytes, every setting read from it is one line's value, trimmed, never empty,
// and no description of the settings shows a secret's value.

#include "FuzzSupport.h"
#include "platform/foundation/Settings.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;
using platform::Settings;

const char* const kKeys[] = {
    Settings::kOstranaApplicationId,  Settings::kOstranaApplicationSecret,
    Settings::kOstranaServiceUrl,     Settings::kOstranaSalt1,
    Settings::kOstranaRequestTimeout, Settings::kAnalyticsApiKey,
    Settings::kStoreAddress,
};

// Restores the environment's settings file and forgets what was read from the input's.
struct SettingsFile {
    explicit SettingsFile(const fs::path& file) {
        if (const char* old = std::getenv("TOTTERMERE_SETTINGS"))
            previous = old;
        ::setenv("TOTTERMERE_SETTINGS", file.c_str(), 1);
        Settings::reload();
    }
    ~SettingsFile() {
        if (previous)
            ::setenv("TOTTERMERE_SETTINGS", previous->c_str(), 1);
        else
            ::unsetenv("TOTTERMERE_SETTINGS");
        Settings::reload();
    }
    std::optional<std::string> previous;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::TemporaryHome home;
    fs::path file = home.path() / "settings";
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::writeBytes(file, text);
    SettingsFile settings(file);
    std::string described = Settings::describe();
    for (const char* key : kKeys) {
        // The environment may set a key for real; only the file's values are judged.
        if (std::getenv(Settings::environmentName(key).c_str()))
            continue;
        auto value = Settings::get(key);
        if (!value)
            continue;
        require(!value->empty(), "an empty setting is set");
        require(value->find('\n') == std::string::npos, "a setting runs over a line");
        require(!std::isspace(static_cast<unsigned char>(value->front())) &&
                    !std::isspace(static_cast<unsigned char>(value->back())),
                "a setting is not trimmed");
        require(text.find(*value) != std::string::npos, "a setting that the file does not hold");
        // A secret's own line says only that it is set. The line is found whole: another
        // setting's value may hold the text "analytics.apiKey = …" and shows nothing secret.
        if (Settings::isSecret(key))
            require(("\n" + described).find("\n" + std::string(key) + " = (set)\n") !=
                        std::string::npos,
                    "the description shows a secret");
    }
    return 0;
}
