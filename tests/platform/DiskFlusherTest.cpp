#include "platform/foundation/DiskFlusher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "support/TestHost.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::DiskFlusher;
using platform::PropertyList;
using platform::Value;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the flusher's thread was asked to flush, by path, and a gate that holds it.
std::mutex seenLock;
std::condition_variable seenChanged;
std::vector<fs::path> seen;
bool held = false;
bool failing = false;
// Flushes begun, held or not.
int entered = 0;

fs::path pathOf(int fd) {
    std::array<char, 4096> target{};
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
    std::string path = n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : "";
    // A file opened for its flush and replaced since is still named by its old path.
    const std::string replaced = " (deleted)";
    if (path.ends_with(replaced))
        path.resize(path.size() - replaced.size());
    return path;
}

int recordingFlush(int fd) {
    std::unique_lock<std::mutex> lock(seenLock);
    ++entered;
    seenChanged.notify_all();
    seenChanged.wait(lock, [] { return !held; });
    seen.push_back(pathOf(fd));
    seenChanged.notify_all();
    if (failing) {
        errno = EIO;
        return -1;
    }
    return 0;
}

class DiskFlusherTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiskFlusher::waitUntilFlushed(); // nothing of an earlier test still on its way
        seen.clear();
        entered = 0;
        held = false;
        failing = false;
        DiskFlusher::setFlushFunctionForTesting(&recordingFlush);
        home = fs::canonical(host.home());
    }
    void TearDown() override {
        hold(false);
        DiskFlusher::waitUntilFlushed();
        DiskFlusher::setFlushFunctionForTesting(nullptr);
    }
    static void hold(bool holding) {
        std::lock_guard<std::mutex> lock(seenLock);
        held = holding;
        seenChanged.notify_all();
    }
    static std::vector<fs::path> seenSoFar() {
        std::lock_guard<std::mutex> lock(seenLock);
        return seen;
    }

    testsupport::TestHost host;
    fs::path home;
};

TEST_F(DiskFlusherTest, AWriteIsReadableAtOnceAndReachesTheDiskAfterwards) {
    hold(true);
    fs::path file = home / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value::dictionary().set("shell", 550)));
    // The writer did not wait for the disk, and any reader already has the new file.
    EXPECT_TRUE(seenSoFar().empty());
    EXPECT_NE(slurp(file).find("<integer>550</integer>"), std::string::npos);

    hold(false);
    DiskFlusher::waitUntilFlushed();
    EXPECT_EQ(seenSoFar(), (std::vector<fs::path>{file, home}));
}

TEST_F(DiskFlusherTest, FilesReachTheDiskInTheOrderTheyWereWritten) {
    hold(true);
    fs::path progress = home / "Tottermere.plist";
    fs::path pack = home / "JarRoom0.plist";
    ASSERT_TRUE(PropertyList::writeFile(progress, Value::dictionary().set("shell", 1)));
    ASSERT_TRUE(PropertyList::writeFile(pack, Value::dictionary().set("level1", 6)));
    ASSERT_TRUE(PropertyList::writeFile(progress, Value::dictionary().set("shell", 2)));
    hold(false);
    DiskFlusher::waitUntilFlushed();
    EXPECT_EQ(seenSoFar(), (std::vector<fs::path>{progress, home, pack, home, progress, home}));
}

TEST_F(DiskFlusherTest, AFailedFlushIsLoggedAndLaterFilesStillGo) {
    platform::Log::Capture log;
    failing = true;
    fs::path first = home / "first.plist";
    ASSERT_TRUE(PropertyList::writeFile(first, Value(1)));
    DiskFlusher::waitUntilFlushed();
    EXPECT_EQ(log.count("Cannot flush " + first.string()), 1u);
    // Its folder is not flushed for a file that did not reach the disk.
    EXPECT_EQ(seenSoFar(), std::vector<fs::path>{first});

    failing = false;
    fs::path second = home / "second.plist";
    ASSERT_TRUE(PropertyList::writeFile(second, Value(2)));
    DiskFlusher::waitUntilFlushed();
    EXPECT_EQ(seenSoFar(), (std::vector<fs::path>{first, second, home}));
    EXPECT_EQ(log.count("Cannot flush"), 1u);
}

TEST_F(DiskFlusherTest, AFileRemovedBeforeItsTurnIsPassedOverQuietly) {
    platform::Log::Capture log;
    hold(true);
    // The first file holds the flusher's thread, so the next two wait in the queue.
    fs::path first = home / "first.plist";
    fs::path gone = home / "gone.plist";
    fs::path kept = home / "kept.plist";
    ASSERT_TRUE(PropertyList::writeFile(first, Value(0)));
    ASSERT_TRUE(PropertyList::writeFile(gone, Value(1)));
    ASSERT_TRUE(PropertyList::writeFile(kept, Value(2)));
    fs::remove(gone);
    hold(false);
    DiskFlusher::waitUntilFlushed();
    // The removed file's folder is still flushed in its turn: the removal is a change too.
    EXPECT_EQ(seenSoFar(), (std::vector<fs::path>{first, home, home, kept, home}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DiskFlusherTest, WritesThatNeedNotReachTheDiskAreNotFlushed) {
    PropertyList::setFlushesToDisk(false);
    bool written = PropertyList::writeFile(home / "scratch.plist", Value(1));
    PropertyList::setFlushesToDisk(true);
    ASSERT_TRUE(written);
    DiskFlusher::waitUntilFlushed();
    EXPECT_TRUE(seenSoFar().empty());
}

TEST_F(DiskFlusherTest, GoingToTheBackgroundWaitsForTheDisk) {
    hold(true);
    fs::path file = home / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value(3)));
    auto& app = platform::Application::shared();
    app.launch();
    // The disk is let go while the background notification is handled, as a save on the
    // way out would be written there; the call returns only once the flush is done.
    int observer = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&observer, platform::Application::kDidEnterBackgroundNotification,
                       [](const platform::Notification&) { hold(false); });
    app.sendToBackground();
    std::vector<fs::path> flushed = seenSoFar();
    center.removeObserver(&observer);
    app.returnToForeground();
    EXPECT_EQ(flushed, (std::vector<fs::path>{file, home}));
}

int killingFlush(int) {
    ::kill(::getpid(), SIGKILL);
    return -1;
}

// A kill before the disk has the file keeps the write: the file is in place before the
// writer goes on, and the flush only makes it outlast a crash of the machine. The child is
// killed where its flush would begin.
TEST_F(DiskFlusherTest, AKillBeforeTheFlushKeepsTheWrite) {
    fs::path file = home / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value::dictionary().set("shell", 100)));
    DiskFlusher::waitUntilFlushed();
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        DiskFlusher::setFlushFunctionForTesting(&killingFlush);
        PropertyList::writeFile(file, Value::dictionary().set("shell", 600));
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto back = PropertyList::readFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, Value::dictionary().set("shell", 600));
}

// A fork waits for the file the flusher has in hand: a child copied from a thread in the
// middle of a flush could find locks held for good. The child flushes its own writes itself.
TEST_F(DiskFlusherTest, AForkWaitsForTheFlushInHandAndTheChildFlushesItsOwnAtOnce) {
    hold(true);
    fs::path file = home / "Tottermere.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, Value(1)));
    {
        std::unique_lock<std::mutex> lock(seenLock);
        seenChanged.wait(lock, [] { return entered == 1; }); // the flusher has it in hand
    }
    // The flush is let go by a thread that is already running (a thread starting or ending
    // at the fork would be a hazard of its own), once the fork is on its way.
    std::mutex stepLock;
    std::condition_variable stepChanged;
    int step = 0; // 1: about to fork; 2: forked
    std::thread release([&] {
        std::unique_lock<std::mutex> lock(stepLock);
        stepChanged.wait(lock, [&] { return step >= 1; });
        hold(false);
        stepChanged.wait(lock, [&] { return step >= 2; });
    });
    auto advance = [&](int to) {
        std::lock_guard<std::mutex> lock(stepLock);
        step = to;
        stepChanged.notify_all();
    };
    advance(1);
    pid_t child = ::fork();
    if (child == 0) {
        // What the parent's flusher had done when the fork was made.
        if (seen.empty() || seen.front() != file)
            ::_exit(2);
        fs::path own = home / "JarRoom0.plist";
        if (!PropertyList::writeFile(own, Value(2)))
            ::_exit(3);
        bool ownFlushed = seen.size() >= 2 && seen[seen.size() - 2] == own && seen.back() == home;
        ::_exit(ownFlushed ? 0 : 4);
    }
    advance(2);
    release.join();
    ASSERT_NE(child, -1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: forked in the middle of a flush; 3: the child "
                                         "could not write; 4: the child's file was not flushed";
}

} // namespace
