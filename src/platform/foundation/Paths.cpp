#include "platform/foundation/Paths.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
std::optional<fs::path>& homeOverride() {
    static std::optional<fs::path> home;
    return home;
}
std::optional<fs::path>& bundleOverride() {
    static std::optional<fs::path> bundle;
    return bundle;
}

fs::path userHome() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home);
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temporary;
}

fs::path xdg(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative paths.
    if (value && *value && fs::path(value).is_absolute())
        return fs::path(value);
    return userHome() / fallbackUnderHome;
}

fs::path ensured(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        Log::once("mkdir " + folder.string(),
                  "Cannot create folder " + folder.string() + ": " + error.message());
    return folder;
}

// The user-dirs file holds a dozen lines.
constexpr std::uintmax_t kMaxUserDirsBytes = 64 * 1024;

// The PICTURES line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures". Only "$HOME/…"
// and absolute paths count, as for the desktop's own reader.
std::optional<fs::path> picturesOfUserDirs() {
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

// The user's pictures folder, in which the game's picture folder is.
fs::path userPictures() {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures && *pictures && fs::path(pictures).is_absolute())
        return fs::path(pictures);
    if (auto configured = picturesOfUserDirs())
        return *configured;
    return userHome() / "Pictures";
}

// The one place the names of the folders the game keeps its files in are given.
enum class KeptFolder { Documents, Preferences, Caches, Pictures };
constexpr KeptFolder kKeptFolders[] = {KeptFolder::Documents, KeptFolder::Preferences,
                                       KeptFolder::Caches, KeptFolder::Pictures};

fs::path keptFolder(KeptFolder which, const std::optional<fs::path>& home) {
    switch (which) {
    case KeptFolder::Documents:
        return home ? *home / "Documents"
                    : xdg("XDG_DATA_HOME", ".local/share") / "tottermere" / "Documents";
    case KeptFolder::Preferences:
        return home ? *home / "Preferences"
                    : xdg("XDG_DATA_HOME", ".local/share") / "tottermere" / "Preferences";
    case KeptFolder::Caches:
        return home ? *home / "Caches" : xdg("XDG_CACHE_HOME", ".cache") / "tottermere";
    case KeptFolder::Pictures:
        break;
    }
    return (home ? *home / "Pictures" : userPictures()) / "Tottermere";
}

fs::path keptFolderOfTheHome(KeptFolder which) {
    std::optional<fs::path> home;
    {
        std::lock_guard lock(pathsMutex());
        home = homeOverride();
    }
    return keptFolder(which, home);
}

// Finds whether files can be written in folders by doing it: what is missing of a folder is
// made, and a file is written and removed in it. The folders it made go with it (deepest
// first, and only while they are empty), so a check leaves nothing behind, whatever it found,
// and removes nothing it did not make.
class FolderTrial {
public:
    FolderTrial() = default;
    FolderTrial(const FolderTrial&) = delete;
    FolderTrial& operator=(const FolderTrial&) = delete;
    ~FolderTrial() {
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
            ::rmdir(folder->c_str());
    }

    // As `Paths::refusalToWriteIn` words it. Another process trying the same new folder at
    // the same moment (two tests, two copies of the game on a fresh home) removes what its
    // trial made, maybe between this trial's making and its probe: a folder found gone after
    // a failure is tried again, a few times at most.
    std::string refusal(const fs::path& folder) {
        std::string why;
        for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
            why = refusalOnce(folder);
            if (why.empty() || !vanished)
                break;
        }
        return why;
    }

private:
    static constexpr int kMostAttempts = 5;

    std::string refusalOnce(const fs::path& folder) {
        vanished = false;
        std::error_code error;
        auto status = fs::status(folder, error);
        if (fs::is_directory(status))
            return probed(folder);
        if (status.type() != fs::file_type::not_found)
            return folder.string() + ": " + (error ? error.message() : "not a folder");
        // Not found: nothing there, a link that leads nowhere, or a file on the way (ENOTDIR).
        if (fs::is_symlink(fs::symlink_status(folder, error)))
            return folder.string() + ": a link that leads nowhere";
        // Walked up as written, as the system walks it ("notes.txt/../h" is no name a folder
        // can be made at), so that a message names what the user wrote; a relative name ends
        // in ".". `missing` holds the folders to make, the deepest first.
        fs::path above = folder;
        if (!above.has_filename() && above.has_relative_path())
            above = above.parent_path(); // "h/" names "h"
        std::vector<fs::path> missing{above};
        while (true) {
            if (above.has_parent_path() && above.parent_path() != above)
                above = above.parent_path();
            else if (above.is_relative() && above != ".")
                above = ".";
            else
                break;
            auto kind = fs::status(above, error);
            if (fs::is_directory(kind))
                return madeAndProbed(folder, missing, above);
            if (kind.type() != fs::file_type::not_found)
                return folder.string() + ": " + above.string() +
                       (error ? ": " + error.message() : std::string(" is not a folder"));
            if (fs::is_symlink(fs::symlink_status(above, error)))
                return folder.string() + ": " + above.string() + " is a link that leads nowhere";
            missing.push_back(above);
        }
        return folder.string() + ": no folder above it is there";
    }

    std::string probed(const fs::path& folder) {
        if (std::string why = TemporaryFiles::refusalToProbe(folder); !why.empty()) {
            vanished = why == std::strerror(ENOENT);
            return folder.string() + ": no file can be written in it: " + why;
        }
        return {};
    }

    // Makes `missing` in the folder `above`, the outermost first, then probes `folder`.
    std::string madeAndProbed(const fs::path& folder, const std::vector<fs::path>& missing,
                              const fs::path& above) {
        for (std::size_t i = missing.size(); i-- > 0;) {
            const fs::path& next = missing[i];
            if (::mkdir(next.c_str(), 0777) == 0) {
                made.push_back(next);
                continue;
            }
            int why = errno;
            std::error_code error;
            if (why == EEXIST && fs::is_directory(next, error))
                continue; // made meanwhile, or a step such as "h/.." on the way
            const fs::path& in = i + 1 < missing.size() ? missing[i + 1] : above;
            vanished = why == ENOENT;
            return folder.string() + ": no folder can be made in " + in.string() + ": " +
                   std::strerror(why);
        }
        return probed(folder);
    }

    std::vector<fs::path> made;
    // The last failure came of a folder that was there, or was made, and then was gone.
    bool vanished = false;
};
} // namespace

fs::path Paths::documents() {
    return ensured(keptFolderOfTheHome(KeptFolder::Documents));
}

fs::path Paths::preferences() {
    return ensured(keptFolderOfTheHome(KeptFolder::Preferences));
}

fs::path Paths::caches() {
    return ensured(keptFolderOfTheHome(KeptFolder::Caches));
}

fs::path Paths::pictures() {
    return keptFolderOfTheHome(KeptFolder::Pictures);
}

fs::path Paths::bundle() {
    std::lock_guard lock(pathsMutex());
    if (auto& bundle = bundleOverride())
        return *bundle;
    if (const char* env = std::getenv("TOTTERMERE_BUNDLE"); env && *env)
        return fs::path(env);
    fs::path exe = executableDirectory();
    std::error_code error;
    for (const fs::path& candidate : {exe / "bundle", exe.parent_path() / "bundle"})
        if (fs::is_directory(candidate, error))
            return candidate;
    return exe / "bundle";
}

std::string Paths::bundleProblem() {
    fs::path folder = bundle();
    std::string source;
    {
        std::lock_guard lock(pathsMutex());
        const char* env = std::getenv("TOTTERMERE_BUNDLE");
        source = bundleOverride() ? ""
                 : env && *env    ? " (TOTTERMERE_BUNDLE)"
                                  : " (beside the program)";
    }
    std::error_code error;
    auto status = fs::status(folder, error);
    if (error)
        return "no bundle at " + folder.string() + source + ": " + error.message();
    if (!fs::is_directory(status))
        return "no bundle at " + folder.string() + source + ": not a folder";
    if (!fs::is_directory(folder / "interface", error))
        return "no bundle at " + folder.string() + source + ": the folder holds no interface files";
    return {};
}

std::optional<fs::path> Paths::home() {
    std::lock_guard lock(pathsMutex());
    return homeOverride();
}

void Paths::setHome(std::optional<fs::path> home) {
    std::lock_guard lock(pathsMutex());
    if (home)
        home = fs::absolute(*home);
    homeOverride() = std::move(home);
}

std::vector<fs::path> Paths::keptFolders(const std::optional<fs::path>& home) {
    std::vector<fs::path> folders;
    for (KeptFolder which : kKeptFolders)
        folders.push_back(keptFolder(which, home));
    return folders;
}

std::string Paths::refusalAsHome(const fs::path& home) {
    if (home.empty())
        return "needs a folder, not an empty name";
    if (std::string why = refusalAsOptionValue(home.native(), "folder"); !why.empty())
        return why;
    FolderTrial trial;
    if (std::string why = trial.refusal(home); !why.empty())
        return why;
    // A home that is there may hold folders of the game's that it cannot write in: every
    // save there would fail while the game played on as if it kept them.
    for (const fs::path& folder : keptFolders(home))
        if (std::string why = trial.refusal(folder); !why.empty())
            return home.string() + ": " + why;
    return {};
}

std::string Paths::refusalOfDefaultHome() {
    FolderTrial trial;
    for (const fs::path& folder : keptFolders(std::nullopt))
        if (std::string why = trial.refusal(folder); !why.empty())
            return why;
    return {};
}

std::string Paths::refusalToWriteIn(const fs::path& folder) {
    return FolderTrial().refusal(folder);
}

namespace {

// The path as the system finds it: absolute, without "." and "..", and through every link
// that is there ("h/" and "h" alike).
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    fs::path canonical = fs::weakly_canonical(absolute, error);
    fs::path result = error ? absolute.lexically_normal() : canonical;
    if (!result.has_filename() && result.has_relative_path())
        result = result.parent_path();
    return result;
}

// Whether `path` is `folder` or lies somewhere below it (both resolved).
bool within(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

} // namespace

std::string Paths::refusalAsOptionValue(const std::string& name, const std::string& kind) {
    if (name.empty() || name.front() != '-')
        return {};
    return "needs a " + kind + ", not \"" + name + "\" (a " + kind + " of that name is ./" + name +
           ")";
}

std::string Paths::clashWithHome(const fs::path& file, const fs::path& home) {
    const std::string named = " (--home " + home.string() + ")";
    fs::path place = resolved(file);
    fs::path homePlace = resolved(home);
    if (place == homePlace)
        return "it is the home itself" + named;
    if (within(homePlace, place))
        return "the home" + named + " is made inside it";
    for (const fs::path& folder : keptFolders(home)) {
        fs::path kept = resolved(folder);
        if (within(place, kept) || within(kept, place))
            return "the game keeps its files in " + folder.string() + named;
    }
    return {};
}

void Paths::setBundle(std::optional<fs::path> bundle) {
    std::lock_guard lock(pathsMutex());
    bundleOverride() = std::move(bundle);
}

fs::path Paths::executableDirectory() {
    // The program does not move while it runs: its folder is looked up once (the bundle's
    // place, and with it every font's, is asked for each text drawn).
    static const fs::path folder = [] {
        std::error_code error;
        fs::path exe = fs::read_symlink("/proc/self/exe", error);
        return error ? fs::current_path() : exe.parent_path();
    }();
    return folder;
}

} // namespace platform
