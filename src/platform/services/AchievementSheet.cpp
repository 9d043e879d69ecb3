#include "platform/services/AchievementSheet.h"

#include "platform/services/GameCenter.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace platform {

std::shared_ptr<AchievementSheet> AchievementSheet::make() {
    return std::make_shared<AchievementSheet>();
}

AchievementSheet::AchievementSheet() : GameCenterSheet("Achievements") {
}

void AchievementSheet::viewDidLoad() {
    setMessage("Loading…");
    std::weak_ptr<ViewController> weak = weak_from_this();
    GameCenter::shared().loadAchievementDescriptions([weak](auto descriptions, auto error) {
        auto self = std::static_pointer_cast<AchievementSheet>(weak.lock());
        if (!self)
            return;
        if (!descriptions) {
            self->setMessage("Game Center is not available: " +
                             (error ? error->description : std::string("no answer")));
            return;
        }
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
                std::string value = "Not started";
                if (found != percent.end() && found->second >= 100.0) {
                    value = "Completed";
                } else if (found != percent.end() && found->second > 0) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%d%%",
                                  static_cast<int>(std::floor(found->second)));
                    value = text;
                }
                rows.push_back({description.title, value});
            }
            if (rows.empty())
                self->setMessage("No achievements");
            else
                self->setRows(std::move(rows));
        });
    });
}

} // namespace platform
