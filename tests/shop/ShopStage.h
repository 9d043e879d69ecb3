#pragma once

// A temporary home with a progress file of our choosing, read back by Python's plistlib.

#include "ResultsStage.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AppTestSupport.h"
#include "app/ProgressStore.h"
#include "platform/services/GameCenter.h"
#include "shared/ProgressRecord.h"
#include "shared/SharedServices.h"
#include "shop/StorePurchases.h"
#include "support/TestHost.h"

#include <map>
#include <string>

namespace shoptest {

inline std::map<std::string, std::string> progressFile() {
    return readIndependently(ProgressStore::progressFilePath());
}

inline std::map<std::string, std::string> packFile(int pack) {
    return readIndependently(ProgressStore::packFilePath(pack));
}

/// Sets fields of records in the progress file ("shell.Count" → 500), over the defaults.
inline void seedProgress(const std::map<std::string, long long>& fields) {
    platform::Value root = ProgressStore::loadProgressFile();
    for (const auto& [path, value] : fields) {
        auto dot = path.find('.');
        std::string record = path.substr(0, dot);
        platform::Value dictionary = root[record];
        dictionary.set(path.substr(dot + 1), value);
        root.set(record, dictionary);
    }
    ProgressStore::writeProgressFile(root);
}

/// Game Center with the identifier prefix and a signed-in player, and the achievement
/// catalogue installed as the launch installs it.
struct Reporting {
    explicit Reporting(testsupport::TestHost& host) {
        apptest::useGameCenterPrefix();
        AppDelegate::shared().authenticatePlayer();
        host.advance(0);
        platform::GameCenter::shared().clearRequests();
        sharedServices().achievementManager = std::make_shared<AchievementManager>();
        sharedServices().achievementManager->initializeAllAchievements();
    }
    /// Achievement reports that reached Game Center, as "<code>@<percent>".
    static std::vector<std::string> reports() {
        std::vector<std::string> list;
        for (const auto& request : platform::GameCenter::shared().requests())
            if (request.call == platform::GameCenterCall::ReportAchievement)
                list.push_back(request.identifier.substr(request.identifier.rfind('.') + 1) + "@" +
                               std::to_string(static_cast<int>(request.percentComplete)));
        return list;
    }
    static std::int32_t progressOf(int achievement) {
        return AchievementManager().getAllDataForAchievement(achievement).value().completeStatus;
    }
};

} // namespace shoptest
