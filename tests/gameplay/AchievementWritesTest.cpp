// When the achievement progress of a level reaches the user-defaults file: not at every event
// of the play, but at the level's end, in one write, so that a process ended right after it
// finds everything the level did.
#include "GameplayStage.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// What can be seen of the file from outside: each atomic write replaces it with a new one.
using Stamp = std::tuple<ino_t, long, long, off_t>;

Stamp stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

// Every key the game keeps in memory, as a process started from the file would find it.
void expectFileHoldsWhatIsInMemory(const std::filesystem::path& file) {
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

TEST(AchievementWrites, AWonLevelWritesItsProgressOnceAtItsEndAndAKillThereKeepsIt) {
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
        Stamp last = stampOf(file);
        int writesInPlay = 0;
        int writesAtEnd = 0;
        bool checkedAtEnd = false;
        LevelScriptPlayer player(stage.host.window(), *stage.screen,
                                 [&](double seconds) { stage.host.advance(seconds); });
        player.onTick = [&](int) {
            Stamp now = stampOf(file);
            bool changed = now != last;
            last = now;
            bool ended = stage.screen->progress().levelCompleteReached;
            if (!ended) {
                writesInPlay += changed ? 1 : 0;
                return;
            }
            writesAtEnd += changed ? 1 : 0;
            if (!checkedAtEnd) {
                // Killed on the tick the level ended: the file holds all the level did.
                checkedAtEnd = true;
                expectFileHoldsWhatIsInMemory(file);
            }
        };
        auto outcome = player.play(*script);
        ASSERT_TRUE(outcome.won) << outcome.how;
        // The jar has landed; the level ends as its level-complete view opens.
        for (int tick = 0; tick < 600 && !checkedAtEnd; ++tick) {
            stage.ticks(1);
            player.onTick(0);
        }
        EXPECT_TRUE(checkedAtEnd);
        EXPECT_EQ(writesInPlay, 0) << "no write while the level is played";
        EXPECT_EQ(writesAtEnd, 1) << "one write at its end";

        // Going to the background writes what the level-complete view reported since.
        platform::Application::shared().sendToBackground();
        expectFileHoldsWhatIsInMemory(file);
    }
}

// A retry ends the attempt: what it did is written before the next begins.
TEST(AchievementWrites, ARetryWritesTheEndedAttempt) {
    GameplayStage stage(1);
    ASSERT_TRUE(stage.screen);
    stage.ticks(200);
    const auto file = platform::UserDefaults::standard().path();
    Stamp before = stampOf(file);
    stage.screen->reset();
    EXPECT_NE(stampOf(file), before);
    expectFileHoldsWhatIsInMemory(file);
}

} // namespace
