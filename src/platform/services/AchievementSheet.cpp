/*
 * Fills the sheet with achievement rows through two chained Game Center requests: first the
 * descriptions, then the player's progress. The two are joined by identifier, with the
 * descriptions deciding which rows appear and in what order. Until the rows are set, a message
 * line stands in their place, and it also reports missing descriptions or an empty list.
 */
#include "platform/services/AchievementSheet.h"

#include "platform/services/GameCenter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace platform {

std::shared_ptr<AchievementSheet> AchievementSheet::make() {
    return std::make_shared<AchievementSheet>();
}

AchievementSheet::AchievementSheet() : GameCenterSheet("Achievements") {
}

namespace {

// What a sheet says when Game Center will not answer.
std::string unavailable(const std::optional<GameCenterError>& error) {
    // A missing sign-in is reported ahead of whatever error came with the answer.
    if (!GameCenter::shared().isAuthenticated())
        return "Game Center is not available: no player is signed in";
    return "Game Center is not available: " +
           (error ? error->description : std::string("no answer"));
}

} // namespace

void AchievementSheet::viewDidLoad() {
    setMessage("Loading…");
    // Both callbacks hold the sheet weakly, so a pending request does not keep a closed sheet
    // alive and a late answer is dropped.
    std::weak_ptr<ViewController> weak = weak_from_this();
    GameCenter::shared().loadAchievementDescriptions([weak](auto descriptions, auto error) {
        auto self = std::static_pointer_cast<AchievementSheet>(weak.lock());
        if (!self)
            return;
        if (!descriptions) {
            self->setMessage(unavailable(error));
            return;
        }
        // The error of this second request is ignored: without progress the rows still appear,
        // each as "Not started".
        GameCenter::shared().loadAchievements([weak, descriptions](auto progress, auto) {
            auto self = std::static_pointer_cast<AchievementSheet>(weak.lock());
            if (!self)
                return;
            std::map<std::string, double> percent;
            if (progress)
                for (const auto& achievement : *progress)
                    percent[achievement.identifier] = achievement.percentComplete;
            std::vector<Row> rows;
            for (const auto& description : *descriptions) {
                auto found = percent.find(description.identifier);
                // An achievement with no progress entry counts as not started, and 100 or more
                // counts as completed.
                bool completed = found != percent.end() && found->second >= 100.0;
                std::string value = "Not started";
                if (completed) {
                    value = "Completed";
                } else if (found != percent.end() && found->second > 0) {
                    char text[16];
                    // Rounding down keeps an unfinished achievement from reading "100%": 99.7
                    // shows as "99%", and 0.4 as "0%".
                    std::snprintf(text, sizeof text, "%d%%",
                                  static_cast<int>(std::floor(found->second)));
                    value = text;
                }
                rows.push_back({description.title, value,
                                completed ? description.achievedDescription
                                          : description.unachievedDescription});
            }
            if (rows.empty())
                self->setMessage("No achievements");
            else
                self->setRows(std::move(rows));
        });
    });
}

} // namespace platform
