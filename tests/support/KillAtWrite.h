#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

/// Where a kill falls around one durable write, the rename of an atomic write's temporary
/// file over its target.
enum class KillPoint {
    /// The temporary file is written but never renamed: it stays beside the
    /// file, which keeps its old bytes.
    BeforeRename,
    /// The file is replaced; whatever was to follow never runs.
    AfterRename,
};

/// Kills a scenario at one of its durable writes, through the real save code: the kill sits
/// in the rename step of `platform::PropertyList`, which every save of the game goes
/// through. Each run forks; the child runs the scenario and kills itself (SIGKILL) at the
/// n-th write that `counts` accepts, counted from the moment the scenario calls `arm`; the
/// parent waits for it and then finds the files as the kill left them. Run n = 1, 2, …
/// until a run finishes to meet every kill point of the scenario.
class KillAtWrite {
public:
    enum class Run {
        /// Killed at the n-th write.
        Killed,
        /// The scenario ended before its n-th write.
        Finished,
        /// The child failed a check, or died otherwise.
        Failed,
    };
    using Scenario = std::function<void(const std::function<void()>& arm)>;

    /// The files whose writes count; every file when empty.
    std::function<bool(const std::filesystem::path&)> counts;

    Run run(int n, KillPoint point, const Scenario& scenario);
    /// The file whose write the last killed run was cut at.
    const std::string& killedAt() const { return lastTarget; }

    /// The most writes a sweep tries before it gives up on a scenario that never ends.
    static constexpr int kMaxWrites = 40;

private:
    std::string lastTarget;
};

class TestHost;

/// A scenario killed at every one of its durable writes in turn, before and after each
/// rename, each time in a fresh home: `setUp` fills the home, the child runs `scenario`,
/// and `check` inspects what the kill left, on a host restarted as a new process (it may
/// launch the game). Stops at the
/// first run that finishes without reaching its write. Returns how many kills it checked.
struct KillSweep {
    std::function<bool(const std::filesystem::path&)> counts;
    std::function<void(TestHost&)> setUp;
    std::function<void(TestHost&, const std::function<void()>& arm)> scenario;
    /// `where` names the kill ("before the rename of …/Tottermere.plist, write 2").
    std::function<void(TestHost&, const std::string& where)> check;

    int run() const;
};

/// Accepts the progress file and the pack files (not the social client's files beside them).
bool isProgressOrPackFile(const std::filesystem::path& file);
/// Accepts the progress file and the user-defaults file.
bool isProgressOrUserDefaults(const std::filesystem::path& file);
/// The temporary files of atomic writes left in the home's Documents and Preferences folders.
int temporaryFilesLeft();

} // namespace testsupport
