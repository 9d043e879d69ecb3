/*
 * Brings the pack files into line with the marks in the progress file, after clearing what
 * interrupted writes left behind. The win and purchase repairs each read the progress file anew,
 * take one mark from it and leave the pack file to `ProgressStore`. Both marks stay in place
 * afterwards, so these repairs must be harmless when a later launch runs them again.
 */
#include "app/ProgressRecovery.h"

#include "app/ProgressReset.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/services/PhotoAlbum.h"

#include <optional>

using platform::Value;

void ProgressRecovery::atLaunch() {
    removeStaleTemporaryFiles();
    // Finishing a reset deletes pack files, so it has to precede the two steps that write them.
    ProgressReset::finishInterrupted();
    completeLastWin();
    openBoughtPacks();
}

std::vector<std::string> ProgressRecovery::documentsFiles() {
    std::vector<std::string> names{ProgressStore::progressFilePath().filename().string()};
    for (int pack = 0; pack <= 5; ++pack)
        names.push_back(ProgressStore::packFilePath(pack).filename().string());
    return names;
}

std::vector<std::string> ProgressRecovery::preferencesFiles() {
    return {"tottermere.plist", "GameCenter.plist", "LocalNotifications.plist"};
}

std::vector<std::string> ProgressRecovery::albumFiles() {
    std::vector<std::string> names{"Video.mp4"};
    for (int stamp = 1; stamp <= 4; ++stamp)
        for (const char* ending : {".png", "@2x.png"})
            names.push_back("Stamp " + std::to_string(stamp) + ending);
    return names;
}

int ProgressRecovery::removeStaleTemporaryFiles() {
    return platform::TemporaryFiles::removeStale(platform::Paths::documents(), documentsFiles()) +
           platform::TemporaryFiles::removeStale(platform::Paths::preferences(),
                                                 preferencesFiles()) +
           platform::PhotoAlbum::removeStaleCopies(albumFiles());
}

bool ProgressRecovery::completeLastWin() {
    auto root = ProgressStore::readProgressFile();
    if (!root)
        return false;
    const Value& win = (*root)[ProgressStore::kLastWinEntry];
    if (!win.isDictionary())
        return false;
    auto pack = ProgressStore::count(win["pack"]);
    auto level = ProgressStore::count(win["level"]);
    if (!pack || !level)
        return false;
    std::optional<std::int32_t> halfStars;
    // A mark without half stars leaves the stored stars alone; an unreadable value becomes -1, the
    // lowest, which raises nothing.
    if (!win["halfStars"].isNone())
        halfStars = ProgressStore::count(win["halfStars"]).value_or(-1);
    std::int32_t score = ProgressStore::count(win["score"]).value_or(0);
    auto raised = ProgressStore::raiseLevel(*pack, *level, halfStars, score);
    if (raised.written)
        platform::Log::format("Level %d of pack %d: its paid win reached the pack file now", *level,
                              *pack);
    return raised.written;
}

bool ProgressRecovery::openBoughtPacks() {
    auto root = ProgressStore::readProgressFile();
    if (!root)
        return false;
    auto packs = ProgressStore::count((*root)[ProgressStore::kBoughtPacksEntry]["packs"]);
    if (!packs || *packs <= 0)
        return false;
    bool wrote = false;
    // Bit n stands for pack n: a stored 5 is binary 101 and opens packs 0 and 2. A pack with
    // nothing left to open is not logged.
    for (int pack = 0; pack <= 3; ++pack)
        if ((*packs & (1 << pack)) && ProgressStore::openLevelsOfPack(pack)) {
            platform::Log::format("Pack %d: the levels its purchase opened are open now", pack);
            wrote = true;
        }
    return wrote;
}
