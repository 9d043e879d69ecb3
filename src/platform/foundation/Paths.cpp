#include "platform/foundation/Paths.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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
    return home && *home ? fs::path(home) : fs::temp_directory_path();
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
} // namespace

fs::path Paths::documents() {
    std::lock_guard lock(pathsMutex());
    if (auto& home = homeOverride())
        return ensured(*home / "Documents");
    return ensured(xdg("XDG_DATA_HOME", ".local/share") / "tottermere" / "Documents");
}

fs::path Paths::preferences() {
    std::lock_guard lock(pathsMutex());
    if (auto& home = homeOverride())
        return ensured(*home / "Preferences");
    return ensured(xdg("XDG_DATA_HOME", ".local/share") / "tottermere" / "Preferences");
}

fs::path Paths::caches() {
    std::lock_guard lock(pathsMutex());
    if (auto& home = homeOverride())
        return ensured(*home / "Caches");
    return ensured(xdg("XDG_CACHE_HOME", ".cache") / "tottermere");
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

std::vector<fs::path> Paths::keptFolders(const fs::path& home) {
    return {home / "Documents", home / "Preferences", home / "Caches",
            home / "Pictures" / "Tottermere"};
}

std::string Paths::refusalAsHome(const fs::path& home) {
    if (home.empty())
        return "needs a folder, not an empty name";
    if (std::string why = refusalAsOptionValue(home.native(), "folder"); !why.empty())
        return why;
    if (std::string why = refusalToWriteIn(home); !why.empty())
        return why;
    // A home that is there may hold folders of the game's that it cannot write in: every
    // save there would fail while the game played on as if it kept them.
    for (const fs::path& folder : keptFolders(home))
        if (std::string why = refusalToWriteIn(folder); !why.empty())
            return home.string() + ": " + why;
    return {};
}

std::string Paths::refusalToWriteIn(const fs::path& folder) {
    std::error_code error;
    auto status = fs::status(folder, error);
    if (fs::is_directory(status)) {
        // Files are made and renamed in it: it must be written in and searched.
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return folder.string() + ": no file can be written in it: " + std::strerror(errno);
        return {};
    }
    if (status.type() != fs::file_type::not_found)
        return folder.string() + ": " + (error ? error.message() : "not a folder");
    // Not found: nothing there, a link that leads nowhere, or a file on the way (ENOTDIR).
    // The folder is made in the nearest folder above it that is there, which must be one
    // this process may write in.
    if (fs::is_symlink(fs::symlink_status(folder, error)))
        return folder.string() + ": a link that leads nowhere";
    // Walked up as written, as the system walks it ("notes.txt/../h" is no name a folder can
    // be made at), so that a message names what the user wrote; a relative name ends in ".".
    fs::path above = folder;
    if (!above.has_filename() && above.has_relative_path())
        above = above.parent_path(); // "h/" names "h"
    while (true) {
        if (above.has_parent_path() && above.parent_path() != above)
            above = above.parent_path();
        else if (above.is_relative() && above != ".")
            above = ".";
        else
            break;
        auto kind = fs::status(above, error);
        if (fs::is_directory(kind)) {
            if (::faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
                return folder.string() + ": no folder can be made in " + above.string() + ": " +
                       std::strerror(errno);
            return {};
        }
        if (kind.type() != fs::file_type::not_found)
            return folder.string() + ": " + above.string() +
                   (error ? ": " + error.message() : std::string(" is not a folder"));
        if (fs::is_symlink(fs::symlink_status(above, error)))
            return folder.string() + ": " + above.string() + " is a link that leads nowhere";
    }
    return folder.string() + ": no folder above it is there";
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
