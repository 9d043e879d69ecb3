#include "platform/services/PhotoAlbum.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::vector<PhotoAlbum::Request>& record() {
    static std::vector<PhotoAlbum::Request> requests;
    return requests;
}

std::optional<std::string>& forcedError() {
    static std::optional<std::string> error;
    return error;
}

// The stamps and the movie are a few hundred KB.
constexpr std::uintmax_t kMaxCopyBytes = 64 * 1024 * 1024;
// The user-dirs file holds a dozen lines.
constexpr std::uintmax_t kMaxUserDirsBytes = 64 * 1024;

fs::path userHome() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::temp_directory_path();
}

// The PICTURES line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures". Only "$HOME/…"
// and absolute paths count, as for the desktop's own reader.
std::optional<fs::path> fromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base = config && *config && fs::path(config).is_absolute() ? fs::path(config)
                                                                        : userHome() / ".config";
    auto reading = RegularFile::read(base / "user-dirs.dirs", kMaxUserDirsBytes);
    std::istringstream in(reading.bytes);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        auto quote = value.find('"');
        if (quote == std::string::npos)
            return std::nullopt;
        value.resize(quote);
        if (value.rfind("$HOME/", 0) == 0)
            return userHome() / value.substr(6);
        if (value == "$HOME")
            return std::nullopt; // the desktop's way of saying "no such folder"
        if (fs::path(value).is_absolute())
            return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

std::string copyAtomically(const fs::path& source, const fs::path& target) {
    auto reading = RegularFile::read(source, kMaxCopyBytes);
    if (!reading)
        return "The file " + source.filename().string() + " is missing from the bundle.";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return "The picture folder " + target.parent_path().string() +
               " cannot be made: " + error.message() + ".";
    // Written whole through a temporary file, never over anything but a regular file.
    std::string why;
    if (!PropertyList::writeFileAtomically(
            target, Value::Data(reading.bytes.begin(), reading.bytes.end()), 0644, &why))
        return "The file cannot be written to " + target.parent_path().string() + ": " + why + ".";
    return {};
}

} // namespace

fs::path PhotoAlbum::folder() {
    if (auto home = Paths::home())
        return *home / "Pictures" / "Tottermere";
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures && *pictures && fs::path(pictures).is_absolute())
        return fs::path(pictures) / "Tottermere";
    if (auto configured = fromUserDirs())
        return *configured / "Tottermere";
    return userHome() / "Pictures" / "Tottermere";
}

int PhotoAlbum::removeStaleCopies(const std::vector<std::string>& names) {
    return TemporaryFiles::removeStale(folder(), names);
}

void PhotoAlbum::saveFile(const fs::path& source, Completion completion) {
    fs::path target = folder() / source.filename();
    std::string error = forcedError() ? *forcedError() : copyAtomically(source, target);
    if (!error.empty())
        Log::write("Saving " + source.filename().string() + " to the pictures failed: " + error);
    record().push_back({source, target, error});
    RunLoop::main().perform([completion = std::move(completion), target, error] {
        if (completion)
            completion(target, error);
    });
}

const std::vector<PhotoAlbum::Request>& PhotoAlbum::requests() {
    return record();
}

void PhotoAlbum::resetRecord() {
    record().clear();
    forcedError().reset();
}

void PhotoAlbum::failSavesWith(std::optional<std::string> error) {
    forcedError() = std::move(error);
}

} // namespace platform
