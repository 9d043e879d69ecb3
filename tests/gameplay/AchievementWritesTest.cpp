// When the achievement progress of a level reaches the user-defaults file: every change is
// handed at once to the defaults' writer thread, so the file follows the level as it is
// played, and a kill at any moment loses at most the changes of the write in flight.
#include "GameplayStage.h"

#include "app/AchievementManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/GameCenter.h"
#include "platform/ui/Application.h"
#include "shared/SharedServices.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every key the game keeps in memory, as a process started from the file would find it.
void expectFileHoldsWhatIsInMemory(const fs::path& file) {
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(defaults.hasUnwrittenChanges());
    platform::UserDefaults restarted(file);
    for (const char* key : {"allachievementdata", "replayCount", "sliderCount", "icebreakerCount",
                            "teleportingCount", "canonCount", "RollingArr", "Power0"})
        EXPECT_EQ(restarted.object(key), defaults.object(key)) << key;
    // Read by a reader that shares no code with the game: the forty records are there.
    auto leaves = readIndependently(file);
    int records = 0;
    for (const auto& [path, value] : leaves)
        if (path.rfind("allachievementdata.", 0) == 0)
            ++records;
    EXPECT_EQ(records, 40);
}

struct SolvedLevel {
    const char* name;
    int level;
};

// A won level's progress reaches the file while the game goes on, and going to the
// background waits for what the level-complete view reported.
TEST(AchievementWrites, AWonLevelsProgressReachesTheFileAndTheBackgroundWaitsForIt) {
    for (const SolvedLevel& c : {SolvedLevel{"level 1", 1}, SolvedLevel{"level 34", 34},
                                 SolvedLevel{"rope level 88", 88}}) {
        SCOPED_TRACE(c.name);
        GameplayStage stage(c.level);
        ASSERT_TRUE(stage.screen);
        std::string error;
        auto script = LevelScript::load(
            (platform::Paths::bundle() / "levels" / "tablet" /
             ("level-0" + std::to_string(c.level / 10) + std::to_string(c.level % 10) + ".json"))
                .string(),
            error);
        ASSERT_TRUE(script) << error;
        const auto file = platform::UserDefaults::standard().path();
        LevelScriptPlayer player(stage.host.window(), *stage.screen,
                                 [&](double seconds) { stage.host.advance(seconds); });
        auto outcome = player.play(*script);
        ASSERT_TRUE(outcome.won) << outcome.how;
        for (int tick = 0; tick < 600 && !stage.screen->progress().levelCompleteReached; ++tick)
            stage.ticks(1);
        ASSERT_TRUE(stage.screen->progress().levelCompleteReached);
        // The level's streak is on its way to the file without anyone asking for it.
        bool onDisk = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!onDisk && std::chrono::steady_clock::now() < deadline) {
            auto read = platform::PropertyList::readFile(file);
            onDisk = read && (*read)["replayCount"][0].integerValue() == c.level;
            if (!onDisk)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(onDisk) << "the won level never reached the file";
        EXPECT_EQ(readIndependently(file)["replayCount.0"], std::to_string(c.level));

        platform::Application::shared().sendToBackground();
        expectFileHoldsWhatIsInMemory(file);
    }
}

// ---------------------------------------------------------------------------------------
// A kill during a level. The sweep runs the level in a child process started afresh from
// this test program (a forked copy of it would write on its main thread, having no writer
// thread of its own), once to its end, which counts the writes of the defaults, then killed
// at writes spread over them from the first to the last, before and after their rename.
// (Under the sanitizers a change takes about as long as a write, so nearly every change is
// a write of its own: every one of them would take the sweep a quarter of an hour.)

// "<write> <before|after> <journal>": set in the child's environment; a child whose write
// never comes runs to its end.
constexpr const char* kChildVariable = "TOTTERMERE_DEFAULTS_KILL_CHILD";
constexpr int kNever = 1 << 30;
// Kills on each side of the rename.
constexpr int kKillPoints = 8;
constexpr int kBursts = 3;
constexpr int kChangesPerBurst = 6;
// Slides of the streak made before the sweep's level, so that its last burst completes
// "Slider" (five).
constexpr int kSlidesBefore = 2;
constexpr int kBottles = 5;

// One frame's burst of counter changes, the g-th of the level: each counter moves on by one.
// The third completes "Slider", "Hattrick" (three levels in a row) and "Smash it" (15
// bottles).
void changeCounters(AchievementManager& manager, int g) {
    manager.checkSliderAchievement();                      // "sliderCount" = 2 + g
    manager.checkCanonAchievement();                       // "canonCount" = g
    manager.checkReplayAchievementWithLevelID(g);          // "replayCount" = 1 … g
    manager.checkRollingBottleAchievement(0, g, kBottles); // "RollingArr" = {"1": 5} … {"g": 5}
    manager.checkWithoutPowerAchievementWithLevelID(g, 0); // "Power0" = 1 … g
    manager.checkIceBreakerAchievement();                  // "icebreakerCount" = g
}

// How many of the changes above, in their order, a file's leaves hold: -1 when they are no
// prefix of them (a change missing before one that is there, or a value never made).
int changesHeld(const std::map<std::string, std::string>& leaves) {
    auto number = [&](const std::string& key) {
        auto found = leaves.find(key);
        return found == leaves.end() ? 0 : std::atoi(found->second.c_str());
    };
    // A list whose entry i holds i + 1 (RollingArr's: a dictionary of i + 1 → 5); its
    // length, or -1.
    auto list = [&](const std::string& key, bool dictionaries) {
        int length = 0;
        for (;; ++length) {
            std::string entry = key + "." + std::to_string(length);
            if (dictionaries)
                entry += "." + std::to_string(length + 1);
            auto found = leaves.find(entry);
            if (found == leaves.end())
                break;
            if (found->second != std::to_string(dictionaries ? kBottles : length + 1))
                return -1;
        }
        return length;
    };
    int slides = number("sliderCount") - kSlidesBefore;
    int counts[kChangesPerBurst] = {slides,
                                    number("canonCount"),
                                    list("replayCount", false),
                                    list("RollingArr", true),
                                    list("Power0", false),
                                    number("icebreakerCount")};
    int bursts = counts[0];
    int made = 0;
    while (made < kChangesPerBurst && counts[made] == bursts)
        ++made;
    for (int i = made; i < kChangesPerBurst; ++i)
        if (counts[i] != bursts - 1 || bursts == 0)
            return -1;
    return (bursts - (made == kChangesPerBurst ? 0 : 1)) * kChangesPerBurst +
           (made == kChangesPerBurst ? 0 : made);
}

// The numbers of a value as the independent reader prints them ("RollingArr.0.1=5"), read
// here by the game's own reader: the child's look at the file while it plays.
void addLeaves(const std::string& path, const platform::Value& value,
               std::map<std::string, std::string>& leaves) {
    auto below = [&](const std::string& name) { return path.empty() ? name : path + "." + name; };
    if (const auto* dictionary = value.dictionaryValue()) {
        for (const auto& [key, entry] : *dictionary)
            addLeaves(below(key), entry, leaves);
    } else if (const auto* entries = value.arrayValue()) {
        for (std::size_t i = 0; i < entries->size(); ++i)
            addLeaves(below(std::to_string(i)), (*entries)[i], leaves);
    } else if (value.type() == platform::Value::Type::Integer) {
        leaves[path] = std::to_string(value.integerValue());
    }
}

// The child's kill: at its n-th rename of the defaults file, before or after it. The rename
// runs on the writer's thread; the main thread goes on meanwhile.
struct ChildKill {
    int at = 0;
    bool afterRename = false;
    std::string file;
    std::atomic<int> renames{0};
};

ChildKill& childKill() {
    static ChildKill kill;
    return kill;
}

int killingRename(const char* from, const char* to) {
    ChildKill& kill = childKill();
    if (kill.file != to || ++kill.renames < kill.at)
        return ::rename(from, to);
    if (kill.afterRename && ::rename(from, to) != 0)
        std::_Exit(5);
    ::kill(::getpid(), SIGKILL);
    std::_Exit(6); // never reached
}

void note(int journal, const std::string& line) {
    std::string text = line + "\n";
    if (::write(journal, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ADD_FAILURE() << "cannot write the journal";
}

// The child: a level open on the real gameplay screen, three bursts of counter changes, each
// followed by frames until the file holds it (within 30 s on the wall clock: a store that
// wrote only at the end of a level would never get there).
void playAndBeKilled(const std::string& killPlan) {
    std::istringstream in(killPlan);
    std::string point, journalPath;
    in >> childKill().at >> point >> journalPath;
    childKill().afterRename = point == "after";
    int journal = ::open(journalPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(journal, 0);
    GameplayStage stage(1, platform::Screen::tablet(), std::nullopt, [] {
        platform::Settings::overrideForTesting(platform::Settings::kGameCenterIdentifierPrefix,
                                               std::string("org.example.tottermere"));
        platform::GameCenter::resetShared();
    });
    ASSERT_TRUE(stage.screen);
    auto& manager = *sharedServices().achievementManager;
    for (int slide = 0; slide < kSlidesBefore; ++slide)
        manager.checkSliderAchievement();
    auto& defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(defaults.synchronize());
    childKill().file = defaults.path().string();
    note(journal, "file " + childKill().file);
    note(journal, "gamecenter " + (platform::Paths::preferences() / "GameCenter.plist").string());
    platform::PropertyList::setRenameFunctionForTesting(&killingRename);
    for (int g = 1; g <= kBursts; ++g) {
        changeCounters(manager, g);
        const int wanted = g * kChangesPerBurst;
        int held = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (held != wanted && std::chrono::steady_clock::now() < deadline) {
            stage.ticks(1);
            std::map<std::string, std::string> leaves;
            if (auto read = platform::PropertyList::readFile(defaults.path()))
                addLeaves("", *read, leaves);
            held = changesHeld(leaves);
        }
        ASSERT_EQ(held, wanted) << "burst " << g << " never reached the file during the level";
        note(journal, "confirmed " + std::to_string(g));
    }
    note(journal, "writes " + std::to_string(childKill().renames.load()));
    ::close(journal);
}

// The journal's lines: the files, and the last burst the child saw on disk.
struct Journal {
    fs::path file;
    fs::path gameCenter;
    int confirmed = 0;
    /// How many writes of the defaults a child that ran to its end made.
    int writes = 0;
};

Journal readJournal(const fs::path& path) {
    Journal journal;
    std::ifstream in(path);
    std::string word, rest;
    while (in >> word && std::getline(in >> std::ws, rest)) {
        if (word == "file")
            journal.file = rest;
        else if (word == "gamecenter")
            journal.gameCenter = rest;
        else if (word == "confirmed")
            journal.confirmed = std::atoi(rest.c_str());
        else if (word == "writes")
            journal.writes = std::atoi(rest.c_str());
    }
    return journal;
}

enum class ChildEnd { Killed, Finished, Failed };

// Runs this test again in a new process, as the child of kill `n`; its output goes to
// `output`.
ChildEnd runChild(int n, bool afterRename, const fs::path& folder, const fs::path& output) {
    std::string killPlan = std::string(kChildVariable) + "=" + std::to_string(n) +
                           (afterRename ? " after " : " before ") + (folder / "journal").string();
    std::string temporary = "TMPDIR=" + folder.string();
    std::vector<std::string> environment = {killPlan, temporary};
    for (char** variable = environ; *variable; ++variable) {
        std::string entry = *variable;
        if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind(kChildVariable, 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::string program = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {program.data(), filter.data(), nullptr};
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return ChildEnd::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::Killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ChildEnd::Finished;
    return ChildEnd::Failed;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a kill left: the file holds every change of the bursts the child saw written, plus
// a prefix of the burst under way, nothing more; the write cut before its rename held no less
// than the file; what Game Center had as done is done in the file.
void checkWhatTheKillLeft(const Journal& journal, bool afterRename) {
    ASSERT_FALSE(journal.file.empty());
    int held = changesHeld(readIndependently(journal.file));
    EXPECT_GE(held, journal.confirmed * kChangesPerBurst)
        << "a change written before the write in flight is missing";
    EXPECT_LE(held, (journal.confirmed + 1) * kChangesPerBurst);
    if (!afterRename) {
        int temporaries = 0;
        for (const auto& entry : fs::directory_iterator(journal.file.parent_path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("." + journal.file.filename().string() + ".", 0) != 0)
                continue;
            ++temporaries;
            int inFlight = changesHeld(readIndependently(entry.path()));
            EXPECT_GE(inFlight, held) << "the write in flight held less than the file";
            EXPECT_LE(inFlight, (journal.confirmed + 1) * kChangesPerBurst);
        }
        EXPECT_EQ(temporaries, 1) << "the write cut before its rename";
    }
    std::map<std::string, std::string> reported;
    if (fs::exists(journal.gameCenter))
        reported = readIndependently(journal.gameCenter);
    platform::UserDefaults stored(journal.file);
    const platform::Value list = stored.object("allachievementdata");
    const auto* blobs = list.arrayValue();
    ASSERT_TRUE(blobs);
    for (const auto& blob : *blobs) {
        auto record =
            blob.dataValue() ? AchievementData::initWithCoder(*blob.dataValue()) : std::nullopt;
        ASSERT_TRUE(record);
        if (reported["achievements." + record->GCID] == "100") {
            EXPECT_TRUE(record->isCompleted()) << record->title << ": Game Center heard first";
        }
    }
}

TEST(AchievementWrites, AKillAtAnyWriteDuringALevelLosesAtMostTheWriteInFlight) {
    if (const char* killPlan = std::getenv(kChildVariable)) {
        playAndBeKilled(killPlan);
        return;
    }
    // Runs one child in a folder of its own and checks what a kill left; its end and journal.
    auto run = [](int n, bool afterRename) {
        std::pair<ChildEnd, Journal> result{ChildEnd::Failed, {}};
        std::string pattern = (fs::temp_directory_path() / "tottermere-kill-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return result;
        const fs::path folder = pattern;
        result.first = runChild(n, afterRename, folder, folder / "output");
        result.second = readJournal(folder / "journal");
        if (result.first == ChildEnd::Failed)
            ADD_FAILURE() << "the child failed:\n" << contentsOf(folder / "output");
        else if (result.first == ChildEnd::Killed)
            checkWhatTheKillLeft(result.second, afterRename);
        else
            EXPECT_EQ(result.second.confirmed, kBursts);
        std::error_code error;
        fs::remove_all(folder, error);
        return result;
    };
    auto [end, whole] = run(kNever, false);
    ASSERT_EQ(end, ChildEnd::Finished);
    // Each burst is written while the level goes on (the child waits for it), so the first
    // writes come in every run; how many follow varies with the threads' timing.
    ASSERT_GE(whole.writes, kBursts);
    std::vector<int> points;
    for (int n = 1; n <= kBursts; ++n)
        points.push_back(n);
    for (int k = 1; k <= kKillPoints - kBursts; ++k)
        points.push_back(kBursts + k * (whole.writes - kBursts) / (kKillPoints - kBursts));
    points.erase(std::unique(points.begin(), points.end()), points.end());
    int kills = 0;
    for (bool afterRename : {false, true}) {
        SCOPED_TRACE(afterRename ? "after the rename" : "before the rename");
        for (int n : points) {
            SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(whole.writes));
            auto [ended, journal] = run(n, afterRename);
            ASSERT_NE(ended, ChildEnd::Failed);
            // A late write may not come in this run: it ended whole instead.
            EXPECT_TRUE(ended == ChildEnd::Killed || n > kBursts) << "it was not killed";
            kills += ended == ChildEnd::Killed ? 1 : 0;
        }
    }
    EXPECT_GE(kills, 2 * kBursts);
}

} // namespace
