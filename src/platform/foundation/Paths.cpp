#include "platform/foundation/Paths.h"

#include "platform/foundation/FolderChecks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/TemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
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

// The account's home in the password database.
std::optional<fs::path> accountHomeInTheDatabase(uid_t uid) {
    // An entry is a few hundred bytes; the buffer grows to 1 MB at most.
    constexpr std::size_t kMostEntryBytes = 1024 * 1024;
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kMostEntryBytes)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return fs::path(found->pw_dir);
}

std::atomic<Paths::AccountHomeLookup> accountHomeLookup{nullptr};

// The user's home folder: $HOME, else the account's home in the password database, as the
// shell and other programs take it; nothing when neither names one (a process run under a
// user id without an entry, HOME unset). A folder every user may write in (/tmp) is no home:
// what the game kept there would go at the next restart, open to every other user.
std::optional<fs::path> userHome() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home);
    Paths::AccountHomeLookup lookup = accountHomeLookup.load();
    return lookup ? lookup(::getuid()) : accountHomeInTheDatabase(::getuid());
}

// Where no home folder is found, the folders that need one are named under this, the home the
// password database gives accounts that have none: nothing of the game's can be made there
// but by the superuser. The programs that keep their files there refuse first (see
// `Paths::userHomeProblem`).
constexpr const char* kNoHome = "/nonexistent";

// The folder an XDG variable names, else `fallbackUnderHome` in the user's home folder;
// nothing when that is needed and there is none.
std::optional<fs::path> xdg(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative paths.
    if (value && *value && fs::path(value).is_absolute())
        return fs::path(value);
    if (auto home = userHome())
        return *home / fallbackUnderHome;
    return std::nullopt;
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
    auto base = xdg("XDG_CONFIG_HOME", ".config");
    if (!base)
        return std::nullopt;
    auto reading = RegularFile::read(*base / "user-dirs.dirs", kMaxUserDirsBytes);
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
        if (value.rfind("$HOME/", 0) == 0) {
            auto home = userHome();
            return home ? std::optional(*home / value.substr(6)) : std::nullopt;
        }
        if (value == "$HOME")
            return std::nullopt; // the desktop's way of saying "no such folder"
        if (fs::path(value).is_absolute())
            return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

// The user's pictures folder, in which the game's picture folder is.
std::optional<fs::path> userPictures() {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures && *pictures && fs::path(pictures).is_absolute())
        return fs::path(pictures);
    if (auto configured = picturesOfUserDirs())
        return *configured;
    if (auto home = userHome())
        return *home / "Pictures";
    return std::nullopt;
}

// The one place the names of the folders the game keeps its files in are given. Every run
// writes in the first three; only the shop's save to the album writes in the picture folder,
// and a save that fails there says so as any failed save does.
enum class KeptFolder { Documents, Preferences, Caches, Pictures };
constexpr KeptFolder kKeptFolders[] = {KeptFolder::Documents, KeptFolder::Preferences,
                                       KeptFolder::Caches, KeptFolder::Pictures};
constexpr KeptFolder kFoldersEveryRunWrites[] = {KeptFolder::Documents, KeptFolder::Preferences,
                                                 KeptFolder::Caches};

// Nothing when the folder needs the user's home folder and none is found.
std::optional<fs::path> keptFolder(KeptFolder which, const std::optional<fs::path>& home) {
    if (home) {
        switch (which) {
        case KeptFolder::Documents:
            return *home / "Documents";
        case KeptFolder::Preferences:
            return *home / "Preferences";
        case KeptFolder::Caches:
            return *home / "Caches";
        case KeptFolder::Pictures:
            break;
        }
        return *home / "Pictures" / "Tottermere";
    }
    std::optional<fs::path> base;
    switch (which) {
    case KeptFolder::Documents:
    case KeptFolder::Preferences:
        base = xdg("XDG_DATA_HOME", ".local/share");
        break;
    case KeptFolder::Caches:
        base = xdg("XDG_CACHE_HOME", ".cache");
        break;
    case KeptFolder::Pictures:
        base = userPictures();
        break;
    }
    if (!base)
        return std::nullopt;
    switch (which) {
    case KeptFolder::Documents:
        return *base / "tottermere" / "Documents";
    case KeptFolder::Preferences:
        return *base / "tottermere" / "Preferences";
    case KeptFolder::Caches:
        return *base / "tottermere";
    case KeptFolder::Pictures:
        break;
    }
    return *base / "Tottermere";
}

fs::path keptFolderOfTheHome(KeptFolder which) {
    std::optional<fs::path> home;
    {
        std::lock_guard lock(pathsMutex());
        home = homeOverride();
    }
    if (auto folder = keptFolder(which, home))
        return *folder;
    fs::path instead = *keptFolder(which, fs::path(kNoHome));
    Log::once("no place " + instead.string(),
              "No place for " + instead.string() + ": " + Paths::userHomeProblem());
    return instead;
}

// A check that is a command line's only one: the folders it makes stay when it takes them,
// and go again when it refuses.
template <class Check> std::string checkedAlone(Check check) {
    FolderChecks checks;
    std::string why = check(checks);
    if (why.empty())
        checks.keep();
    return why;
}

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
        if (auto folder = keptFolder(which, home))
            folders.push_back(*folder);
    return folders;
}

std::optional<fs::path> Paths::defaultCaches() {
    return keptFolder(KeptFolder::Caches, std::nullopt);
}

std::string Paths::userHomeProblem() {
    if (userHome())
        return {};
    const char* home = std::getenv("HOME");
    return std::string("no home folder: HOME is ") + (home ? "empty" : "not set") +
           ", and the password database names none for user " + std::to_string(::getuid());
}

std::string Paths::refusalAsHome(const fs::path& home) {
    return checkedAlone([&](FolderChecks& checks) { return refusalAsHome(home, checks); });
}

std::string Paths::refusalAsHome(const fs::path& home, FolderChecks& checks) {
    if (home.empty())
        return "needs a folder, not an empty name";
    if (std::string why = refusalAsOptionValue(home.native(), "folder"); !why.empty())
        return why;
    if (std::string why = checks.folder(home); !why.empty())
        return why;
    // A home that is there may hold folders of the game's that it cannot write in: every
    // save there would fail while the game played on as if it kept them.
    for (KeptFolder which : kFoldersEveryRunWrites)
        if (std::string why = checks.folder(*keptFolder(which, home)); !why.empty())
            return home.string() + ": " + why;
    return {};
}

std::string Paths::refusalOfDefaultHome() {
    return checkedAlone([](FolderChecks& checks) { return refusalOfDefaultHome(checks); });
}

std::string Paths::refusalOfDefaultHome(FolderChecks& checks) {
    for (KeptFolder which : kFoldersEveryRunWrites) {
        auto folder = keptFolder(which, std::nullopt);
        if (!folder)
            return userHomeProblem();
        if (std::string why = checks.folder(*folder); !why.empty())
            return why;
    }
    return {};
}

std::string Paths::refusalToWriteIn(const fs::path& folder) {
    return checkedAlone([&](FolderChecks& checks) { return checks.folder(folder); });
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

void Paths::setAccountHomeLookupForTesting(AccountHomeLookup lookup) {
    accountHomeLookup = lookup;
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
