// The checks of the folders one command line writes in: the folders they make stay once the
// command line is taken, and go again, all of them, when it is refused at any point.
#include "platform/foundation/FolderChecks.h"

#include "platform/foundation/Paths.h"

#include "support/ForkedWork.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::FolderChecks;
using platform::Paths;
namespace fs = std::filesystem;

namespace {

// Every entry below `folder`, links not followed.
std::set<std::string> treeOf(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.insert(fs::relative(entry.path(), folder).string());
    return entries;
}

// "d/d/…/d", `depth` folders deep.
fs::path deep(int depth) {
    fs::path path;
    for (int i = 0; i < depth; ++i)
        path /= "d";
    return path;
}

struct CommandLineCase {
    const char* what;
    // Runs the command line's checks in `at` (its working folder); answers the refusal that
    // ends it, empty when every check took its place.
    std::function<std::string(FolderChecks&)> checks;
    bool taken;                 // whether the command line is then taken (`keep`)
    const char* said;           // the start of the refusal; empty when none
    std::set<std::string> left; // what stands in `at` afterwards, besides what was there
};

// A command line whose later check (or anything else) refuses it leaves none of the folders
// its earlier checks made: the picture's folder of a run whose home is then refused stayed
// behind. One that is taken keeps them, as the program is about to write there.
TEST(FolderChecks, ARefusedCommandLineLeavesNoFolderItsChecksMade) {
    testsupport::TestHost host;
    // A picture's folder ("pics/new") first, then `next` when it is taken.
    auto picturesThen = [](std::function<std::string(FolderChecks&)> next) {
        return [next](FolderChecks& checks) {
            std::string why = checks.folder("pics/new");
            return why.empty() ? next(checks) : why;
        };
    };
    auto homeAt = [](fs::path home) {
        return [home](FolderChecks& checks) { return Paths::refusalAsHome(home, checks); };
    };
    const CommandLineCase cases[] = {
        {"a picture's folder, then a home in /proc",
         picturesThen(homeAt("/proc/h")),
         false,
         "/proc/h: no folder can be made in /proc",
         {}},
        {"a picture's folder, then a home whose Preferences is a file",
         picturesThen(homeAt("hm")),
         false,
         "hm: hm/Preferences: not a folder",
         {}},
        {"a picture's folder, then the default home in /proc",
         picturesThen([&](FolderChecks& checks) {
             Paths::setHome(std::nullopt);
             ::setenv("XDG_DATA_HOME", "/proc", 1);
             std::string why = Paths::refusalOfDefaultHome(checks);
             ::unsetenv("XDG_DATA_HOME");
             Paths::setHome(host.home());
             return why;
         }),
         false,
         "/proc/tottermere/Documents: no folder can be made in /proc",
         {}},
        {"a picture's folder and a home, then another argument",
         picturesThen(homeAt("home/new")),
         false,
         "",
         {}},
        {"a picture's folder and a home, taken",
         picturesThen(homeAt("home/new")),
         true,
         "",
         {"pics", "pics/new", "home", "home/new", "home/new/Documents", "home/new/Preferences",
          "home/new/Caches"}},
    };
    const fs::path working = fs::current_path();
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each in a folder of its own, with a home whose Preferences is a file.
        const fs::path at = host.home() / ("line-" + std::to_string(round++));
        fs::create_directories(at / "hm");
        std::ofstream(at / "hm" / "Preferences") << "a file where a folder is due";
        fs::current_path(at);
        const auto before = treeOf(at);
        std::string why;
        {
            FolderChecks checks;
            why = c.checks(checks);
            if (c.taken)
                checks.keep();
        }
        fs::current_path(working);
        EXPECT_EQ(why.substr(0, std::string(c.said).size()), c.said) << why;
        auto expected = before;
        expected.insert(c.left.begin(), c.left.end());
        EXPECT_EQ(treeOf(at), expected);
    }
}

// The places a test of what is taken back runs in: the test's home (in TMPDIR, which may be
// in memory) and a fresh folder on a disk where there is one (/var/tmp): a disk gives a freed
// inode back at once, which memory does not. Each is removed when the test ends.
class PlacesToTry {
public:
    explicit PlacesToTry(const fs::path& home) {
        places.push_back(home / "others");
        fs::create_directories(places.back());
        std::string pattern = "/var/tmp/tottermere-folder-checks-XXXXXX";
        if (::mkdtemp(pattern.data()))
            places.push_back(madeOnDisk = pattern);
    }
    ~PlacesToTry() {
        std::error_code ignored;
        if (!madeOnDisk.empty())
            fs::remove_all(madeOnDisk, ignored);
    }
    const std::vector<fs::path>& all() const { return places; }

private:
    std::vector<fs::path> places;
    fs::path madeOnDisk;
};

// The inode of `folder`, for the traces.
unsigned long long inodeOf(const fs::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 ? info.st_ino : 0;
}

// What a refused command line takes back is only what its checks made, and only while empty:
// a folder another program put at the same name meanwhile, or one that holds a file by then,
// stays. On a disk the other program's folder is made on the very inode ours had, and was
// taken for ours.
TEST(FolderChecks, OnlyTheEmptyFoldersTheChecksMadeAreTakenBack) {
    testsupport::TestHost host;
    PlacesToTry places(host.home());
    for (const fs::path& at : places.all()) {
        SCOPED_TRACE(at.string());
        {
            FolderChecks checks;
            ASSERT_EQ(checks.folder(at / "a" / "new"), "");
            const auto ours = inodeOf(at / "a" / "new");
            // Another program takes "new" away and makes a folder of its own there.
            fs::remove(at / "a" / "new");
            fs::create_directory(at / "a" / "new");
            SCOPED_TRACE(inodeOf(at / "a" / "new") == ours ? "on the same inode"
                                                           : "on another inode");
        }
        EXPECT_TRUE(fs::is_directory(at / "a" / "new")) << "another program's folder was taken";
        {
            FolderChecks checks;
            ASSERT_EQ(checks.folder(at / "b" / "new"), "");
            std::ofstream(at / "b" / "new" / "written") << "a file";
        }
        EXPECT_TRUE(fs::exists(at / "b" / "new" / "written"));
        {
            FolderChecks checks;
            ASSERT_EQ(checks.folder(at / "c" / "new"), "");
            FolderChecks moved = std::move(checks);
        }
        EXPECT_FALSE(fs::exists(at / "c")) << "what a moved check made was not taken back";
    }
}

// One end of a connection between two processes that run the same checks in step.
struct Partner {
    int end = -1;
    // Both go on only once both are here; false when the other is gone.
    bool meet() const {
        char byte = 'm';
        return ::send(end, &byte, 1, MSG_NOSIGNAL) == 1 && ::recv(end, &byte, 1, 0) == 1;
    }
};

// A command line's checks of a new home, run `rounds` times on a new home each round, in step
// with a partner doing the same; the command line is then taken or refused. Answers how many
// rounds the checks refused, and the first refusal; empty when none did.
std::string checkHomes(const fs::path& at, int rounds, bool taken, const Partner& partner) {
    int refused = 0;
    std::string first;
    for (int round = 0; round < rounds; ++round) {
        if (!partner.meet())
            return "(the partner is gone)";
        FolderChecks checks;
        const fs::path home = at / ("h" + std::to_string(round));
        if (std::string why = Paths::refusalAsHome(home, checks); !why.empty()) {
            if (refused++ == 0)
                first = why;
            continue;
        }
        if (taken)
            checks.keep();
    }
    if (refused == 0)
        return {};
    return std::to_string(refused) + " of " + std::to_string(rounds) +
           " rounds refused; the first: " + first;
}

struct NeighbourCase {
    const char* what;
    bool othersTaken; // whether the command line beside the refused one is taken
};

// Two programs that try the same new home at the same moment, one of which is refused after
// its checks (a missing bundle) and takes back what it made: the other's checks find the
// folders it relies on taken away under them, and make them again, rather than refuse with
// "it was removed while it was tried" (3 of 200 launches beside a refused one were refused
// so, and 4 of 200 refused ones ended with the wrong refusal).
TEST(FolderChecks, ACheckBesideARefusedOneOnTheSameNewFolderIsNotRefused) {
    testsupport::TestHost host;
    const NeighbourCase cases[] = {
        {"beside a refused command line, a taken one", true},
        {"two refused command lines", false},
    };
    constexpr int kRounds = 300;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = host.home() / ("neighbours-" + std::to_string(index++));
        fs::create_directories(at);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        testsupport::ForkedWork refused([&] {
            ::close(ends[0]);
            return checkHomes(at, kRounds, false, {ends[1]});
        });
        ::close(ends[1]);
        std::string ours = checkHomes(at, kRounds, c.othersTaken, {ends[0]});
        ::close(ends[0]);
        auto theirs = refused.answer();
        ASSERT_TRUE(theirs) << "status " << refused.status();
        EXPECT_EQ(ours, "");
        EXPECT_EQ(*theirs, "");
    }
}

struct DescriptorCase {
    const char* what;
    int limit;        // the most descriptors the process may open; 0: two more than it has
    int depth;        // of the folder made
    bool refused;     // whether the command line is refused after the check
    const char* said; // the start of the check's refusal; empty when it took the folder
    bool made;        // whether the folder stands afterwards
};

// A check holds only a few descriptors however deep the folder it makes, and a folder it made
// is taken back even when the check could not open it: 124 of a 200 folders deep home
// stayed under a limit of 128 descriptors, which refused it ("Too many open files").
TEST(FolderChecks, ADeepFolderUnderALowDescriptorLimitIsMadeOrLeavesNothing) {
    testsupport::TestHost host;
    const DescriptorCase cases[] = {
        {"200 deep, at most 128 open: taken", 128, 200, false, "", true},
        {"200 deep, at most 128 open: the command line refused", 128, 200, true, "", false},
        {"made, then not opened", 0, 3, false, "", false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = host.home() / ("limit-" + std::to_string(round++));
        fs::create_directories(at);
        const fs::path folder = at / deep(c.depth);
        testsupport::ForkedWork child([&] {
            int limit = c.limit;
            if (limit == 0) {
                // Room for two more: the check's start and one folder on the way.
                int first = ::dup(0);
                int second = ::dup(0);
                limit = std::max(first, second) + 1;
                ::close(first);
                ::close(second);
            }
            rlimit descriptors{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
                return std::string("(no limit set)");
            FolderChecks checks;
            std::string why = checks.folder(folder);
            if (why.empty() && !c.refused)
                checks.keep();
            return why;
        });
        auto answer = child.answer();
        ASSERT_TRUE(answer) << "status " << child.status();
        const std::string& why = *answer;
        if (c.limit == 0) {
            EXPECT_NE(why.find("Too many open files"), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, c.said);
        }
        EXPECT_EQ(fs::is_directory(folder), c.made);
        if (!c.made) {
            EXPECT_TRUE(fs::is_empty(at)) << "left: " << *treeOf(at).begin();
        }
    }
}

} // namespace
