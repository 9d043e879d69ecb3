#include "platform/foundation/FolderChecks.h"

#include "platform/foundation/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// How often a check is tried again when a folder on its way is taken away under it: once is
// what another program's refused command line does; again and again, something is at work
// that the check should not hide.
constexpr int kMostTries = 16;

} // namespace

FolderChecks::FolderChecks(FolderChecks&& other) noexcept
    : trials(std::exchange(other.trials, {})), kept(other.kept) {
}

FolderChecks& FolderChecks::operator=(FolderChecks&& other) noexcept {
    if (this != &other) {
        if (!kept)
            takeBack();
        release();
        trials = std::exchange(other.trials, {});
        kept = other.kept;
    }
    return *this;
}

FolderChecks::~FolderChecks() {
    if (!kept)
        takeBack();
    release();
}

void FolderChecks::keep() {
    kept = true;
    release();
}

std::string FolderChecks::folder(const fs::path& folder) {
    // A folder taken away under the check (only ever an empty one another check made) is
    // new and empty: made again, it serves as well.
    Outcome outcome;
    for (int i = 0; i < kMostTries; ++i) {
        outcome = refusalOf(folder.empty() ? fs::path(".") : folder);
        if (!outcome.removed)
            break;
    }
    return outcome.why;
}

// Why no file can be written in `folder`, a folder that is there.
FolderChecks::Outcome FolderChecks::probed(const fs::path& folder) {
    // Held while it is tried, to tell afterwards whether it was removed meanwhile: a probe in
    // a folder being removed fails as the file system words it (ENOENT; EPERM on ext4), and
    // its name may still lead to it for a moment after. A folder such as /proc refuses new
    // files as not found, and is still there.
    int held = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0 && (errno == ENOENT || errno == ENOTDIR))
        return {folder.string() + ": it was removed while it was tried", true};
    int error = TemporaryFiles::errorOfProbe(folder);
    struct stat info {};
    bool removed = error != 0 && held >= 0 && ::fstat(held, &info) == 0 && info.st_nlink == 0;
    if (held >= 0)
        ::close(held);
    std::error_code gone;
    if (error != 0 && (removed || !fs::is_directory(folder, gone)))
        return {folder.string() + ": it was removed while it was tried", true};
    if (error != 0)
        return {folder.string() + ": no file can be written in it: " + std::strerror(error)};
    return {};
}

std::optional<FolderChecks::Identity> FolderChecks::identityOf(int in, const std::string& name) {
    const int empty = name.empty() ? AT_EMPTY_PATH : 0;
    struct statx info {};
    if (::statx(in, name.c_str(), AT_SYMLINK_NOFOLLOW | empty, STATX_TYPE | STATX_INO | STATX_BTIME,
                &info) != 0 ||
        !(info.stx_mask & STATX_TYPE) || !S_ISDIR(info.stx_mode))
        return std::nullopt;
    Identity identity;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.hasBirth = true;
        identity.birthSeconds = info.stx_btime.tv_sec;
        identity.birthNanoseconds = info.stx_btime.tv_nsec;
    }
    // The handle holds the inode's generation, which changes when the inode is used again;
    // the birth time alone does not tell (it is taken from a clock that ticks every few
    // milliseconds, and a folder made again at once gets the same).
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(in, name.c_str(), handle, &mount, empty) == 0) {
        identity.handle.assign(reinterpret_cast<const char*>(&handle->handle_type),
                               sizeof handle->handle_type);
        identity.handle.append(reinterpret_cast<const char*>(handle->f_handle),
                               handle->handle_bytes);
    }
    return identity;
}

FolderChecks::Outcome FolderChecks::refusalOf(const fs::path& folder) {
    std::error_code error;
    auto status = fs::status(folder, error);
    if (fs::is_directory(status))
        return probed(folder);
    if (status.type() != fs::file_type::not_found)
        return {folder.string() + ": " + (error ? error.message() : "not a folder")};
    // Not found: nothing there, a link that leads nowhere, or a file on the way (ENOTDIR).
    if (fs::is_symlink(fs::symlink_status(folder, error)))
        return {folder.string() + ": a link that leads nowhere"};
    // Walked up as written, as the system walks it ("notes.txt/../h" is no name a folder can
    // be made at), so that a message names what the user wrote; a relative name ends in ".".
    // `missing` holds the folders to make, the deepest first.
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
            return {folder.string() + ": " + above.string() +
                    (error ? ": " + error.message() : std::string(" is not a folder"))};
        if (fs::is_symlink(fs::symlink_status(above, error)))
            return {folder.string() + ": " + above.string() + " is a link that leads nowhere"};
        missing.push_back(above);
    }
    return {folder.string() + ": no folder above it is there"};
}

// Makes `missing` in the folder `above`, the outermost first, each in the one before it
// through an open folder, then probes `folder`. Each folder made is noted before anything
// else is tried in it, so that it is taken back whatever fails next.
FolderChecks::Outcome FolderChecks::madeAndProbed(const fs::path& folder,
                                                  const std::vector<fs::path>& missing,
                                                  const fs::path& above) {
    Trial trial;
    trial.start = ::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int in = trial.start;
    auto cannot = [&](std::size_t i, int why) -> Outcome {
        const fs::path& place = i + 1 < missing.size() ? missing[i + 1] : above;
        // It was there a moment ago, and no longer has a name; but a folder such as /proc
        // refuses new folders as not found, and still has one.
        struct stat info {};
        if (in >= 0 && ::fstat(in, &info) == 0 && info.st_nlink == 0)
            return {folder.string() + ": " + place.string() + " was removed while it was tried",
                    true};
        return {folder.string() + ": no folder can be made in " + place.string() + ": " +
                std::strerror(why)};
    };
    if (in < 0) {
        // It was a folder a moment ago: gone (or something else) now, it was taken away.
        int error = errno;
        Outcome outcome = cannot(missing.size() - 1, error);
        outcome.removed = error == ENOENT || error == ENOTDIR;
        return outcome;
    }
    Outcome outcome;
    bool refused = false;
    for (std::size_t i = missing.size(); i-- > 0;) {
        std::string name = missing[i].filename().string();
        bool ours = ::mkdirat(in, name.c_str(), 0777) == 0;
        int made = ours ? 0 : errno;
        Step step{name, ours, {}};
        if (!step.made && made != EEXIST) {
            outcome = cannot(i, made);
            refused = true;
            break;
        }
        if (step.made) {
            auto identity = identityOf(in, name);
            if (!identity) {
                // Made, and already gone, or something else stands there.
                int error = errno;
                outcome = error == ENOENT ? cannot(i, error)
                                          : Outcome{folder.string() + ": " + missing[i].string() +
                                                    " was replaced while it was tried"};
                refused = true;
                break;
            }
            step.identity = *identity;
        }
        trial.steps.push_back(step);
        // A folder this check made is never a link; one that was there (made meanwhile, or a
        // step such as "h/.." on the way) is taken as the system walks it, and anything else
        // there is said as the making found it ("File exists").
        int next = ::openat(in, name.c_str(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC | (step.made ? O_NOFOLLOW : 0));
        if (next < 0) {
            int error = errno;
            outcome = cannot(i, (step.made || error == ENOENT) ? error : made);
            // A folder that was there, and is gone: taken away under the check.
            outcome.removed = outcome.removed || (!step.made && error == ENOENT);
            refused = true;
            break;
        }
        if (in != trial.start)
            ::close(in);
        in = next;
        if (step.made && identityOf(in, "") != step.identity) {
            outcome = {folder.string() + ": " + missing[i].string() +
                       " was replaced while it was tried"};
            refused = true;
            break;
        }
    }
    if (in != trial.start)
        ::close(in);
    if (std::any_of(trial.steps.begin(), trial.steps.end(), [](const Step& s) { return s.made; }))
        trials.push_back(std::move(trial));
    else
        ::close(trial.start);
    return refused ? outcome : probed(folder);
}

// Removes the folders the checks made, the latest check first and in each the deepest first.
// Each is reached again from its check's starting folder, step by step, every step that was
// made checked to be the folder made: the way is opened anew for each, as a deep one would
// take more descriptors than a process may hold.
void FolderChecks::takeBack() {
    for (auto trial = trials.rbegin(); trial != trials.rend(); ++trial) {
        for (std::size_t k = trial->steps.size(); k-- > 0;) {
            const Step& made = trial->steps[k];
            if (!made.made)
                continue;
            int in = trial->start;
            for (std::size_t i = 0; i < k && in >= 0; ++i) {
                const Step& step = trial->steps[i];
                int next =
                    ::openat(in, step.name.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC | (step.made ? O_NOFOLLOW : 0));
                if (in != trial->start)
                    ::close(in);
                in = next;
                if (in >= 0 && step.made && identityOf(in, "") != step.identity) {
                    ::close(in);
                    in = -1;
                }
            }
            if (in < 0)
                continue; // the way down is gone or is no longer the one made
            if (identityOf(in, made.name) == made.identity)
                ::unlinkat(in, made.name.c_str(), AT_REMOVEDIR); // not when it holds anything
            if (in != trial->start)
                ::close(in);
        }
    }
}

void FolderChecks::release() {
    for (const Trial& trial : trials)
        if (trial.start >= 0)
            ::close(trial.start);
    trials.clear();
}

} // namespace platform
