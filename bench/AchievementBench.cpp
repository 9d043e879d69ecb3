// The cost of the achievement rules during play. The stored list is the only copy, so
// each rule reads the 40 archived records from user defaults and stores them back for every
// achievement whose progress changes, handing the store to the defaults' writer thread;
// `SynchroniseAtTheEndOfALevel` measures a level's changes with the wait for their write.
#include "app/AchievementManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TemporaryHome {
    std::filesystem::path folder;
    TemporaryHome() {
        std::string pattern = std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX";
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        platform::Paths::setHome(folder);
        platform::UserDefaults::resetStandard();
    }
    ~TemporaryHome() {
        platform::UserDefaults::resetStandard();
        platform::Paths::setHome(std::nullopt);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

// The stored achievement list in a fresh temporary home; false, with the benchmark skipped,
// when there is no temporary folder.
bool listInHome(const TemporaryHome& home, benchmark::State& state) {
    if (home.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    AchievementManager().initializeAllAchievements();
    return true;
}

// One bar slid without a spill: six achievements report the new streak. Every fifth call
// is the spill that resets it, so the streak never completes and every call writes.
void SlideWithoutSpill(benchmark::State& state) {
    TemporaryHome home;
    if (!listInHome(home, state))
        return;
    AchievementManager manager;
    int calls = 0;
    for (auto _ : state) {
        if (++calls % 5 == 0)
            manager.removeAllForSliderAchievement();
        else
            manager.checkSliderAchievement();
    }
}
BENCHMARK(SlideWithoutSpill)->Unit(benchmark::kMicrosecond);

// A slide and a spill, then waiting until the file holds them (as going to the background
// does).
void SynchroniseAtTheEndOfALevel(benchmark::State& state) {
    TemporaryHome home;
    if (!listInHome(home, state))
        return;
    AchievementManager manager;
    for (auto _ : state) {
        manager.checkSliderAchievement();
        manager.removeAllForSliderAchievement();
        if (!platform::UserDefaults::standard().synchronize()) {
            state.SkipWithError("the defaults file could not be written");
            break;
        }
    }
}
BENCHMARK(SynchroniseAtTheEndOfALevel)->Unit(benchmark::kMillisecond);

// The level-start query: read and decode the 40 records, pick up to three.
void SelectForLevelStart(benchmark::State& state) {
    TemporaryHome home;
    AchievementManager manager;
    manager.initializeAllAchievements();
    manager.checkAchievementToUnlockForLevel(6);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.selectAchievementsForLevelID(6));
}
BENCHMARK(SelectForLevelStart)->Unit(benchmark::kMicrosecond);

} // namespace
