#include "platform/foundation/TemporaryFiles.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// Files are locked (flock) for as long as their write is in flight, and a sweep takes only
// files nobody holds. No lock is ever waited for: a lock is only tried, and the folders
// themselves are never locked, as anyone who can open a folder could hold its lock for ever
// (another user on a shared TMPDIR).
//
// A file is made without a name (O_TMPFILE), locked, and only then linked under its name, so
// a sweep of another process never meets it unlocked. File systems without unnamed files make
// it under its name without any permissions, lock it, and only then give it its own (0600): a
// sweep leaves a file without permissions alone until it is older than a making ever takes,
// so it never takes one between its making and its lock.

// Set in errno when the folder's file system cannot make a file without a name.
constexpr int kNoUnnamedFiles = EOPNOTSUPP;

// How many names are tried when each is taken already, or its file is locked by another
// process or taken by a sweep.
constexpr int kMostTries = 100;

char randomCharacter() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 engine{std::random_device{}()};
    return kLetters[std::uniform_int_distribution<std::size_t>(0, sizeof kLetters - 2)(engine)];
}

// The name of a temporary file: `prefix` and six letters or digits. Called with the
// in-flight lock held, which also guards the engine.
std::string freshName(const std::string& prefix) {
    std::string name = prefix;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        name += randomCharacter();
    return name;
}

// A file made without a name, locked, then linked as `prefix` and six characters. Nothing,
// with errno `kNoUnnamedFiles`, where the file system (or the system) cannot do that; with
// errno set by the making otherwise.
std::optional<TemporaryFiles::Created> bornLocked(const fs::path& folder,
                                                  const std::string& prefix) {
    // Closed on exec: a program started meanwhile (the browser) must not hold the lock.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EISDIR from a kernel that knows no O_TMPFILE; EOPNOTSUPP from a file system that
        // cannot; EINVAL from some that say it so.
        if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)
            errno = kNoUnnamedFiles;
        return std::nullopt;
    }
    // Nobody else can have opened a file without a name.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int i = 0; i < kMostTries; ++i) {
        std::string path = freshName(prefix);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return TemporaryFiles::Created{fd, path};
        if (errno != EEXIST)
            break;
    }
    int error = errno;
    ::close(fd);
    // Without /proc the file cannot be named; made under its name it can.
    errno = (error == ENOENT || error == EXDEV || error == EPERM) ? kNoUnnamedFiles : error;
    return std::nullopt;
}

// Whether `fd` is the file `path` names.
bool stillNamed(int fd, const std::string& path) {
    struct stat made {};
    struct stat named {};
    return ::fstat(fd, &made) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           made.st_dev == named.st_dev && made.st_ino == named.st_ino;
}

// Whether a lock that failed with `error` cannot be had on this file system at all (a network
// one whose lock service is gone, a FUSE one without locks), rather than held by another.
bool noLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// A file made under its name, without permissions until it is locked. A name whose file
// another process locked first (no sweep locks a file being made) is given up, its file
// removed at once, and another is tried. Where no lock can be had at all, the write goes on
// without one: a sweep there cannot lock a file either, so it takes none.
std::optional<TemporaryFiles::Created> lockedAfterMaking(const std::string& prefix) {
    for (int i = 0; i < kMostTries; ++i) {
        std::string path = freshName(prefix);
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !noLocksHere(errno)) {
            int error = errno;
            // Removed only while its name still leads to it: a sweep may have taken it.
            if (stillNamed(fd, path))
                ::unlink(path.c_str());
            ::close(fd);
            if (error == EWOULDBLOCK)
                continue;
            errno = error;
            return std::nullopt;
        }
        // The writer gives the file the mode it is to have; on a file system that keeps no
        // modes (vfat) this fails, and the file never showed as being made.
        (void)::fchmod(fd, 0600);
        // Taken meanwhile by a sweep (one that found it older than a making takes, or one
        // where no modes are kept): another is made.
        if (stillNamed(fd, path))
            return TemporaryFiles::Created{fd, path};
        ::close(fd);
    }
    errno = EAGAIN;
    return std::nullopt;
}

// How long a file may stand without permissions before a sweep takes it for one whose making
// a kill cut short: far longer than a making ever takes, on any machine.
constexpr int kMakingSeconds = 60;

// Whether `info` is that of a file being made (or one whose making was cut short): it has no
// permissions yet. Its maker does not write to it before it has them, so its modification
// time is the time of its making, by the clock of the file system's machine: a server whose
// clock is behind this machine's by more than the age makes a young one look old.
bool beingMade(const struct stat& info) {
    return (info.st_mode & 07777) == 0;
}

bool madeLongAgo(const struct stat& info) {
    struct timespec now {};
    return ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
           info.st_mtim.tv_sec < now.tv_sec - kMakingSeconds;
}

// Removes `path` when it is a regular file of this process's user that no write may still be
// at: nobody holds its lock, and it is not being made (unless its making was cut short long
// ago). Called with the in-flight lock held.
bool removeUnlocked(const fs::path& path) {
    struct stat info {};
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A file without permissions is closed to its owner unless it is the superuser: one
        // whose making was cut short long ago goes without a look at its lock.
        bool cut = errno == EACCES && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                   info.st_uid == ::geteuid() && beingMade(info) && madeLongAgo(info);
        return cut && ::unlink(path.c_str()) == 0;
    }
    bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    bool free =
        ours && (!beingMade(info) || madeLongAgo(info)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool removed = free && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

std::optional<TemporaryFiles::Created> TemporaryFiles::create(const fs::path& target) {
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string prefix =
        (folder / ("." + target.filename().string() + "." + std::string(kMark))).string();
    std::lock_guard lock(inFlightMutex());
    if (auto made = bornLocked(folder, prefix)) {
        inFlight().insert(made->path);
        return made;
    }
    if (errno != kNoUnnamedFiles)
        return std::nullopt;
    if (auto made = lockedAfterMaking(prefix)) {
        inFlight().insert(made->path);
        return made;
    }
    return std::nullopt;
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
