// The temporary files of atomic writes: which names are ours, and which of them the launch
// may remove (only stale ones: never a write in flight, here or in another process).
#include "platform/foundation/TemporaryFiles.h"

#include "platform/foundation/PropertyList.h"

#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TemporaryFiles;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* file;
    bool ours;
};

TEST(TemporaryFiles, KnowTheirOwnNames) {
    const NameCase cases[] = {
        {".Tottermere.plist.Ab12Cd", true},  {".Tottermere.plist.XXXXXX", true},
        {".Tottermere.plist.Ab12C", false},  {".Tottermere.plist.Ab12Cde", false},
        {".Tottermere.plist.Ab-2Cd", false}, {"Tottermere.plist.Ab12Cd", false},
        {".Tottermere.plistXAb12Cd", false}, {".JarRoom0.plist.Ab12Cd", false},
        {"Tottermere.plist", false},         {".Tottermere.plist.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryFiles::isTemporaryOf(c.file, "Tottermere.plist"), c.ours) << c.file;
}

void touch(const fs::path& file, const std::string& text = "half a write") {
    std::ofstream(file) << text;
}

TEST(TemporaryFiles, OnlyStaleOnesOfTheNamedFilesAreRemoved) {
    testsupport::TestHost host;
    fs::path folder = host.home() / "saves";
    fs::create_directories(folder);
    touch(folder / "Tottermere.plist", "the save itself");
    touch(folder / ".Tottermere.plist.Ab12Cd"); // a kill before its rename
    touch(folder / ".tottermere.plist.q9Z0aa"); // another named file's
    touch(folder / ".Tottermere.plist.Ab12C");  // not a name mkstemp makes
    touch(folder / ".Ostrana.plist.Ab12Cd");    // someone else's file
    fs::create_directory(folder / ".Tottermere.plist.DIRDIR");
    touch(host.home() / "elsewhere", "not ours");
    fs::create_symlink(host.home() / "elsewhere", folder / ".Tottermere.plist.LnkLnk");
    fs::create_directory(folder / "below");
    touch(folder / "below" / ".Tottermere.plist.Ab12Cd"); // not in the folder itself

    // A write in flight in another process: it holds its file's lock (another open file
    // description conflicts just as another process does).
    fs::path locked = folder / ".Tottermere.plist.Lock01";
    touch(locked);
    int other = ::open(locked.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // A write in flight in this process.
    auto mine = TemporaryFiles::create(folder / "Tottermere.plist");
    ASSERT_TRUE(mine);

    EXPECT_EQ(TemporaryFiles::removeStale(folder, {"Tottermere.plist", "tottermere.plist"}), 2);
    EXPECT_FALSE(fs::exists(folder / ".Tottermere.plist.Ab12Cd"));
    EXPECT_FALSE(fs::exists(folder / ".tottermere.plist.q9Z0aa"));
    for (const char* kept : {"Tottermere.plist", ".Tottermere.plist.Ab12C", ".Ostrana.plist.Ab12Cd",
                             ".Tottermere.plist.DIRDIR", ".Tottermere.plist.LnkLnk",
                             "below/.Tottermere.plist.Ab12Cd", ".Tottermere.plist.Lock01"})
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
    EXPECT_EQ(removedBySecondInstance, 0);
    EXPECT_TRUE(written);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "bought");
}

} // namespace
