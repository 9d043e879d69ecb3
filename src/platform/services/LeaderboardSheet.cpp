/*
 * Builds the whole board once the sheet's view loads. It asks the shared Game Center service
 * whether a player is signed in, then for the best score in `category`, and passes the base class
 * either one row or a message.
 */
#include "platform/services/LeaderboardSheet.h"

#include "platform/services/GameCenter.h"

namespace platform {

namespace {
const char* scopeName(LeaderboardTimeScope scope) {
    switch (scope) {
    case LeaderboardTimeScope::Today:
        return "today";
    case LeaderboardTimeScope::Week:
        return "this week";
    case LeaderboardTimeScope::AllTime:
        // AllTime leaves the switch for the final return, which also serves a value outside the
        // enum.
        break;
    }
    return "of all time";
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
        setMessage("Game Center is not available: no player is signed in");
        return;
    }
    auto best = service.bestScore(category);
    // Tests whether a score exists, not its value: a best of 0 still gets a row.
    if (!best) {
        setMessage(timeScope == LeaderboardTimeScope::AllTime
                       ? std::string("No scores yet")
                       : std::string("No scores yet ") + scopeName(timeScope));
        return;
    }
    // The local Game Center knows one player: the one signed in, first on the board.
    setRows({{"1.  " + service.localPlayerAlias().value_or("You"), std::to_string(*best),
              std::string("Best score ") + scopeName(timeScope)}});
}

} // namespace platform
