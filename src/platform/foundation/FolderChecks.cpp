#include "platform/foundation/FolderChecks.h"

#include "platform/foundation/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Why no file can be written in `folder`, a folder that is there.
std::string probed(const fs::path& folder) {
    int error = TemporaryFiles::errorOfProbe(folder);
    // It was there a moment ago; but a folder such as /proc refuses new files as not found.
    std::error_code gone;
    if (error == ENOENT && !fs::is_directory(folder, gone))
        return folder.string() + ": it was removed while it was tried";
    if (error != 0)
        return folder.string() + ": no file can be written in it: " + std::strerror(error);
    return {};
}

bool sameFolder(const struct stat& info, dev_t device, ino_t inode) {
    return S_ISDIR(info.st_mode) && info.st_dev == device && info.st_ino == inode;
}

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
    return refusalOf(folder.empty() ? fs::path(".") : folder);
}

std::string FolderChecks::refusalOf(const fs::path& folder) {
    std::error_code error;
    auto status = fs::status(folder, error);
    if (fs::is_directory(status))
        return probed(folder);
    if (status.type() != fs::file_type::not_found)
        return folder.string() + ": " + (error ? error.message() : "not a folder");
    // Not found: nothing there, a link that leads nowhere, or a file on the way (ENOTDIR).
    if (fs::is_symlink(fs::symlink_status(folder, error)))
        return folder.string() + ": a link that leads nowhere";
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
            return folder.string() + ": " + above.string() +
                   (error ? ": " + error.message() : std::string(" is not a folder"));
        if (fs::is_symlink(fs::symlink_status(above, error)))
            return folder.string() + ": " + above.string() + " is a link that leads nowhere";
        missing.push_back(above);
    }
    return folder.string() + ": no folder above it is there";
}

// Makes `missing` in the folder `above`, the outermost first, each in the one before it
// through an open folder, then probes `folder`. Each folder made is noted before anything
// else is tried in it, so that it is taken back whatever fails next.
std::string FolderChecks::madeAndProbed(const fs::path& folder,
                                        const std::vector<fs::path>& missing,
                                        const fs::path& above) {
    Trial trial;
    trial.start = ::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int in = trial.start;
    auto cannot = [&](std::size_t i, int why) {
        const fs::path& place = i + 1 < missing.size() ? missing[i + 1] : above;
        // It was there a moment ago, and no longer has a name; but a folder such as /proc
        // refuses new folders as not found.
        struct stat info {};
        if (why == ENOENT && in >= 0 && ::fstat(in, &info) == 0 && info.st_nlink == 0)
            return folder.string() + ": " + place.string() + " was removed while it was tried";
        return folder.string() + ": no folder can be made in " + place.string() + ": " +
               std::strerror(why);
    };
    if (in < 0)
        return cannot(missing.size() - 1, errno);
    std::string why;
    for (std::size_t i = missing.size(); i-- > 0;) {
        std::string name = missing[i].filename().string();
        bool ours = ::mkdirat(in, name.c_str(), 0777) == 0;
        int made = ours ? 0 : errno;
        Step step{name, ours};
        if (!step.made && made != EEXIST) {
            why = cannot(i, made);
            break;
        }
        if (step.made) {
            struct stat info {};
            if (::fstatat(in, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                why = cannot(i, errno);
                break;
            }
            step.device = info.st_dev;
            step.inode = info.st_ino;
        }
        trial.steps.push_back(step);
        // A folder this check made is never a link; one that was there (made meanwhile, or a
        // step such as "h/.." on the way) is taken as the system walks it, and anything else
        // there is said as the making found it ("File exists").
        int next = ::openat(in, name.c_str(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC | (step.made ? O_NOFOLLOW : 0));
        if (next < 0) {
            why = cannot(i, (step.made || errno == ENOENT) ? errno : made);
            break;
        }
        if (in != trial.start)
            ::close(in);
        in = next;
        struct stat opened {};
        if (step.made &&
            (::fstat(in, &opened) != 0 || !sameFolder(opened, step.device, step.inode))) {
            why = folder.string() + ": " + missing[i].string() + " was replaced while it was tried";
            break;
        }
    }
    if (in != trial.start)
        ::close(in);
    if (std::any_of(trial.steps.begin(), trial.steps.end(), [](const Step& s) { return s.made; }))
        trials.push_back(std::move(trial));
    else
        ::close(trial.start);
    return why.empty() ? probed(folder) : why;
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
                struct stat info {};
                if (in >= 0 && step.made &&
                    (::fstat(in, &info) != 0 || !sameFolder(info, step.device, step.inode))) {
                    ::close(in);
                    in = -1;
                }
            }
            if (in < 0)
                continue; // the way down is gone or is no longer the one made
            struct stat now {};
            if (::fstatat(in, made.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFolder(now, made.device, made.inode))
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
