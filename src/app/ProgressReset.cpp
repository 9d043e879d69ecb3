#include "app/ProgressReset.h"

#include "app/AchievementManager.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <filesystem>
#include <system_error>

using platform::Value;

namespace {

// The pack files a reset deletes: the five packs, and a sixth slot of the pack room.
constexpr int kPackFiles = 6;

void step(ProgressReset::Step done) {
    if (auto& hook = ProgressReset::afterStep())
        hook(done);
}

} // namespace

std::function<void(ProgressReset::Step)>& ProgressReset::afterStep() {
    static std::function<void(Step)> hook;
    return hook;
}

bool ProgressReset::run(bool achievements) {
    Value root = ProgressStore::defaultProgressFile();
    // The gift was given to this installation, not to this progress: it stays given.
    if (ProgressStore::holidayGiftGiven())
        root.set(ProgressStore::kHolidayGiftEntry, Value::dictionary().set("done", 1));
    root.set(ProgressStore::kResetEntry,
             Value::dictionary().set("achievements", achievements ? 1 : 0));
    if (!ProgressStore::writeProgressFile(root)) {
        platform::Log::write("Progress reset: the progress file could not be written; "
                             "nothing was reset");
        return false;
    }
    step(Step::Marked);
    finish(achievements);
    return true;
}

bool ProgressReset::finishInterrupted() {
    auto root = ProgressStore::readProgressFile();
    if (!root || !(*root)[ProgressStore::kResetEntry].isDictionary())
        return false;
    platform::Log::write("Progress reset: finishing a reset that was interrupted");
    bool achievements =
        ProgressStore::count((*root)[ProgressStore::kResetEntry]["achievements"]).value_or(0) != 0;
    finish(achievements);
    return true;
}

bool ProgressReset::finish(bool achievements) {
    bool deleted = true;
    for (int pack = 0; pack < kPackFiles; ++pack) {
        std::error_code error;
        std::filesystem::path file = ProgressStore::packFilePath(pack);
        std::filesystem::remove(file, error);
        if (error) {
            deleted = false;
            platform::Log::write("Progress reset: cannot delete " + file.string() + ": " +
                                 error.message());
        }
    }
    step(Step::PackFilesDeleted);
    if (achievements) {
        // The manager keeps nothing in memory: any instance resets the stored list.
        AchievementManager manager;
        manager.resetAllAchievements();
        manager.initializeAllAchievements();
        // Achievement progress is written behind the game; a reset is on disk before its
        // step is done.
        platform::UserDefaults::standard().synchronize();
        step(Step::AchievementsReset);
    }
    if (!deleted) {
        platform::Log::write("Progress reset: left marked, to be finished at the next launch");
        return false;
    }
    auto root = ProgressStore::readProgressFile();
    if (!root)
        return false;
    root->erase(ProgressStore::kResetEntry);
    if (!ProgressStore::writeProgressFile(*root))
        return false;
    step(Step::Finished);
    return true;
}
