#include "RunFolder.h"

#include "support/ChildProgram.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder named and marked as a run's, whose lock nobody holds.
void markedFolder(const fs::path& at) {
    fs::create_directory(at);
    std::ofstream(at / std::string(RunFolder::kLockName)) << "";
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A run's folder holds the run's lock for as long as the run lasts and goes with the run.
TEST(RunFolder, IsMadeLockedAndGoesWithItsRun) {
    testsupport::TestHost host;
    std::string error;
    auto run = RunFolder::make(host.home() / "tottermere-tool-", error);
    ASSERT_TRUE(run) << error;
    fs::path folder = run->path();
    EXPECT_EQ(folder.parent_path(), host.home());
    EXPECT_EQ(folder.filename().string().size(), std::string("tottermere-tool-XXXXXX").size());
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{std::string(RunFolder::kLockName)});
    EXPECT_TRUE(RunFolder::removeLeftBehind(host.home() / "tottermere-tool-").empty())
        << "the folder of a run that still runs was taken";
    std::ofstream(folder / "Preferences.plist") << "the run's own";
    run.reset();
    EXPECT_FALSE(fs::exists(folder));

    auto none = RunFolder::make(host.home() / "none" / "tottermere-tool-", error);
    EXPECT_FALSE(none);
    EXPECT_EQ(error, "No such file or directory");
}

// Only a run's folder whose run is gone is removed: never a running run's, nothing of the
// user's named alike, nothing reached through a link, nothing of another user's.
TEST(RunFolder, RemovesOnlyTheFoldersOfRunsThatAreGone) {
    testsupport::TestHost host;
    const fs::path stem = host.home() / "tmp" / "tottermere-tool-";
    const fs::path elsewhere = host.home() / "elsewhere";
    fs::create_directories(stem.parent_path());
    fs::create_directories(elsewhere);
    std::vector<std::unique_ptr<RunFolder>> running;
    struct Case {
        const char* name;
        // Makes the entry; answers its path.
        std::function<fs::path()> make;
        bool removed;
    };
    const Case cases[] = {
        {"a folder marked as a run's whose lock nobody holds (a killed run's)",
         [&] {
             fs::path at = stem.string() + "Ab12Cd";
             markedFolder(at);
             std::ofstream(at / "Progress.plist") << "a killed run's";
             return at;
         },
         true},
        {"the folder of a run that runs",
         [&] {
             std::string error;
             running.push_back(RunFolder::make(stem, error));
             return running.back() ? running.back()->path() : fs::path();
         },
         false},
        {"a folder of the user's named alike",
         [&] {
             fs::path at = stem.string() + "Mine01";
             fs::create_directory(at);
             std::ofstream(at / "notes.txt") << "the user's own";
             return at;
         },
         false},
        {"a file of the user's named alike",
         [&] {
             fs::path at = stem.string() + "Note01";
             std::ofstream(at) << "the user's own";
             return at;
         },
         false},
        {"a link named alike to a folder marked as a run's",
         [&] {
             markedFolder(elsewhere / "tottermere-tool-Away01");
             fs::path at = stem.string() + "Link01";
             fs::create_directory_symlink(elsewhere / "tottermere-tool-Away01", at);
             return at;
         },
         false},
        {"a folder marked as a run's under a longer name",
         [&] {
             fs::path at = stem.string() + "Ab12Cd7";
             markedFolder(at);
             return at;
         },
         false},
        {"a folder whose lock file is a link",
         [&] {
             fs::path at = stem.string() + "Lnk002";
             fs::create_directory(at);
             std::ofstream(elsewhere / "lock") << "";
             fs::create_symlink(elsewhere / "lock", at / std::string(RunFolder::kLockName));
             return at;
         },
         false},
    };
    std::vector<fs::path> made;
    for (const auto& c : cases) {
        made.push_back(c.make());
        ASSERT_FALSE(made.back().empty()) << c.name;
    }
    // Another user's folder, marked alike: only the superuser can make one here.
    fs::path othersFolder = stem.string() + "Other1";
    markedFolder(othersFolder);
    bool others = ::geteuid() == 0 && ::chown(othersFolder.c_str(), 65534, 65534) == 0;
    if (!others)
        fs::remove_all(othersFolder);

    std::vector<fs::path> removed = RunFolder::removeLeftBehind(stem);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        bool said = std::find(removed.begin(), removed.end(), made[i]) != removed.end();
        EXPECT_EQ(said, cases[i].removed);
        EXPECT_EQ(fs::exists(fs::symlink_status(made[i])), !cases[i].removed);
    }
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_TRUE(fs::is_directory(elsewhere / "tottermere-tool-Away01"))
        << "a folder reached through a link was removed";
    EXPECT_TRUE(fs::exists(elsewhere / "lock"));
    // Where it could not be made another user's, it went before the sweep.
    EXPECT_EQ(fs::is_directory(othersFolder), others) << "another user's folder was removed";
}

namespace {

// The names of the entries that leave `folder` while `remove` runs, in the order the system
// saw them go.
std::vector<std::string> removalOrder(const fs::path& folder, const std::function<void()>& remove) {
    std::vector<std::string> gone;
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_DELETE) < 0) {
        ADD_FAILURE() << "cannot watch " << folder;
        if (watch >= 0)
            ::close(watch);
        return gone;
    }
    remove();
    // Every event is queued by now: the removal is done.
    alignas(inotify_event) char events[64 * 1024];
    ssize_t got = 0;
    while ((got = ::read(watch, events, sizeof events)) > 0)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if ((event->mask & IN_DELETE) && event->len > 0)
                gone.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    return gone;
}

} // namespace

// A run's folder goes with its lock file last, whoever removes it: the run at its end, or a
// later run after a killed one. A removal cut short (its run killed in turn) then leaves a
// folder still marked as a run's, which the next run removes, never one that no run knows.
TEST(RunFolder, ItsLockFileGoesLast) {
    testsupport::TestHost host;
    const fs::path stem = host.home() / "tottermere-tool-";
    std::unique_ptr<RunFolder> run;
    struct Case {
        const char* name;
        // Makes the marked folder; answers it.
        std::function<fs::path()> make;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"the run at its end",
         [&] {
             std::string error;
             run = RunFolder::make(stem, error);
             EXPECT_TRUE(run) << error;
             return run ? run->path() : fs::path();
         },
         [&] { run.reset(); }},
        {"a later run, after a killed one",
         [&] {
             fs::path at = stem.string() + "Ab12Cd";
             markedFolder(at);
             return at;
         },
         [&] { EXPECT_EQ(RunFolder::removeLeftBehind(stem).size(), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = c.make();
        ASSERT_FALSE(folder.empty());
        // What a run leaves in it, made after its lock file, as a run makes it.
        std::vector<std::string> held = {std::string(RunFolder::kLockName), "Documents", "Library"};
        fs::create_directories(folder / "Documents" / "Saves");
        std::ofstream(folder / "Documents" / "Saves" / "Tottermere.plist") << "progress";
        fs::create_directory(folder / "Library");
        // A removal in the order the folder lists its entries must not take the lock file last
        // by chance: more files, and the lock file's entry made anew, until one is listed after
        // it (folders list by a hash of the name, by age, newest or oldest first).
        const fs::path lock = folder / std::string(RunFolder::kLockName);
        auto lockListedLast = [&] {
            std::string last;
            for (const auto& entry : fs::directory_iterator(folder))
                last = entry.path().filename().string();
            return last == RunFolder::kLockName;
        };
        for (int i = 0; i < 64 && (i < 4 || lockListedLast()); ++i) {
            std::string name = "part-" + std::to_string(i);
            std::ofstream(folder / name) << name;
            held.push_back(name);
            if (i >= 4) {
                fs::rename(lock, folder / "lock-moved");
                fs::rename(folder / "lock-moved", lock);
            }
        }
        ASSERT_FALSE(lockListedLast());
        std::vector<std::string> gone = removalOrder(folder, c.remove);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
        ASSERT_FALSE(gone.empty());
        EXPECT_EQ(gone.back(), RunFolder::kLockName);
        std::sort(gone.begin(), gone.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(gone, held);
    }
}

namespace {

// The folders (not links) named "<stem>XXXXXX" and marked as a run's, beside the stem.
std::vector<fs::path> markedFoldersOf(const fs::path& stem) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(stem.parent_path(), error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(stem.filename().string(), 0) == 0 &&
            name.size() == stem.filename().string().size() + 6 &&
            fs::is_directory(fs::symlink_status(entry.path(), error)) &&
            fs::is_regular_file(
                fs::symlink_status(entry.path() / std::string(RunFolder::kLockName), error)))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Whether the run that made `folder` is gone: its lock can be taken.
bool runIsGone(const fs::path& folder) {
    int lock = ::open((folder / std::string(RunFolder::kLockName)).c_str(), O_RDONLY | O_CLOEXEC);
    if (lock < 0)
        return true;
    bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return free;
}

} // namespace

// A tool killed outright (SIGKILL) leaves its folders behind: the next run of the tool removes
// them, once its arguments are taken, and says so in one line. A running tool's folder, the
// user's folder and file named alike and a link named alike stay as they were.
TEST(RunFolder, AToolsNextRunRemovesWhatAKilledRunLeft) {
    testsupport::TestHost host;
    struct Case {
        const char* tool;
        // The run that is killed once each of its folders is there, with its video driver, and
        // the next one.
        std::vector<std::string> killed;
        const char* killedVideo;
        std::vector<std::string> next;
        int nextStatus;
        // Where it leaves folders: TMPDIR's temporary homes, and the movie's working folders.
        bool leavesWorkFolder;
    };
    // Each killed run lasts until it is killed, however fast the machine: levelplay in a window
    // (SDL's offscreen driver, a window in memory) that nobody closes, moviemaker with an
    // ffmpeg that takes no pictures (and ends once the maker is gone), and levelsolve with
    // actions over a minute of the game's clock apart, minutes of plays in all. Each next run
    // is taken and ends soon: levelsolve's is a search of three plays that wins nothing.
    const fs::path standIn = host.home() / "ffmpeg-that-takes-no-pictures";
    std::ofstream(standIn)
        << "#!/bin/sh\nwhile kill -0 \"$PPID\" 2>/dev/null; do sleep 0.05; done\n";
    fs::permissions(standIn, fs::perms::owner_all);
    const std::string script = testsupport::TestHost::fixture("solutions/level1-flicks.json");
    const Case cases[] = {
        {"levelplay",
         {LEVELPLAY_PROGRAM, "--layout", "phone", "--level", "97", "--window"},
         "offscreen",
         {LEVELPLAY_PROGRAM, "--layout", "phone", "--level", "1", "--script", script},
         0,
         false},
        {"levelsolve",
         {LEVELSOLVE_PROGRAM, "--layout", "phone", "--level", "1", "--jobs", "2", "--interval",
          "4000"},
         "dummy",
         {LEVELSOLVE_PROGRAM, "--levels", testsupport::TestHost::fixture("levels/solver").string(),
          "--layout", "tablet", "--level", "97", "--strengths", "80", "--budget", "3"},
         1,
         false},
        {"moviemaker",
         {MOVIEMAKER_PROGRAM, "--layout", "phone", "--fps", "15", "--ffmpeg", standIn.string(),
          "--out"},
         "dummy",
         {MOVIEMAKER_PROGRAM, "--layout", "phone", "--ffmpeg", "/nonexistent/ffmpeg", "--out"},
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const fs::path temporary = host.home() / c.tool / "tmp";
        const fs::path movies = host.home() / c.tool / "movies";
        const fs::path elsewhere = host.home() / c.tool / "elsewhere";
        for (const auto& folder : {temporary, movies, elsewhere})
            fs::create_directories(folder);
        const fs::path homes = temporary / "tottermere-tool-";
        const fs::path works = movies / "Intro.mp4.work-";
        std::vector<fs::path> stems{homes};
        if (c.leavesWorkFolder)
            stems.push_back(works);
        auto withOut = [&](std::vector<std::string> arguments) {
            if (c.leavesWorkFolder)
                arguments.push_back((movies / "Intro.mp4").string());
            return arguments;
        };
        const std::vector<std::string> environment = {
            "TMPDIR=" + temporary.string(), "SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null"};

        // What stays: a running tool's folder, and the user's things named alike.
        std::string error;
        auto running = RunFolder::make(homes, error);
        ASSERT_TRUE(running) << error;
        fs::path usersFolder = homes.string() + "Mine01";
        fs::create_directory(usersFolder);
        std::ofstream(usersFolder / "notes.txt") << "the user's own";
        fs::path usersFile = homes.string() + "Note01";
        std::ofstream(usersFile) << "the user's own";
        markedFolder(elsewhere / "kept");
        fs::path link = homes.string() + "Link01";
        fs::create_directory_symlink(elsewhere / "kept", link);
        const std::vector<fs::path> kept = {running->path(), usersFolder, usersFile, link,
                                            elsewhere / "kept"};
        auto leftBy = [&] {
            std::vector<fs::path> left;
            for (const auto& stem : stems)
                for (const auto& folder : markedFoldersOf(stem))
                    if (folder != running->path())
                        left.push_back(folder);
            return left;
        };

        {
            testsupport::ChildProgram killed(withOut(c.killed),
                                             {"TMPDIR=" + temporary.string(),
                                              std::string("SDL_VIDEODRIVER=") + c.killedVideo,
                                              "ALSOFT_DRIVERS=null"},
                                             host.home() / c.tool / "killed.txt");
            ASSERT_GT(killed.pid(), 0);
            auto eachMade = [&] {
                for (const auto& stem : stems) {
                    auto made = markedFoldersOf(stem);
                    if (std::count_if(made.begin(), made.end(), [&](const fs::path& folder) {
                            return folder != running->path();
                        }) == 0)
                        return false;
                }
                return true;
            };
            bool made = testsupport::ChildProgram::waitUntil(
                120, [&] { return eachMade() || killed.waitFor(0).has_value(); });
            ASSERT_TRUE(made && eachMade()) << "the run made no folder\n" << killed.output();
            ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
            auto status = killed.waitFor(60);
            ASSERT_TRUE(status) << "still running 60 s after SIGKILL";
            ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
                << "the run ended before it was killed: wait status " << *status << "\n"
                << killed.output();
        }
        std::vector<fs::path> left = leftBy();
        ASSERT_FALSE(left.empty()) << "the killed run left nothing";
        // The killed run's own processes (the solver's plays) end with it.
        ASSERT_TRUE(testsupport::ChildProgram::waitUntil(60, [&] {
            return std::all_of(left.begin(), left.end(), runIsGone);
        })) << "a killed run's folder is still locked";

        testsupport::ChildProgram next(withOut(c.next), environment,
                                       host.home() / c.tool / "next.txt");
        auto status = next.waitFor(300);
        ASSERT_TRUE(status) << "still running after 300 s\n" << next.output();
        std::string output = next.output();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.nextStatus)
            << "wait status " << *status << "\n"
            << output;
        std::string said = std::string(c.tool) + ": Removed " + std::to_string(left.size()) +
                           (left.size() == 1 ? " folder left by a run that was killed: "
                                             : " folders left by runs that were killed: ");
        std::size_t line = output.find(said);
        EXPECT_NE(line, std::string::npos) << output;
        std::string saidLine =
            line == std::string::npos ? "" : output.substr(line, output.find('\n', line) - line);
        for (const auto& folder : left) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << folder << " is left";
            EXPECT_NE(saidLine.find(folder.string()), std::string::npos) << saidLine;
        }
        for (const auto& path : kept)
            EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path << " was removed";
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(namesIn(usersFolder), std::vector<std::string>{"notes.txt"});
        EXPECT_TRUE(fs::is_regular_file(elsewhere / "kept" / std::string(RunFolder::kLockName)));
        EXPECT_EQ(leftBy(), std::vector<fs::path>{}) << "the next run left a folder of its own";
    }
}
