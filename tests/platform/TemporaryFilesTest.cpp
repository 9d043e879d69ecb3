// The temporary files of atomic writes: which names are ours, and which of them the launch
// may remove (only stale ones: never a write in flight, here or in another process).
#include "platform/foundation/TemporaryFiles.h"

#include "platform/foundation/DiskFlusher.h"
#include "platform/foundation/PropertyList.h"

#include "support/AnotherUser.h"
#include "support/ChildProgram.h"
#include "support/ForkedWork.h"
#include "support/RefusedCalls.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TemporaryFiles;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* file;
    bool ours;
};

// A temporary file's name carries the program's mark; nothing else is taken for one, not a
// backup of the user's named like the earlier form ".<name>.XXXXXX" (which no version of
// ours can be told from, so it stays).
TEST(TemporaryFiles, KnowTheirOwnNames) {
    const NameCase cases[] = {
        {".Tottermere.plist.tottermere-partial-Ab12Cd", true},
        {".Tottermere.plist.tottermere-partial-XXXXXX", true},
        {".Tottermere.plist.Ab12Cd", false},
        {".Tottermere.plist.backup", false},
        {".Tottermere.plist.tottermere-partial-Ab12C", false},
        {".Tottermere.plist.tottermere-partial-Ab12Cde", false},
        {".Tottermere.plist.tottermere-partial-Ab-2Cd", false},
        {".Tottermere.plist.tottermere-Partial-Ab12Cd", false},
        {".Tottermere.plist.tottermere-partialAb12Cd1", false},
        {"Tottermere.plist.tottermere-partial-Ab12Cd", false},
        {".Tottermere.plistXtottermere-partial-Ab12Cd", false},
        {".JarRoom0.plist.tottermere-partial-Ab12Cd", false},
        {"Tottermere.plist", false},
        {".Tottermere.plist.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryFiles::isTemporaryOf(c.file, "Tottermere.plist"), c.ours) << c.file;
}

// The name a write of `file` gives its temporary file, with `suffix` for mkstemp's six.
std::string temporaryName(const std::string& file, const std::string& suffix) {
    return "." + file + ".tottermere-partial-" + suffix;
}

void touch(const fs::path& file, const std::string& text = "half a write") {
    std::ofstream(file) << text;
}

TEST(TemporaryFiles, OnlyStaleOnesOfTheNamedFilesAreRemoved) {
    testsupport::TestHost host;
    fs::path folder = host.home() / "saves";
    fs::create_directories(folder);
    const std::string cut = temporaryName("Tottermere.plist", "Ab12Cd");
    const std::string otherCut = temporaryName("tottermere.plist", "q9Z0aa");
    const std::string notMade = temporaryName("Tottermere.plist", "Ab12C");
    const std::string someoneElses = temporaryName("Ostrana.plist", "Ab12Cd");
    const std::string folderNamedSo = temporaryName("Tottermere.plist", "DIRDIR");
    const std::string link = temporaryName("Tottermere.plist", "LnkLnk");
    touch(folder / "Tottermere.plist", "the save itself");
    touch(folder / cut);                        // a kill before its rename
    touch(folder / otherCut);                   // another named file's
    touch(folder / notMade);                    // not a name mkstemp makes
    touch(folder / someoneElses);               // a file not named
    touch(folder / ".Tottermere.plist.Ab12Cd"); // the earlier form: maybe the user's
    touch(folder / ".Tottermere.plist.backup"); // the user's own
    fs::create_directory(folder / folderNamedSo);
    touch(host.home() / "elsewhere", "not ours");
    fs::create_symlink(host.home() / "elsewhere", folder / link);
    fs::create_directory(folder / "below");
    touch(folder / "below" / cut); // not in the folder itself

    // A write in flight in another process: it holds its file's lock (another open file
    // description conflicts just as another process does).
    fs::path locked = folder / temporaryName("Tottermere.plist", "Lock01");
    touch(locked);
    int other = ::open(locked.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // A write in flight in this process.
    auto mine = TemporaryFiles::create(folder / "Tottermere.plist");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(
        TemporaryFiles::isTemporaryOf(fs::path(mine->path).filename().string(), "Tottermere.plist"))
        << mine->path;

    EXPECT_EQ(TemporaryFiles::removeStale(folder, {"Tottermere.plist", "tottermere.plist"}), 2);
    EXPECT_FALSE(fs::exists(folder / cut));
    EXPECT_FALSE(fs::exists(folder / otherCut));
    for (const std::string& kept :
         {std::string("Tottermere.plist"), notMade, someoneElses,
          std::string(".Tottermere.plist.Ab12Cd"), std::string(".Tottermere.plist.backup"),
          folderNamedSo, link, "below/" + cut, locked.filename().string()})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    EXPECT_TRUE(fs::exists(mine->path)) << "this process's write in flight";
    EXPECT_TRUE(fs::exists(host.home() / "elsewhere"));

    // Once the other writer died and this one gave up, both are stale.
    ::close(other);
    ::close(mine->fd);
    TemporaryFiles::finished(mine->path);
    EXPECT_EQ(TemporaryFiles::removeStale(folder, {"Tottermere.plist"}), 2);
    EXPECT_FALSE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(mine->path));
    EXPECT_EQ(TemporaryFiles::removeStale(host.home() / "no such folder", {"Tottermere.plist"}), 0);
}

// A folder every file of which is ours (one file per item) takes the temporary files of any
// name, as long as they carry the mark.
TEST(TemporaryFiles, InAFolderOfOurOwnOnlyMarkedNamesAreTaken) {
    testsupport::TestHost host;
    fs::path folder = host.home() / "items";
    fs::create_directories(folder);
    const NameCase cases[] = {
        {".one.item.tottermere-partial-Ab12Cd", true},
        {".x.tottermere-partial-000000", true},
        {".one.item.Ab12Cd", false},
        {".one.item.backup", false},
        {"..tottermere-partial-Ab12Cd", false},
        {"one.item", false},
    };
    for (const auto& c : cases)
        touch(folder / c.file);
    EXPECT_EQ(TemporaryFiles::removeStaleOfAnyTarget(folder), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder / c.file), !c.ours) << c.file;
}

// A folder is tried by writing a file in it: the try leaves the folder as it was, but for
// what an earlier try cut short by a kill left (its mark says it is ours); a file of the
// user's named like it stays. A folder where nothing can be made gives the system's error number.
TEST(TemporaryFiles, AProbeLeavesNothingAndTakesOnlyWhatAnEarlierProbeLeft) {
    testsupport::TestHost host;
    fs::path folder = host.home() / "tried";
    fs::create_directories(folder);
    const std::string cut = temporaryName("write-probe", "Ab12Cd");
    const std::string kept[] = {"write-probe", ".write-probe.backup", ".write-probe.Ab12Cd",
                                temporaryName("Tottermere.plist", "Ab12Cd")};
    touch(folder / cut);
    for (const auto& name : kept)
        touch(folder / name);
    EXPECT_EQ(TemporaryFiles::errorOfProbe(folder), 0);
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder))
        after.insert(entry.path().filename().string());
    EXPECT_EQ(after, std::set<std::string>(std::begin(kept), std::end(kept)));
    EXPECT_EQ(TemporaryFiles::errorOfProbe(folder / "missing"), ENOENT);
    EXPECT_NE(TemporaryFiles::errorOfProbe("/proc"), 0);
}

// What a second instance's launch removed while this one renamed (-1: it did not run).
int removedBySecondInstance = -1;

// The rename of an atomic write, with a second instance of the game launched at that very
// moment: a process of its own, which removes the stale temporary files of the saves.
int renameWhileASecondInstanceLaunches(const char* from, const char* to) {
    pid_t child = ::fork();
    if (child == 0) {
        // The second instance has no writes of its own in flight.
        TemporaryFiles::finished(from);
        ::_exit(TemporaryFiles::removeStale(fs::path(from).parent_path(),
                                            {fs::path(to).filename().string()}));
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        removedBySecondInstance = WEXITSTATUS(status);
    return ::rename(from, to);
}

// The write holds the lock on its temporary file until the rename is done, so a second
// instance launched between the last byte and the rename leaves the file alone and the
// save (a purchase, say) lands.
TEST(TemporaryFiles, AWriteInFlightUpToItsRenameIsLeftToItByASecondInstance) {
    testsupport::TestHost host;
    fs::path file = host.home() / "Tottermere.plist";
    platform::PropertyList::setRenameFunctionForTesting(&renameWhileASecondInstanceLaunches);
    bool written =
        platform::PropertyList::writeFileAtomically(file, {'b', 'o', 'u', 'g', 'h', 't'});
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    // The flush the write handed over is done before the next test forks: a child made while
    // the flusher's thread is still starting may find the allocator's locks held for good.
    platform::DiskFlusher::waitUntilFlushed();
    EXPECT_EQ(removedBySecondInstance, 0);
    EXPECT_TRUE(written);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "bought");
}

// Two processes at work in one folder: one sweeps the stale temporary files (a launch, or a
// folder check's sweep of earlier probes) while the other makes temporary files there (its
// probes). A file the sweep meets between its making and its lock is no stale one: taken, it
// would be said as "the temporary file of a write that never finished", and a save whose
// file it was would fail at its rename.
TEST(TemporaryFiles, ASweepNeverTakesAFileAnotherProcessIsMaking) {
    testsupport::TestHost host;
    const fs::path folder = host.home() / "shared";
    fs::create_directories(folder);
    constexpr int kSweeps = 3000;
    constexpr int kProbes = 3000;
    int count[2];
    ASSERT_EQ(::pipe(count), 0);
    pid_t sweeper = ::fork();
    ASSERT_GE(sweeper, 0);
    if (sweeper == 0) {
        ::close(count[0]);
        int taken = 0;
        for (int i = 0; i < kSweeps; ++i)
            taken += TemporaryFiles::removeStale(folder, {std::string(TemporaryFiles::kProbe)});
        bool whole = ::write(count[1], &taken, sizeof taken) == sizeof taken;
        ::_exit(whole ? 0 : 3);
    }
    ::close(count[1]);
    int refused = 0;
    for (int i = 0; i < kProbes; ++i)
        refused += TemporaryFiles::errorOfProbe(folder) != 0;
    int taken = -1;
    EXPECT_EQ(::read(count[0], &taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    ::close(count[0]);
    int status = -1;
    EXPECT_EQ(::waitpid(sweeper, &status, 0), sweeper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(taken, 0) << "files taken from the other process while it made them";
    EXPECT_EQ(refused, 0);
}

// The names of what `folder` holds.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs `work` in a child process where the kernel makes no file without a name, and every
// lock fails with `lockError` (0: locks work); answers what it returned, or "(no answer)".
std::string withoutUnnamedFiles(int lockError, const std::function<std::string()>& work) {
    const auto refused = testsupport::RefusedCalls::unnamedFiles(lockError);
    testsupport::ForkedWork child([&] {
        if (!refused.install())
            ::_exit(3);
        return work();
    });
    return child.answer().value_or("(no answer)");
}

struct LockCase {
    const char* what;
    int lockError;
    int probe;    // what a check of the folder answers
    bool written; // whether a save lands
};

// Where no file can be made without a name, a file is made under its name and then locked.
// One whose lock another process holds is removed at once, and another name tried; where no
// lock can be had at all, the write goes on without one. Either way nothing is left behind.
TEST(TemporaryFiles, WithoutUnnamedFilesAWriteLeavesNothingBehindWhateverItsLocks) {
    const LockCase cases[] = {
        {"locks at hand", 0, 0, true},
        {"no lock service (ENOLCK)", ENOLCK, 0, true},
        {"every lock held by another process", EWOULDBLOCK, EAGAIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TestHost host;
        const fs::path folder = host.home() / "nfs";
        fs::create_directories(folder);
        std::string said = withoutUnnamedFiles(c.lockError, [&] {
            platform::PropertyList::setFlushesToDisk(false);
            int probe = TemporaryFiles::errorOfProbe(folder);
            bool written = platform::PropertyList::writeFileAtomically(folder / "Tottermere.plist",
                                                                       {'s', 'a', 'v', 'e', 'd'});
            return std::to_string(probe) + " " + std::to_string(written);
        });
        EXPECT_EQ(said, std::to_string(c.probe) + " " + std::to_string(c.written))
            << "the check's error number and whether the save landed";
        EXPECT_EQ(namesIn(folder),
                  c.written ? std::set<std::string>{"Tottermere.plist"} : std::set<std::string>{});
    }
}

struct SweptCase {
    const char* what;
    const char* suffix;
    mode_t mode;
    int age;     // seconds since it was made
    bool others; // another user's
    bool taken;
};

// A sweep takes only its own user's files, whoever runs it, the superuser too: another user's
// in a shared folder (a TMPDIR of mode 1777) is no concern of its. It leaves a file being
// made (it has no permissions until it is locked) alone, unless that is older than a making
// ever takes: a kill in that moment left it.
TEST(TemporaryFiles, ASweepTakesOnlyItsOwnUsersFilesAndNoneBeingMade) {
    const SweptCase cases[] = {
        {"a stale file", "Stale1", 0600, 0, false, true},
        {"another user's stale file", "Other1", 0600, 0, true, false},
        {"a file being made", "Making", 0, 0, false, false},
        {"a file whose making a kill cut short two minutes ago", "CutOff", 0, 120, false, true},
        {"another user's file whose making was cut short", "Other2", 0, 120, true, false},
    };
    const bool root = ::geteuid() == 0;
    // The superuser sweeps as itself and as a user who is not, who cannot open a file
    // without permissions; anyone else sweeps as itself, and has no other user's file.
    for (bool asAnotherUser : {false, true}) {
        if (asAnotherUser && !root)
            continue;
        SCOPED_TRACE(asAnotherUser ? "swept by user 65534" : "swept by this process's user");
        testsupport::TestHost host;
        const fs::path folder = host.home() / "shared";
        fs::create_directories(folder);
        const uid_t sweeper = asAnotherUser ? testsupport::AnotherUser::kId : ::geteuid();
        const uid_t other = asAnotherUser ? 0 : testsupport::AnotherUser::kId;
        if (asAnotherUser)
            testsupport::AnotherUser::own(folder);
        auto fileOf = [&](const SweptCase& c) {
            return folder / temporaryName(std::string(TemporaryFiles::kProbe), c.suffix);
        };
        int expected = 0;
        std::vector<const SweptCase*> made;
        for (const auto& c : cases) {
            if (c.others && !root)
                continue;
            fs::path file = fileOf(c);
            touch(file);
            uid_t owner = c.others ? other : sweeper;
            ASSERT_TRUE(!root || ::chown(file.c_str(), owner, owner) == 0) << c.what;
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << c.what;
            struct timespec now {};
            ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
            const struct timespec times[2] = {{now.tv_sec - c.age, 0}, {now.tv_sec - c.age, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << c.what;
            expected += c.taken;
            made.push_back(&c);
        }
        auto sweep = [](const fs::path& at) {
            return std::to_string(
                TemporaryFiles::removeStale(at, {std::string(TemporaryFiles::kProbe)}));
        };
        // The other user's check runs in the folder itself.
        std::string taken = asAnotherUser
                                ? testsupport::AnotherUser::run(folder, [&] { return sweep("."); })
                                : sweep(folder);
        EXPECT_EQ(taken, std::to_string(expected));
        for (const SweptCase* c : made)
            EXPECT_EQ(fs::exists(fileOf(*c)), !c->taken) << c->what;
    }
}

} // namespace

namespace {

// A process that holds a lock (flock) on `folder` until it is let go, as any process that
// can open a folder may: another user on a shared TMPDIR, or on a home whose folders others
// can read.
class FolderLockHolder {
public:
    FolderLockHolder(const fs::path& folder, int how) {
        int held[2];
        int release[2];
        if (::pipe(held) != 0 || ::pipe(release) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(held[0]);
            ::close(release[1]);
            int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            char answer = fd >= 0 && ::flock(fd, how) == 0 ? 'y' : 'n';
            bool said = ::write(held[1], &answer, 1) == 1;
            char ignored;
            // Until the test closes its end, or ends.
            while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(said ? 0 : 1);
        }
        ::close(held[1]);
        ::close(release[0]);
        letGo = release[1];
        char answer = 'n';
        locked = child > 0 && ::read(held[0], &answer, 1) == 1 && answer == 'y';
        ::close(held[0]);
    }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;
    ~FolderLockHolder() {
        if (letGo >= 0)
            ::close(letGo);
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
    }
    bool locked = false;

private:
    pid_t child = -1;
    int letGo = -1;
};

// Runs `work` in a process of its own and answers whether it ended well within `seconds` of
// the real clock (far more than it needs); one still running then is killed.
bool endsWithin(double seconds, const std::function<bool()>& work) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    pid_t ended = 0;
    testsupport::ChildProgram::waitUntil(seconds, [&] {
        ended = ::waitpid(child, &status, WNOHANG);
        return ended != 0;
    });
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LockedFolderCase {
    const char* what;
    std::function<bool(const fs::path&)> work;
};

// Another process that holds a lock on a folder, shared or exclusive, holds up nothing the
// program does there: a save, a check that files can be written, a sweep of stale temporary
// files. None of them waits for a lock another process (or user) can take.
TEST(TemporaryFiles, ALockOnTheFolderThatAnotherProcessHoldsHoldsUpNothing) {
    const LockedFolderCase cases[] = {
        {"a save",
         [](const fs::path& folder) {
             return platform::PropertyList::writeFileAtomically(folder / "Tottermere.plist",
                                                                {'s', 'a', 'v', 'e', 'd'});
         }},
        {"a check",
         [](const fs::path& folder) { return TemporaryFiles::errorOfProbe(folder) == 0; }},
        {"a sweep",
         [](const fs::path& folder) {
             touch(folder / temporaryName("Tottermere.plist", "Ab12Cd"));
             return TemporaryFiles::removeStale(folder, {"Tottermere.plist"}) == 1;
         }},
    };
    for (int how : {LOCK_SH, LOCK_EX}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (how == LOCK_SH ? ", shared lock" : ", exclusive lock"));
            testsupport::TestHost host;
            const fs::path folder = host.home() / "held";
            fs::create_directories(folder);
            FolderLockHolder holder(folder, how);
            ASSERT_TRUE(holder.locked);
            EXPECT_TRUE(endsWithin(60, [&] { return c.work(folder); }))
                << "it did not end within a minute, or failed";
        }
    }
}

} // namespace
