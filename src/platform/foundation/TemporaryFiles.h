#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The temporary files of atomic writes: the bytes for "<folder>/<name>" go to
/// "<folder>/.<name>.tottermere-partial-XXXXXX" (six letters or digits), which is renamed over
/// the target and then flushed to the disk. A process killed before the rename leaves its
/// temporary file behind, so the launch removes the stale ones of the files it writes.
///
/// The mark in the name is the program's own, so that no file of the user's (a backup named
/// ".notes.txt.backup") is ever taken for one. Files of the earlier form ".<name>.XXXXXX",
/// which older versions left, cannot be told from such a file and are left alone.
///
/// A temporary file is in flight from `create` to `finished`: this process keeps a list of
/// its own, and the file is locked (flock) while it is open, so another process's write is
/// left alone too while it writes (the writer keeps the file open until its rename is done).
/// It is locked before it has its name, so a sweep never meets it unlocked. Where the file
/// system makes no file without a name (NFS, vfat, an older FUSE), it is made under its name
/// without any permissions and given them once it is locked; a sweep leaves a file without
/// permissions alone until it is a minute old. On a file system that keeps no modes (vfat) a
/// sweep of another process may still take a file in the moment between its making and its
/// lock; the write then makes another. The locks go with the process that held them, however
/// it died. No lock is ever waited for, and no folder is locked: anyone who can open a folder
/// could hold a lock on it for ever.
///
/// Where no lock can be had at all (a network file system whose lock service is gone), files
/// are written without one, and a sweep, which cannot lock a file there either, takes none:
/// what a kill left there stays.
class TemporaryFiles {
public:
    struct Created {
        int fd = -1;
        std::string path;
    };

    /// Makes and opens the temporary file of `target`, locked and in flight. Nothing (with
    /// errno set) when it cannot be made.
    static std::optional<Created> create(const std::filesystem::path& target);
    /// The write of `path` is over (renamed, or removed after a failure).
    static void finished(const std::string& path);

    /// The mark every temporary name carries between ".<name>." and the six characters.
    static constexpr std::string_view kMark = "tottermere-partial-";

    /// Whether `fileName` is the name of a temporary file of `target` (a file name).
    static bool isTemporaryOf(std::string_view fileName, std::string_view target);

    /// Removes from `folder` (not below it) every regular file of this process's user (its
    /// effective user) that is a temporary file of one of `targets` and is not in flight, in
    /// this process or another; another user's file in a shared folder stays, even for the
    /// superuser. Logs each one and returns how many went. Looks at no more than
    /// `kMaxEntries` entries of the folder.
    static int removeStale(const std::filesystem::path& folder,
                           const std::vector<std::string>& targets);
    /// The same for a folder every file of which is ours, whatever its name (one file per
    /// item, named by the item): a temporary file of any target.
    static int removeStaleOfAnyTarget(const std::filesystem::path& folder);
    /// The stale temporary files of one file (a picture a tool or the game is asked to
    /// write), in its folder.
    static int removeStaleOf(const std::filesystem::path& target);
    static constexpr int kMaxEntries = 10000;

    /// Whether a file can be made, written and removed in `folder` (a folder that is there),
    /// found by doing it with a temporary file of `kProbe`: the permissions alone cannot
    /// tell, since they let the superuser write nearly anywhere, /proc included. 0 when
    /// it could; otherwise the system's error number (EACCES, ENOSPC; ENOENT when the folder
    /// is gone), which `std::strerror` words. The probes of earlier checks that a kill cut
    /// short go first.
    static int errorOfProbe(const std::filesystem::path& folder);
    /// The file a probe is a temporary file of; nothing is ever written under this name.
    static constexpr std::string_view kProbe = "write-probe";

private:
    static int removeStaleWhere(const std::filesystem::path& folder,
                                const std::function<bool(std::string_view)>& ours);
};

} // namespace platform
