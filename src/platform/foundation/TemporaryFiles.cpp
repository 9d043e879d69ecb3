#include "platform/foundation/TemporaryFiles.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// This process's writes in flight. The lock is held from making a file to listing it, and
// from checking a file to removing it, so a cleaner never takes a file that was just made.
// Never freed: the user defaults' last write may run while the process exits, after statics
// made later than the store have gone.
std::mutex& inFlightMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::set<std::string>& inFlight() {
    static auto* paths = new std::set<std::string>;
    return *paths;
}

constexpr std::size_t kSuffixLength = 6; // mkstemp's XXXXXX

bool suffixCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A lock on a folder itself (flock on the open folder): shared while a temporary file is made
// and locked in it, exclusive while a sweep checks and removes its files, so that a sweep of
// another process never meets a file between its making and its lock, when it would look
// stale. A folder that cannot be opened or locked is used without it, as before.
class FolderLock {
public:
    FolderLock(const fs::path& folder, int how)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd >= 0 && ::flock(fd, how) != 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            fd = -1;
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd >= 0)
            ::close(fd);
    }

private:
    int fd;
};

// Removes `path` unless another process holds its lock. Called with the in-flight lock held.
bool removeUnlocked(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool free = regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool removed = free && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

std::optional<TemporaryFiles::Created> TemporaryFiles::create(const fs::path& target) {
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern =
        (folder / ("." + target.filename().string() + "." + std::string(kMark) + "XXXXXX"))
            .string();
    FolderLock making(folder, LOCK_SH);
    std::lock_guard lock(inFlightMutex());
    // Closed on exec: a program started meanwhile (the browser) must not hold the lock.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Only a process that died lets go of this lock without `finished`.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    inFlight().insert(pattern);
    return Created{fd, pattern};
}

void TemporaryFiles::finished(const std::string& path) {
    std::lock_guard lock(inFlightMutex());
    inFlight().erase(path);
}

bool TemporaryFiles::isTemporaryOf(std::string_view fileName, std::string_view target) {
    if (target.empty() || fileName.size() != target.size() + 2 + kMark.size() + kSuffixLength)
        return false;
    if (fileName.front() != '.' || fileName.substr(1, target.size()) != target ||
        fileName[1 + target.size()] != '.' ||
        fileName.substr(2 + target.size(), kMark.size()) != kMark)
        return false;
    std::string_view suffix = fileName.substr(2 + target.size() + kMark.size());
    return std::all_of(suffix.begin(), suffix.end(), suffixCharacter);
}

int TemporaryFiles::removeStale(const fs::path& folder, const std::vector<std::string>& targets) {
    return removeStaleWhere(folder, [&](std::string_view name) {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const std::string& target) { return isTemporaryOf(name, target); });
    });
}

int TemporaryFiles::removeStaleOfAnyTarget(const fs::path& folder) {
    return removeStaleWhere(folder, [](std::string_view name) {
        // ".<target>.<mark>XXXXXX" with a target of at least one character.
        constexpr std::size_t kAround = 2 + kMark.size() + kSuffixLength;
        return name.size() > kAround && isTemporaryOf(name, name.substr(1, name.size() - kAround));
    });
}

int TemporaryFiles::removeStaleOf(const fs::path& target) {
    if (target.filename().empty())
        return 0;
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    return removeStale(folder, {target.filename().string()});
}

int TemporaryFiles::errorOfProbe(const fs::path& folder) {
    removeStale(folder, {std::string(kProbe)});
    auto probe = create(folder / kProbe);
    if (!probe)
        return errno;
    // A byte is written too: a full disk lets a file be made, but not grow.
    int error = 0;
    if (ssize_t n = ::write(probe->fd, "p", 1); n != 1)
        error = n < 0 ? errno : EIO;
    // Removed while still open, and so still locked: closed first, it would stand unlocked
    // for a moment, where another process's sweep would take it for a stale one.
    if (::unlink(probe->path.c_str()) != 0 && error == 0)
        error = errno;
    if (::close(probe->fd) != 0 && error == 0)
        error = errno;
    finished(probe->path);
    return error;
}

int TemporaryFiles::removeStaleWhere(const fs::path& folder,
                                     const std::function<bool(std::string_view)>& ours) {
    std::error_code error;
    auto it = fs::directory_iterator(folder, error);
    if (error)
        return 0; // no folder yet: nothing was written there
    int removed = 0;
    int seen = 0;
    FolderLock sweeping(folder, LOCK_EX);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error || ++seen > kMaxEntries)
            break;
        std::string name = it->path().filename().string();
        if (!ours(name) || !it->is_regular_file(error) || it->is_symlink(error))
            continue;
        std::lock_guard lock(inFlightMutex());
        if (inFlight().count(it->path().string()))
            continue;
        if (removeUnlocked(it->path())) {
            ++removed;
            Log::write("Removed " + it->path().string() +
                       ", the temporary file of a write that never finished");
        }
    }
    return removed;
}

} // namespace platform
