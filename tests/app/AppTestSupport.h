#pragma once

// Small helpers shared by the tests of the application shell.

#include "app/ProgressStore.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/services/GameCenter.h"
#include "support/TestHost.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace apptest {

inline constexpr const char* kPrefix = "org.example.tottermere";

/// Sets the Game Center identifier prefix and starts a Game Center that reads it.
inline void useGameCenterPrefix() {
    platform::Settings::overrideForTesting(platform::Settings::kGameCenterIdentifierPrefix,
                                           std::string(kPrefix));
    platform::GameCenter::resetShared();
}

inline std::string identifier(const std::string& code) {
    return std::string(kPrefix) + "." + code;
}

/// Copies a fixture to a file of the home.
inline void install(const std::string& fixture, const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(testsupport::TestHost::fixture(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
}

/// Writes a pack file with the given half stars (level → half stars) over the defaults.
inline void writePack(int pack, const std::map<int, int>& halfStars,
                      const std::map<int, int>& scores = {}) {
    platform::Value root = ProgressStore::defaultPackFile();
    for (const auto& [level, value] : halfStars)
        root.set(ProgressStore::levelKey(level), value);
    for (const auto& [level, value] : scores)
        root.set(ProgressStore::levelScoreKey(level), value);
    ProgressStore::writePackFile(pack, root);
}

inline platform::Value readPlist(const std::filesystem::path& path) {
    return platform::PropertyList::readFile(path).value_or(platform::Value());
}

/// Files beside `file` whose names start with its name, a point and `label` ("unreadable",
/// "repaired"), then "-".
inline std::vector<std::filesystem::path> asideFiles(const std::filesystem::path& file,
                                                     const std::string& label) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    std::string prefix = file.filename().string() + "." + label + "-";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

inline int asideCopies(const std::filesystem::path& file) {
    return static_cast<int>(asideFiles(file, "unreadable").size());
}

inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace apptest
