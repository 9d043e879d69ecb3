#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Settings.h"
#include "platform/services/PhotoAlbum.h"
#include "support/AnotherUser.h"
#include "support/TestHost.h"

#include <barrier>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::Paths;
using platform::Settings;
namespace fs = std::filesystem;

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// Every entry below `folder`, links not followed: what a check must leave as it found it.
std::set<std::string> treeOf(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.insert(fs::relative(entry.path(), folder).string());
    return entries;
}

// A folder that only root may write in.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec |
                                fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

// Makes in `at` a folder "open" of the user the checks run as (`AnotherUser`), and a folder
// "ro" that only the superuser may write in.
void makeOpenAndReadOnly(const fs::path& at) {
    fs::create_directories(at / "open");
    fs::create_directories(at / "ro");
    testsupport::AnotherUser::own(at / "open");
    fs::permissions(at / "ro", kReadOnly);
}

// The folders the home's checks try are the ones the game writes in.
std::vector<fs::path> foldersInUse() {
    return {Paths::documents(), Paths::preferences(), Paths::caches(),
            platform::PhotoAlbum::folder()};
}

TEST(Paths, AHomeOverrideMovesEveryWritableFolder) {
    testsupport::TestHost host;
    EXPECT_EQ(Paths::documents(), host.home() / "Documents");
    EXPECT_EQ(Paths::caches(), host.home() / "Caches");
    EXPECT_EQ(Paths::preferences(), host.home() / "Preferences");
    EXPECT_EQ(Paths::pictures(), host.home() / "Pictures" / "Tottermere");
    EXPECT_TRUE(fs::is_directory(host.home() / "Documents"));
    EXPECT_EQ(Paths::keptFolders(host.home()), foldersInUse());
}

TEST(Paths, WithoutAnOverrideTheFoldersFollowXdg) {
    testsupport::TestHost host;
    Paths::setHome(std::nullopt);
    ScopedEnv data("XDG_DATA_HOME", (host.home() / "data").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (host.home() / "cache").c_str());
    ScopedEnv pictures("XDG_PICTURES_DIR", (host.home() / "photos").c_str());
    EXPECT_EQ(Paths::documents(), host.home() / "data" / "tottermere" / "Documents");
    EXPECT_EQ(Paths::preferences(), host.home() / "data" / "tottermere" / "Preferences");
    EXPECT_EQ(Paths::caches(), host.home() / "cache" / "tottermere");
    EXPECT_EQ(Paths::pictures(), host.home() / "photos" / "Tottermere");
    EXPECT_EQ(Paths::keptFolders(std::nullopt), foldersInUse());
    Paths::setHome(host.home());
}

TEST(Paths, TheBundleComesFromTheEnvironmentOrBesideTheExecutable) {
    testsupport::TestHost host;
    {
        ScopedEnv bundle("TOTTERMERE_BUNDLE", "/opt/elsewhere/bundle");
        EXPECT_EQ(Paths::bundle(), fs::path("/opt/elsewhere/bundle"));
    }
    ScopedEnv none("TOTTERMERE_BUNDLE", nullptr);
    // The build links the repository's bundle beside every executable.
    EXPECT_EQ(Paths::bundle(), Paths::executableDirectory() / "bundle");
    EXPECT_TRUE(fs::is_directory(Paths::bundle()));
}

// A home is a folder, or a name where one can be made; a name where none can be is refused
// before the game starts rather than run with every save refused. So is a home whose own
// folders (saves, defaults, caches) stand where no folder can be. Its picture folder is not
// tried: only the shop's save writes there, and says when it fails.
TEST(Paths, AHomeIsAFolderOrANameWhereOneCanBeMade) {
    testsupport::TestHost host;
    const fs::path at = host.home() / "homes";
    fs::create_directories(at / "folder");
    std::ofstream(at / "afile") << "a file";
    fs::create_symlink("nowhere", at / "gone");
    fs::create_symlink("folder", at / "linked");
    fs::create_directories(at / "docsfile");
    std::ofstream(at / "docsfile" / "Documents") << "a file";
    fs::create_directories(at / "picsfile");
    std::ofstream(at / "picsfile" / "Pictures") << "a file";
    fs::create_directories(at / "cachesgone");
    fs::create_symlink("nowhere", at / "cachesgone" / "Caches");
    fs::create_directories(at / "whole" / "Documents");
    fs::create_directories(at / "whole" / "Pictures" / "Tottermere");
    const std::string root = at.string() + "/";
    struct Case {
        const char* home;
        std::string refusal; // empty: taken
    };
    const Case cases[] = {
        {"folder", ""},
        {"folder/", ""},
        {"linked", ""},
        {"new", ""},
        {"new/deeper/h", ""},
        {"linked/h", ""},
        {"whole", ""},
        {"afile", root + "afile: not a folder"},
        {"afile/h", root + "afile/h: " + root + "afile is not a folder"},
        {"afile/h/deeper/", root + "afile/h/deeper/: " + root + "afile is not a folder"},
        {"afile/../h", root + "afile/../h: " + root + "afile is not a folder"},
        {"folder/../h", ""},
        {"gone", root + "gone: a link that leads nowhere"},
        {"gone/h", root + "gone/h: " + root + "gone is a link that leads nowhere"},
        {"docsfile", root + "docsfile: " + root + "docsfile/Documents: not a folder"},
        {"picsfile", ""},
        {"cachesgone",
         root + "cachesgone: " + root + "cachesgone/Caches: a link that leads nowhere"},
    };
    // Each home is tried by making its folders and writing in them. A home taken keeps
    // them, as the game is about to write there; for one refused, what the try made is gone
    // again (here "cachesgone" had its saves' and defaults' folders made before its caches'
    // were refused).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const auto before = treeOf(at);
        EXPECT_EQ(Paths::refusalAsHome(at / c.home), c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(treeOf(at), before);
        } else {
            for (const char* kept : {"Documents", "Preferences", "Caches"})
                EXPECT_TRUE(fs::is_directory(at / c.home / kept)) << kept;
        }
    }
    EXPECT_EQ(Paths::refusalAsHome(""), "needs a folder, not an empty name");
    // A relative name is said as written, and a bare one is made in the working folder.
    fs::path working = fs::current_path();
    fs::current_path(at);
    EXPECT_EQ(Paths::refusalAsHome("afile/h"), "afile/h: afile is not a folder");
    EXPECT_EQ(Paths::refusalAsHome("gone/h"), "gone/h: gone is a link that leads nowhere");
    EXPECT_EQ(Paths::refusalAsHome("new"), "");
    EXPECT_EQ(Paths::refusalAsHome("new/"), "");
    // An option where the folder was due ("--home -h") is no home; a folder of such a name
    // is given with its folder in front.
    EXPECT_EQ(Paths::refusalAsHome("-h"),
              "needs a folder, not \"-h\" (a folder of that name is ./-h)");
    EXPECT_EQ(Paths::refusalAsHome("--help"),
              "needs a folder, not \"--help\" (a folder of that name is ./--help)");
    EXPECT_EQ(Paths::refusalAsHome("./-h"), "");
    fs::current_path(working);
}

// A home this user cannot write in, or one whose own folders are there but cannot be
// written in, is refused: the game would play on in it and keep nothing. A folder of the
// user's own is taken wherever it stands, also under a folder the user may not write in.
TEST(Paths, AHomeTheGameCannotWriteInIsRefused) {
    testsupport::TestHost host;
    const fs::path at = host.home() / "homes";
    using testsupport::AnotherUser;
    // Every folder is given to the user the check runs as; then some are closed to it.
    auto folder = [&](const fs::path& relative) {
        fs::create_directories(at / relative);
        for (fs::path step = relative; !step.empty(); step = step.parent_path())
            AnotherUser::own(at / step);
    };
    for (const char* made :
         {"readonly", "closed/mine", "rodocs/Documents", "roprefs/Preferences", "rocaches/Caches",
          "ropictures/Pictures", "roalbum/Pictures/Tottermere", "allro/Documents",
          "allro/Preferences", "spaced home \xc3\xbcnicode/Documents"})
        folder(made);
    AnotherUser::own(at);
    fs::create_symlink("closed/mine", at / "linked");
    for (const char* closed :
         {"readonly", "closed", "rodocs/Documents", "roprefs/Preferences", "rocaches/Caches",
          "ropictures/Pictures", "roalbum/Pictures/Tottermere", "allro/Documents",
          "allro/Preferences", "allro"})
        fs::permissions(at / closed, kReadOnly);
    struct Case {
        const char* home;
        const char* refusal; // empty: taken
    };
    const Case cases[] = {
        {"readonly", "readonly: no file can be written in it: Permission denied"},
        {"closed/h", "closed/h: no folder can be made in closed: Permission denied"},
        {"rodocs", "rodocs: rodocs/Documents: no file can be written in it: Permission denied"},
        {"roprefs",
         "roprefs: roprefs/Preferences: no file can be written in it: Permission denied"},
        {"rocaches", "rocaches: rocaches/Caches: no file can be written in it: Permission denied"},
        {"allro", "allro: no file can be written in it: Permission denied"},
        // Only the shop's save writes in the picture folder, and says when it fails.
        {"ropictures", ""},
        {"roalbum", ""},
        {"closed/mine", ""},
        {"linked", ""},
        {"spaced home \xc3\xbcnicode", ""},
        {"new", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const auto before = treeOf(at);
        EXPECT_EQ(AnotherUser::run(at, [&] { return Paths::refusalAsHome(c.home); }), c.refusal);
        if (*c.refusal != '\0') {
            EXPECT_EQ(treeOf(at), before);
        }
    }
    // Open again, so that the test's home can go.
    for (const auto& entry : fs::recursive_directory_iterator(at))
        if (entry.is_directory() && !entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
}

// Without a home override the game keeps its files in the XDG folders, the home most players
// have: one where no file can be written is refused as a --home is, where the game would
// play on and keep nothing. The user's own folders are taken, and so is a pictures folder
// where nothing can be written: only the shop's save writes there.
TEST(Paths, TheDefaultHomeIsRefusedWhereNoFileCanBeWritten) {
    testsupport::TestHost host;
    using testsupport::AnotherUser;
    const fs::path at = host.home() / "default";
    makeOpenAndReadOnly(at);
    // The variables take absolute names only, and the user may have no way through the
    // folders above `at`: they name its folders through the working folder of the check,
    // which is `at`.
    const std::string root = "/proc/self/cwd/";
    struct Case {
        const char* data;     // XDG_DATA_HOME
        const char* cache;    // XDG_CACHE_HOME
        const char* pictures; // XDG_PICTURES_DIR
        std::string refusal;  // empty: taken
    };
    const Case cases[] = {
        {"ro", "open/cache", "open/pictures",
         root + "ro/tottermere/Documents: no folder can be made in " + root +
             "ro: Permission denied"},
        {"open/data", "ro", "open/pictures",
         root + "ro/tottermere: no folder can be made in " + root + "ro: Permission denied"},
        {"open/data", "open/cache", "ro", ""},
        {"open/data", "open/cache", "open/pictures", ""},
        {"open", "open", "open", ""},
    };
    Paths::setHome(std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " " + c.cache + " " + c.pictures);
        ScopedEnv data("XDG_DATA_HOME", (root + c.data).c_str());
        ScopedEnv cache("XDG_CACHE_HOME", (root + c.cache).c_str());
        ScopedEnv pictures("XDG_PICTURES_DIR", (root + c.pictures).c_str());
        const auto before = treeOf(at);
        EXPECT_EQ(AnotherUser::run(at, [] { return Paths::refusalOfDefaultHome(); }), c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(treeOf(at), before);
        }
    }
    Paths::setHome(host.home());
    fs::permissions(at / "ro", fs::perms::owner_all, fs::perm_options::add);
}

// Whether a file can be written in a folder is found by writing one there: the permissions let
// the superuser write nearly anywhere, /proc included, where the game played on keeping
// nothing and a picture failed at the run's end. (Run by anyone else, /proc is refused on its
// permissions alone; the reason at the end of each refusal is the system's.)
TEST(Paths, WhereNoFileCanBeWrittenIsFoundByWritingThere) {
    testsupport::TestHost host;
    struct Case {
        const char* what;
        std::function<std::string()> check;
        std::string refusal; // up to the system's reason; empty: taken
    };
    const Case cases[] = {
        {"the folder /proc", [] { return Paths::refusalToWriteIn("/proc"); },
         "/proc: no file can be written in it: "},
        {"a folder to make in /proc", [] { return Paths::refusalToWriteIn("/proc/x"); },
         "/proc/x: no folder can be made in /proc: "},
        {"the home /proc", [] { return Paths::refusalAsHome("/proc"); },
         "/proc: no file can be written in it: "},
        {"a home in /proc", [] { return Paths::refusalAsHome("/proc/x/h"); },
         "/proc/x/h: no folder can be made in /proc: "},
        {"the default home in /proc",
         [&] {
             Paths::setHome(std::nullopt);
             ScopedEnv data("XDG_DATA_HOME", "/proc");
             std::string why = Paths::refusalOfDefaultHome();
             Paths::setHome(host.home());
             return why;
         },
         "/proc/tottermere/Documents: no folder can be made in /proc: "},
        // Only the shop's save writes in the picture folder, and says when it fails: the
        // game was refused before it started.
        {"the default home with its pictures in /proc",
         [&] {
             Paths::setHome(std::nullopt);
             ScopedEnv data("XDG_DATA_HOME", (host.home() / "data").c_str());
             ScopedEnv cache("XDG_CACHE_HOME", (host.home() / "cache").c_str());
             ScopedEnv pictures("XDG_PICTURES_DIR", "/proc");
             std::string why = Paths::refusalOfDefaultHome();
             Paths::setHome(host.home());
             return why;
         },
         ""},
        {"a folder of the test's", [&] { return Paths::refusalToWriteIn(host.home()); }, ""},
        {"a home of the test's", [&] { return Paths::refusalAsHome(host.home() / "h"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal = c.check();
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
            EXPECT_GT(refusal.size(), c.refusal.size()) << "the system's reason follows";
        }
    }
}

// A check that finds a folder writable keeps the folders it made for it: the program is about
// to write there. Two programs that check the same new folder at once (two copies of the game
// on a fresh home, tests that share a place) each find it writable and leave it there; where
// the first check removed what it made, the second one's probe, or its program's first
// save, found nothing. Each round checks a new folder, both trials at one moment.
TEST(Paths, TrialsOfOneNewFolderAtOnceEachFindItWritable) {
    testsupport::TestHost host;
    constexpr int kRounds = 100;
    auto folderOf = [&](int round) {
        return host.home() / ("round-" + std::to_string(round)) / "shared" / "new";
    };
    std::vector<std::string> refusals[2];
    {
        std::barrier together(2);
        std::vector<std::jthread> triers;
        for (auto& found : refusals)
            triers.emplace_back([&] {
                for (int round = 0; round < kRounds; ++round) {
                    together.arrive_and_wait();
                    if (std::string why = Paths::refusalToWriteIn(folderOf(round)); !why.empty())
                        found.push_back(why);
                }
            });
    }
    for (const auto& found : refusals)
        EXPECT_TRUE(found.empty()) << found.size() << " refused, first: " << found.front();
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(fs::is_directory(folderOf(round))) << folderOf(round) << " was not kept";
        EXPECT_TRUE(fs::is_empty(folderOf(round))) << "a probe is left in " << folderOf(round);
    }
}

// The same for two processes that check one new home at once, as two launches of the game,
// or two tools, on a fresh home do: both take it, and its folders are there for both.
TEST(Paths, TwoProcessesCheckingOneNewHomeAtOnceBothTakeIt) {
    testsupport::TestHost host;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path home = host.home() / ("round-" + std::to_string(round)) / "home";
        // Both wait for the end of `go` and then check at once; each answers on a pipe.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        struct Checker {
            pid_t pid = -1;
            int answer = -1;
        } checkers[2];
        for (auto& checker : checkers) {
            int answer[2];
            if (::pipe(answer) != 0) {
                ADD_FAILURE() << "no pipe for a checker";
                break;
            }
            checker.pid = ::fork();
            if (checker.pid < 0) {
                ADD_FAILURE() << "no process for a checker";
                ::close(answer[0]);
                ::close(answer[1]);
                break;
            }
            if (checker.pid == 0) {
                ::close(go[1]);
                ::close(answer[0]);
                char none = 0;
                if (::read(go[0], &none, 1) != 0)
                    ::_exit(3);
                std::string why = Paths::refusalAsHome(home);
                bool whole =
                    ::write(answer[1], why.data(), why.size()) == static_cast<ssize_t>(why.size());
                ::_exit(whole ? 0 : 4);
            }
            ::close(answer[1]);
            checker.answer = answer[0];
        }
        ::close(go[0]);
        ::close(go[1]);
        for (auto& checker : checkers) {
            if (checker.pid < 0)
                continue;
            std::string why;
            char buffer[512];
            for (ssize_t got; (got = ::read(checker.answer, buffer, sizeof buffer)) > 0;)
                why.append(buffer, static_cast<std::size_t>(got));
            ::close(checker.answer);
            int status = -1;
            EXPECT_EQ(::waitpid(checker.pid, &status, 0), checker.pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(why, "");
        }
        for (const char* kept : {"Documents", "Preferences", "Caches"})
            EXPECT_TRUE(fs::is_directory(home / kept)) << kept << " was not kept";
    }
}

// An empty name is the working folder, for every caller alike: it was tried as a folder to
// make in ".", which none can be ("no folder can be made in .: No such file or directory").
TEST(Paths, AnEmptyNameIsTheWorkingFolder) {
    testsupport::TestHost host;
    using testsupport::AnotherUser;
    const fs::path at = host.home() / "working";
    makeOpenAndReadOnly(at);
    struct Case {
        const char* working;
        const char* refusal; // empty: taken
    };
    const Case cases[] = {
        {"open", ""},
        {"ro", ".: no file can be written in it: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.working);
        EXPECT_EQ(AnotherUser::run(at / c.working, [] { return Paths::refusalToWriteIn(""); }),
                  c.refusal);
        EXPECT_TRUE(fs::is_empty(at / c.working));
    }
    fs::permissions(at / "ro", fs::perms::owner_all, fs::perm_options::add);
}

// The password database as a test gives it: the account's home, or no entry at all.
std::optional<fs::path> accountWithAHome(uid_t) {
    return fs::path("/accounts/player");
}
std::optional<fs::path> accountWithoutAnEntry(uid_t) {
    return std::nullopt;
}

// Without HOME the account's home in the password database is the home, as for the shell and
// other programs: the game kept the player's progress in /tmp/.local/share, gone at the next
// restart and open to every other user. An XDG folder that is set needs no home at all; an
// account the database names no home for has none, and the folders that need one have no
// place. (The database is a stand-in: the user the tests run as may have no entry.)
TEST(Paths, WithoutHomeTheAccountsHomeIsTaken) {
    testsupport::TestHost host;
    const fs::path accountHome = "/accounts/player";
    const fs::path set = host.home() / "set";
    const std::string noHome = "no home folder: HOME is not set, and the password database "
                               "names none for user " +
                               std::to_string(::getuid());
    using Variable = std::optional<std::string>; // nothing: unset
    struct Case {
        const char* what;
        Paths::AccountHomeLookup account;
        Variable home;  // HOME
        Variable data;  // XDG_DATA_HOME
        Variable cache; // XDG_CACHE_HOME
        std::optional<fs::path> documents;
        std::optional<fs::path> caches;
        std::string problem; // userHomeProblem
    };
    const Case cases[] = {
        {"no HOME",
         accountWithAHome,
         {},
         {},
         {},
         accountHome / ".local/share/tottermere/Documents",
         accountHome / ".cache/tottermere",
         ""},
        {"an empty HOME",
         accountWithAHome,
         "",
         {},
         {},
         accountHome / ".local/share/tottermere/Documents",
         accountHome / ".cache/tottermere",
         ""},
        {"a HOME",
         accountWithAHome,
         set.string(),
         {},
         {},
         set / ".local/share/tottermere/Documents",
         set / ".cache/tottermere",
         ""},
        {"no HOME, and the XDG folders",
         accountWithAHome,
         {},
         (set / "data").string(),
         (set / "cache").string(),
         set / "data/tottermere/Documents",
         set / "cache/tottermere",
         ""},
        {"no HOME, and a relative XDG folder",
         accountWithAHome,
         {},
         "data",
         {},
         accountHome / ".local/share/tottermere/Documents",
         accountHome / ".cache/tottermere",
         ""},
        {"no HOME, and no entry", accountWithoutAnEntry, {}, {}, {}, {}, {}, noHome},
        {"no HOME and no entry, but the XDG folders",
         accountWithoutAnEntry,
         {},
         (set / "data").string(),
         (set / "cache").string(),
         set / "data/tottermere/Documents",
         set / "cache/tottermere",
         noHome},
        {"a HOME, and no entry",
         accountWithoutAnEntry,
         set.string(),
         {},
         {},
         set / ".local/share/tottermere/Documents",
         set / ".cache/tottermere",
         ""},
    };
    auto value = [](const Variable& variable) { return variable ? variable->c_str() : nullptr; };
    // The real lookup and the test's home come back however the test ends: a failing ASSERT
    // returns at once, and the stand-in would answer every later test of the program.
    struct StandInsGoBack {
        fs::path home;
        ~StandInsGoBack() {
            Paths::setAccountHomeLookupForTesting(nullptr);
            Paths::setHome(home);
        }
    } goBack{host.home()};
    Paths::setHome(std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Paths::setAccountHomeLookupForTesting(c.account);
        ScopedEnv home("HOME", value(c.home));
        ScopedEnv data("XDG_DATA_HOME", value(c.data));
        ScopedEnv cache("XDG_CACHE_HOME", value(c.cache));
        ScopedEnv pictures("XDG_PICTURES_DIR", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        auto folders = Paths::keptFolders(std::nullopt);
        if (c.documents) {
            ASSERT_FALSE(folders.empty());
            EXPECT_EQ(folders[0], *c.documents);
        } else {
            EXPECT_TRUE(folders.empty()) << folders.front();
        }
        EXPECT_EQ(Paths::defaultCaches(), c.caches);
        EXPECT_EQ(Paths::userHomeProblem(), c.problem);
    }
}

// A picture the game or levelplay is asked to write cannot stand where the home is or is to
// be made, nor where the game keeps its files in it: one write would fail at the end, or
// take the other's place. Anywhere else it is taken, also right in the home.
TEST(Paths, APictureThatWouldMeetTheHomesFilesIsRefused) {
    testsupport::TestHost host;
    const fs::path at = host.home() / "places";
    fs::create_directories(at / "folder");
    fs::create_symlink("folder", at / "linked");
    const std::string root = at.string() + "/";
    struct Case {
        const char* picture;
        const char* home;
        std::string clash; // empty: taken
    };
    const Case cases[] = {
        {"g", "g", "it is the home itself (--home " + root + "g)"},
        {"h/../g", "g/", "it is the home itself (--home " + root + "g/)"},
        {"linked", "folder", "it is the home itself (--home " + root + "folder)"},
        {"p.png", "p.png/h", "the home (--home " + root + "p.png/h) is made inside it"},
        {"h/Documents", "h",
         "the game keeps its files in " + root + "h/Documents (--home " + root + "h)"},
        {"h/Documents/shot.png", "h",
         "the game keeps its files in " + root + "h/Documents (--home " + root + "h)"},
        {"h/Preferences/shot.png", "h",
         "the game keeps its files in " + root + "h/Preferences (--home " + root + "h)"},
        {"h/Caches/deeper/shot.png", "h",
         "the game keeps its files in " + root + "h/Caches (--home " + root + "h)"},
        {"h/Pictures", "h",
         "the game keeps its files in " + root + "h/Pictures/Tottermere (--home " + root + "h)"},
        {"h/Pictures/Tottermere/Stamp 1.png", "h",
         "the game keeps its files in " + root + "h/Pictures/Tottermere (--home " + root + "h)"},
        {"folder/Documents/shot.png", "linked",
         "the game keeps its files in " + root + "linked/Documents (--home " + root + "linked)"},
        {"h/shot.png", "h", ""},
        {"h/Pictures/shot.png", "h", ""},
        {"h/Documents.png", "h", ""},
        {"hx/Documents/shot.png", "h", ""},
        {"h.png", "h", ""},
        {"elsewhere/shot.png", "h", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(Paths::clashWithHome(at / c.picture, at / c.home), c.clash);
    }
}

TEST(Settings, EnvironmentNamesAreUpperSnakeCase) {
    EXPECT_EQ(Settings::environmentName(Settings::kOstranaApplicationSecret),
              "TOTTERMERE_OSTRANA_APPLICATION_SECRET");
    EXPECT_EQ(Settings::environmentName(Settings::kGameCenterIdentifierPrefix),
              "TOTTERMERE_GAME_CENTER_IDENTIFIER_PREFIX");
}

TEST(Settings, TheEnvironmentWinsOverTheFileAndAbsentKeysAreNotSet) {
    testsupport::TestHost host;
    fs::path file = host.home() / "settings.conf";
    std::ofstream(file) << "# build settings\n"
                           "gameCenter.identifierPrefix = com.example.tottermere\n"
                           "analytics.apiKey = file-key\n"
                           "a line without an equals sign\n";
    ScopedEnv settings("TOTTERMERE_SETTINGS", file.c_str());
    ScopedEnv key("TOTTERMERE_ANALYTICS_API_KEY", "env-key");
    platform::Log::Capture log;
    Settings::reload();
    EXPECT_EQ(Settings::get(Settings::kGameCenterIdentifierPrefix), "com.example.tottermere");
    EXPECT_EQ(Settings::get(Settings::kAnalyticsApiKey), "env-key");
    EXPECT_FALSE(Settings::get(Settings::kOstranaApplicationId).has_value());
    EXPECT_EQ(log.count("has no '='"), 1u);
    EXPECT_EQ(Settings::origin(Settings::kGameCenterIdentifierPrefix),
              "the settings file " + file.string());
    EXPECT_EQ(Settings::origin(Settings::kAnalyticsApiKey), "TOTTERMERE_ANALYTICS_API_KEY");
    EXPECT_EQ(Settings::origin(Settings::kOstranaApplicationId), "");
}

// The legal pages once took three complete addresses; a deployment that still sets them
// hears that they are no longer read, from the file or from the environment.
TEST(Settings, TheLegalPagesOldAddressesAreNamedAsNoLongerRead) {
    testsupport::TestHost host;
    fs::path file = host.home() / "settings.conf";
    std::ofstream(file) << "legal.licenceAddress = https://legal.example.test/licence\n"
                           "legal.privacyAddress =\n"
                           "legal.host = legal.example.test\n";
    ScopedEnv settings("TOTTERMERE_SETTINGS", file.c_str());
    ScopedEnv terms("TOTTERMERE_LEGAL_TERMS_ADDRESS", "https://legal.example.test/terms");
    platform::Log::Capture log;
    Settings::reload();
    EXPECT_EQ(log.count("The setting legal.licenceAddress (in the settings file " + file.string() +
                        ") is no longer read: set legal.host"),
              1u);
    EXPECT_EQ(log.count("The setting legal.termsAddress (in TOTTERMERE_LEGAL_TERMS_ADDRESS) is "
                        "no longer read: set legal.host"),
              1u);
    EXPECT_EQ(log.count("legal.privacyAddress"), 0u) << "an empty line sets nothing";
    EXPECT_EQ(Settings::get(Settings::kLegalHost), "legal.example.test");
    EXPECT_NE(Settings::describe().find("legal.host = legal.example.test\n"), std::string::npos);
}

TEST(Settings, SecretsAreNeverShown) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kOstranaApplicationSecret,
                                 "abcdefghij0123456789abcdefghij");
    Settings::overrideForTesting(Settings::kGameCenterIdentifierPrefix, "com.example.t");
    Settings::overrideForTesting(Settings::kOstranaSalt1, "dummySaltOne");
    Settings::overrideForTesting(Settings::kOstranaSalt2, "dummy-2");
    std::string text = Settings::describe();
    EXPECT_EQ(text.find("abcdefghij0123456789"), std::string::npos);
    EXPECT_EQ(text.find("dummySaltOne"), std::string::npos);
    EXPECT_EQ(text.find("dummy-2"), std::string::npos);
    EXPECT_NE(text.find("ostrana.salt1 = (set)"), std::string::npos);
    EXPECT_NE(text.find("ostrana.caFile = (not set)"), std::string::npos);
    EXPECT_NE(text.find("ostrana.applicationSecret = (set)"), std::string::npos);
    EXPECT_NE(text.find("gameCenter.identifierPrefix = com.example.t"), std::string::npos);
    EXPECT_TRUE(Settings::isSecret(Settings::kAnalyticsApiKey));
    EXPECT_FALSE(Settings::isSecret(Settings::kStoreAddress));
}

TEST(Random, SeededSourcesRepeatAndStayInRange) {
    platform::Random::seed(42);
    std::vector<long> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(platform::Random::random());
    platform::Random::seed(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(platform::Random::random(), first[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LT(platform::Random::arc4randomUniform(7), 7u);
        long r = platform::Random::random();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 0x7fffffffL);
    }
    EXPECT_EQ(platform::Random::arc4randomUniform(0), 0u);
}

} // namespace
