#pragma once

#include "platform/services/GameCenterSheet.h"

#include <memory>
#include <string>

namespace platform {

enum class LeaderboardTimeScope { Today = 0, Week = 1, AllTime = 2 };

/// The Game Center leaderboard sheet of one category: the local player's best score in it,
/// as the local Game Center keeps it (one player, so the scope only names the list). Set
/// `category` and `timeScope` before presenting it.
class LeaderboardSheet : public GameCenterSheet {
public:
    static std::shared_ptr<LeaderboardSheet> make();
    LeaderboardSheet();

    std::string category;
    LeaderboardTimeScope timeScope = LeaderboardTimeScope::AllTime;

    void viewDidLoad() override;
};

} // namespace platform
