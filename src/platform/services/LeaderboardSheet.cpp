#include "platform/services/LeaderboardSheet.h"

#include "platform/services/GameCenter.h"

namespace platform {

namespace {
const char* scopeName(LeaderboardTimeScope scope) {
    switch (scope) {
    case LeaderboardTimeScope::Today:
        return "Today";
    case LeaderboardTimeScope::Week:
        return "This Week";
    case LeaderboardTimeScope::AllTime:
        break;
    }
    return "All Time";
}
} // namespace

std::shared_ptr<LeaderboardSheet> LeaderboardSheet::make() {
    return std::make_shared<LeaderboardSheet>();
}

LeaderboardSheet::LeaderboardSheet() : GameCenterSheet("Leaderboard") {
}

void LeaderboardSheet::viewDidLoad() {
    auto& service = GameCenter::shared();
    if (!service.isAuthenticated()) {
        setMessage("Game Center is not available: the local player is not signed in");
        return;
    }
    auto best = service.bestScore(category);
    if (!best) {
        setMessage(std::string(scopeName(timeScope)) + ": no scores yet");
        return;
    }
    setRows({{std::string(scopeName(timeScope)) + " — you", std::to_string(*best)}});
}

} // namespace platform
