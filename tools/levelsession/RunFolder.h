#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A folder a tool makes new for one run (a level tool's temporary home, the movie maker's
/// working folder), named "<stem>XXXXXX", which the run removes at its end. A run killed
/// before that (SIGKILL, a crash) leaves it behind with whatever it held, so the run marks
/// its folder as a tool's: a lock file inside, whose lock (flock) the run holds while it runs.
/// The system lets go of the lock however the run ended, and a later run removes the folders
/// whose lock it can take.
class RunFolder {
public:
    /// Makes "<stem>XXXXXX" (the stem's last part is the start of the name, as in
    /// "/tmp/tottermere-tool-") with its lock file inside, locked; null with `error` set to the
    /// system's reason when it cannot be made.
    static std::unique_ptr<RunFolder> make(const std::filesystem::path& stem, std::string& error);
    /// Removes the folder with everything in it, its lock file last (a removal cut short
    /// leaves a folder a later run still knows as a run's), then lets go of the lock.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

    /// Removes the folders named "<stem>XXXXXX" in the stem's folder that a run left behind:
    /// each a folder itself (never one reached through a link), this user's, with the lock
    /// file of a run, whose lock is free. A running tool's folder, a folder named alike without
    /// the lock file and a file named alike stay. Looks at no more than `kMaxEntries` entries.
    /// Each folder's lock file goes last. Answers the folders it removed.
    static std::vector<std::filesystem::path> removeLeftBehind(const std::filesystem::path& stem);
    /// Logs one line naming `removed` ("removed 2 folders left by runs that were killed: a,
    /// b"); nothing when none was.
    static void sayRemoved(const std::vector<std::filesystem::path>& removed);

    /// The lock file's name inside the folder.
    static constexpr std::string_view kLockName = ".tottermere-run-lock";
    static constexpr int kMaxEntries = 10000;

private:
    RunFolder() = default;

    std::filesystem::path folder;
    int lock = -1;
};
