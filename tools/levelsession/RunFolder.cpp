#include "RunFolder.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "<start>XXXXXX", the six characters as mkdtemp picks them.
bool isRunFolderName(std::string_view name, std::string_view start) {
    constexpr std::size_t kSuffix = 6;
    if (name.size() != start.size() + kSuffix || name.substr(0, start.size()) != start)
        return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
}

// Removes a run's folder with everything in it, its lock file last: a removal cut short (a run
// killed meanwhile) leaves a folder still marked as a run's, which a later run removes.
void removeRunFolder(const fs::path& folder, std::error_code& error) {
    const std::string lockName(RunFolder::kLockName);
    std::vector<fs::path> entries;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        if (it->path().filename() != lockName)
            entries.push_back(it->path());
    for (const auto& entry : entries)
        if (!error)
            fs::remove_all(entry, error);
    if (!error)
        fs::remove(folder / lockName, error);
    if (!error)
        fs::remove(folder, error);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `path` when it is a run's folder whose run is gone. Its lock is held from the check
// to the removal, so two later runs never both take it, and the folder and its lock file are
// checked again once locked: another run may have removed them meanwhile.
bool removeIfLeftBehind(const fs::path& path) {
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false; // a file, a link or gone
    struct stat folderInfo {};
    struct stat lockInfo {};
    bool mine = ::fstat(folder, &folderInfo) == 0 && folderInfo.st_uid == ::geteuid();
    std::string lockName(RunFolder::kLockName);
    int lock =
        mine ? ::openat(folder, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
             : -1;
    bool marked = lock >= 0 && ::fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
                  lockInfo.st_uid == ::geteuid();
    bool free = marked && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    struct stat folderNow {};
    struct stat lockNow {};
    bool same = free && ::lstat(path.c_str(), &folderNow) == 0 && sameFile(folderNow, folderInfo) &&
                ::fstatat(folder, lockName.c_str(), &lockNow, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(lockNow, lockInfo);
    bool removed = false;
    if (same) {
        std::error_code error;
        removeRunFolder(path, error);
        removed = !error;
        if (error)
            platform::Log::write("Cannot remove " + path.string() +
                                 ", left by a run that was killed: " + error.message());
    }
    if (lock >= 0)
        ::close(lock);
    ::close(folder);
    return removed;
}

} // namespace

std::unique_ptr<RunFolder> RunFolder::make(const fs::path& stem, std::string& error) {
    std::string pattern = stem.string() + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RunFolder> run(new RunFolder());
    run->folder = pattern;
    // Locked under another name first, then given its own: a later run never finds the mark
    // of a living run unlocked.
    fs::path taking = run->folder / (std::string(kLockName) + ".new");
    run->lock = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (run->lock < 0 || ::flock(run->lock, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(taking.c_str(), (run->folder / kLockName).c_str()) != 0) {
        error = std::strerror(errno);
        return nullptr; // its folder goes with it
    }
    return run;
}

RunFolder::~RunFolder() {
    std::error_code error;
    removeRunFolder(folder, error);
    if (error)
        platform::Log::write("Cannot remove " + folder.string() + ": " + error.message());
    if (lock >= 0)
        ::close(lock);
}

std::vector<fs::path> RunFolder::removeLeftBehind(const fs::path& stem) {
    std::vector<fs::path> removed;
    const std::string start = stem.filename().string();
    if (start.empty())
        return removed;
    const fs::path parent = stem.has_parent_path() ? stem.parent_path() : fs::path(".");
    std::error_code error;
    auto it = fs::directory_iterator(parent, error);
    int seen = 0;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (++seen > kMaxEntries)
            break;
        if (isRunFolderName(it->path().filename().string(), start) &&
            removeIfLeftBehind(it->path()))
            removed.push_back(it->path());
    }
    return removed;
}

void RunFolder::sayRemoved(const std::vector<fs::path>& removed) {
    if (removed.empty())
        return;
    std::string line = "Removed " + std::to_string(removed.size()) +
                       (removed.size() == 1 ? " folder left by a run that was killed: "
                                            : " folders left by runs that were killed: ");
    for (std::size_t i = 0; i < removed.size(); ++i)
        line += (i > 0 ? ", " : "") + removed[i].string();
    platform::Log::write(line);
}
