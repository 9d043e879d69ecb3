#pragma once

#include "shared/DeviceLayout.h"

#include <functional>
#include <memory>

namespace platform {
class AchievementSheet;
class GameCenterSheet;
class LeaderboardSheet;
class ScrollView;
class View;
} // namespace platform

/// The Game Center sheets and the in-game achievement list of the home screen. While a
/// sheet or the list is open the title scene stands still (`GameState::GameCenterOpen`);
/// closing gives the title back its state, except that a sheet closed over the still open
/// list leaves the list's state in place.
class GameCenterSheets {
public:
    struct Context {
        DeviceLayout layout = DeviceLayout::Tablet;
        int offset_iphone = 0;
        platform::View* homeView = nullptr;
        platform::View* achievementView = nullptr;
    };

    explicit GameCenterSheets(Context context);
    ~GameCenterSheets();
    GameCenterSheets(const GameCenterSheets&) = delete;
    GameCenterSheets& operator=(const GameCenterSheets&) = delete;

    // The buttons' actions.
    void GCLeaderBoardBtnTapped();
    void GCAchievementBtnTapped();
    void lcachievementBtnTapped();
    void lcachievementbackBtnTapped();
    void achievementbackBtnTapped();
    void achievementGCBtnTapped();

    /// Presents the leaderboard of the first pack for the week; true when it shows.
    bool showLeaderboard();
    /// Presents the achievement sheet; true when it shows.
    bool showAchievements();
    /// Fills the list with one row per achievement record.
    void showAllAchievementsData();
    void leaderboardViewControllerDidFinish(platform::GameCenterSheet& sheet);
    void achievementViewControllerDidFinish(platform::GameCenterSheet& sheet);
    /// Closes whatever is open (the screen's teardown).
    void destroy();

    bool isListOpen() const { return listOpen; }
    platform::ScrollView* list() const { return listScroll.get(); }

    /// Makes the sheets; a maker that gives nothing stands for a platform that cannot.
    std::function<std::shared_ptr<platform::LeaderboardSheet>()> makeLeaderboardSheet;
    std::function<std::shared_ptr<platform::AchievementSheet>()> makeAchievementSheet;

private:
    void closeList();
    bool present(const std::shared_ptr<platform::GameCenterSheet>& sheet);
    void finished();

    Context context;
    std::shared_ptr<platform::GameCenterSheet> shown;
    std::shared_ptr<platform::ScrollView> listScroll;
    bool listOpen = false;
};
