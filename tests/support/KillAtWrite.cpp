/*
 * Forks a scenario and kills the child at a chosen rename, so that the parent can look at the
 * files left behind. The child installs killingRename, which passes renames through until the
 * chosen one, sends that one's target through a pipe and ends the process. KillAtWrite::run reads
 * the pipe and turns the wait status into an outcome. KillSweep::run repeats this with a rising
 * write number for both kill points.
 */
#include "support/KillAtWrite.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The child's state: it lives only in the forked process.
struct Killer {
    // Stays false until the scenario calls arm, so writes made while it prepares are not counted.
    bool armed = false;
    int count = 0;
    int target = 0;
    KillPoint point = KillPoint::AfterRename;
    std::function<bool(const fs::path&)> counts;
    int reportFd = -1;
};

// killingRename receives only the two paths, so it has to find its state here.
Killer& killer() {
    static Killer state;
    return state;
}

int killingRename(const char* from, const char* to) {
    Killer& k = killer();
    bool counted = k.armed && (!k.counts || k.counts(to));
    // With target 2, the first counted rename makes count 1 and goes through; the second makes it
    // 2 and goes on to the kill. Renames that are not counted leave count alone.
    if (!counted || ++k.count < k.target)
        return ::rename(from, to);
    // Sent before the kill, since nothing runs after it; the pipe keeps the bytes for the parent.
    std::string report = std::string(to) + "\n";
    if (::write(k.reportFd, report.data(), report.size()) < 0) {
        // The parent then names no file; the kill still comes.
    }
    if (k.point == KillPoint::AfterRename && ::rename(from, to) != 0)
        std::_Exit(5);
    ::kill(::getpid(), SIGKILL);
    std::_Exit(6); // never reached
}

} // namespace

KillAtWrite::Run KillAtWrite::run(int n, KillPoint point, const Scenario& scenario) {
    lastTarget.clear();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return Run::Failed;
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        Killer& k = killer();
        k.target = n;
        k.point = point;
        k.counts = counts;
        k.reportFd = report[1];
        platform::PropertyList::setRenameFunctionForTesting(&killingRename);
        // A failure the parent had before the fork is not the child's.
        bool failedBefore = ::testing::Test::HasFailure();
        scenario([] { killer().armed = true; });
        std::_Exit(!failedBefore && ::testing::Test::HasFailure() ? 4 : 0);
    }
    ::close(report[1]);
    char buffer[4096];
    ssize_t got;
    // Ends when no write end is left open: this process has closed its own, and the child's goes
    // with the child.
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
        lastTarget.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    if (!lastTarget.empty() && lastTarget.back() == '\n')
        lastTarget.pop_back();
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return Run::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Run::Killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Run::Finished;
    return Run::Failed;
}

int KillSweep::run() const {
    int kills = 0;
    for (KillPoint point : {KillPoint::BeforeRename, KillPoint::AfterRename}) {
        bool finished = false;
        // For a scenario with two counted writes, runs 1 and 2 are killed and run 3 finishes, at
        // each kill point: 4 kills in all. The finishing run needs a number too, so 39 counted
        // writes are the most that fit in kMaxWrites.
        for (int n = 1; n <= KillAtWrite::kMaxWrites && !finished; ++n) {
            TestHost host;
            if (setUp)
                setUp(host);
            KillAtWrite killer;
            killer.counts = counts;
            auto outcome = killer.run(
                n, point, [&](const std::function<void()>& arm) { scenario(host, arm); });
            if (outcome == KillAtWrite::Run::Finished) {
                finished = true;
                break;
            }
            EXPECT_EQ(outcome, KillAtWrite::Run::Killed) << "write " << n;
            if (outcome != KillAtWrite::Run::Killed)
                return kills;
            std::string where = std::string(point == KillPoint::BeforeRename ? "before" : "after") +
                                " the rename of " + killer.killedAt() + ", write " +
                                std::to_string(n);
            SCOPED_TRACE(where);
            // What this process kept from before the fork is stale: the next launch is a
            // new process's.
            host.restart();
            check(host, where);
            ++kills;
            // A fatal assertion in check leaves only check itself, so the sweep has to stop here.
            if (::testing::Test::HasFatalFailure())
                return kills;
        }
        EXPECT_TRUE(finished) << "the scenario never ended within " << KillAtWrite::kMaxWrites
                              << " writes";
    }
    return kills;
}

bool isProgressOrPackFile(const fs::path& file) {
    if (file.parent_path() != platform::Paths::documents())
        return false;
    std::string name = file.filename().string();
    // The length leaves room for one character before ".plist": "JarRoom3.plist" has 14 and is
    // accepted, "JarRoom12.plist" has 15 and is not.
    return name == "Tottermere.plist" || (name.rfind("JarRoom", 0) == 0 && name.size() == 14);
}

bool isProgressOrUserDefaults(const fs::path& file) {
    return file == platform::Paths::documents() / "Tottermere.plist" ||
           file == platform::Paths::preferences() / "tottermere.plist";
}

int temporaryFilesLeft() {
    int left = 0;
    for (const fs::path& folder : {platform::Paths::documents(), platform::Paths::preferences()}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string name = entry.path().filename().string();
            // ".<name>.tottermere-partial-XXXXXX"
            const std::string mark = ".tottermere-partial-";
            // The mark has 20 characters, so a name needs at least 28: in
            // ".a.tottermere-partial-Ab12Cd" it is looked for at 28 - 6 - 20 = 2.
            left += name.size() > 1 + mark.size() + 6 && name[0] == '.' &&
                    name.compare(name.size() - 6 - mark.size(), mark.size(), mark) == 0;
        }
    }
    return left;
}

} // namespace testsupport
