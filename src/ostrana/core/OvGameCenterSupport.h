#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class OvAchievementBuffer;
class OvGameCenterPostManager;
namespace platform {
class GameCenterSheet;
struct Notification;
class ViewController;
} // namespace platform

/// The session's Game Center part: whether Game Center may be used (setting 5 "YES"), the
/// local player's sign-in and the Game Center signature sent with it, the player's friends,
/// the hourly sync that hands the service's historic scores and achievements over to Game
/// Center, the leaderboard and achievement sheets, and the host's reports, which go to the
/// achievement buffer and from there to the Game Center post queue.
///
/// Game Center here is the game's local one (`platform::GameCenter`). Everything but the
/// sync's time limit waits for setting 5. Main thread only.
class OvGameCenterSupport {
public:
    static constexpr int kGameCenterSupportSetting = 5;
    static constexpr double kSyncInterval = 3600;
    static constexpr const char* kSyncKey = "gcsync";
    static constexpr const char* kPostedLeaderboardsKey = "postedhistoricleaderboarddata";
    static constexpr const char* kPostedAchievementsKey = "postedhistoricachievementdata";
    static constexpr int kHistoricFetchPriority = 500;

    struct Error {
        std::string domain;
        int code = 0;
        std::string description;
    };
    using Completion = std::function<void(std::optional<Error>)>;
    using IdsCompletion =
        std::function<void(std::optional<std::vector<std::string>>, std::optional<Error>)>;
    /// A friend: player id and alias.
    using Friend = std::pair<std::string, std::string>;
    using FriendsCompletion =
        std::function<void(std::optional<std::vector<Friend>>, std::optional<Error>)>;
    /// Shows a popup (title, body); until the client's own dialogs take over, whoever hosts
    /// the session sets it. `isPopupActive` tells whether one shows.
    std::function<void(const std::string&, const std::string&)> presentPopup;
    std::function<bool()> isPopupActive;
    /// Where the sheets are presented from; none in the compact edition (not owned).
    platform::ViewController* rootViewController = nullptr;

    static OvGameCenterSupport& sharedInstance();
    static void releaseSharedInstance();
    OvGameCenterSupport();
    ~OvGameCenterSupport();
    OvGameCenterSupport(const OvGameCenterSupport&) = delete;
    OvGameCenterSupport& operator=(const OvGameCenterSupport&) = delete;

    bool isGameCenterAvailableOnDevice() const { return true; }
    bool isGameCenterSupportEnabled() const;
    /// Observes Game Center's player-did-change and authentication-did-change; only a host
    /// calls it.
    void registerForGameCenterNotifications();
    void unregisterFromGameCenterNotifications();

    /// Without support the handler is never called.
    void authenticateLocalPlayerWithCompletionHandler(Completion handler);
    bool isLocalPlayerAuthenticated() const;
    std::optional<std::string> getGameCenterLocalPlayerID() const;
    std::optional<std::string> getGameCenterLocalPlayerAlias() const;
    void getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(IdsCompletion handler);
    /// The friends with their aliases. Without support: (none, none). When the ids come
    /// without error and are not empty, the players for them are loaded and their answer
    /// handed on; otherwise the ids' answer is (as an empty or missing list, and its error).
    void getGameCenterLocalPlayerFriendsListWithCompletionHandler(FriendsCompletion handler);

    void handleGameCenterUserLoginWithID(const std::string& playerId, const std::string& alias);
    void handleGameCenterUserLogout();
    /// The Game Center signature: the request signature with the player id first.
    void updateSecretForGameCenterPlayerId();
    void doGameCenterLocalPlayerAuthenticationChanged();
    /// What is known of the local player changed (Game Center's player-did-change, which
    /// `registerForGameCenterNotifications` observes): the historic data is asked for.
    void doGameCenterLocalPlayerChanged() { requestHistoricLeaderboardAndAchievementData(); }
    const std::optional<std::string>& gcPlayerID() const { return _gcPlayerID; }
    const std::optional<std::string>& gcPlayerAlias() const { return _gcPlayerAlias; }
    const std::optional<std::string>& gcSecret() const { return _gcSecret; }

    bool canSyncGameCenterData() const;
    void doGameCenterSync();
    void requestHistoricLeaderboardAndAchievementData();
    void postHistoricLeaderboardDataToGameCenter(const platform::Notification& notification);
    void postHistoricAchievementDataToGameCenter(const platform::Notification& notification);

    /// Presents the sheet unless one of its kind shows; keeps it only when presented.
    void displayGKLeaderboardViewControllerWithCategory(std::optional<std::string> category);
    void displayGKAchievementViewController();
    void leaderboardViewControllerDidFinish();
    void achievementViewControllerDidFinish();
    platform::GameCenterSheet* leaderboardSheet() const { return _gkLeaderboardVC.get(); }
    platform::GameCenterSheet* achievementSheet() const { return _gkAchievementVC.get(); }

    void startGameCenterPostManager();
    OvGameCenterPostManager* gameCenterPostManager() const { return _gcPostManager.get(); }
    /// The buffers' set-up step: nothing in the game calls it.
    void setAchievementBuffer(std::shared_ptr<OvAchievementBuffer> buffer);
    OvAchievementBuffer* achievementBuffer() const { return _achievementBuffer.get(); }

    /// NO while no buffer exists.
    bool postAchievement(const std::string& achievementId, bool wasObtained,
                         const std::string& description, bool alwaysPopup,
                         const std::string& gameCenterAchievementId);
    void postAchievementProgressWithOstranaId(const std::string& ostranaId,
                                              const std::string& gameCenterId,
                                              double percentageComplete,
                                              const std::string& description);
    void postLeaderboardResult(double value, const std::string& leaderboardId, bool lowestValFirst,
                               const std::string& gameCenterLeaderboardId, bool isTimeBased);

private:
    void popup(const std::string& title, const std::string& body);
    void queueHistoric(bool leaderboards);
    void postHistoric(const platform::Notification& notification, bool leaderboards);
    void markHistoricPosted(bool leaderboards);
    void onGameCenterItemPosted(const std::string& identifier, const std::string& user);
    bool presentSheet(std::shared_ptr<platform::GameCenterSheet> sheet);

    std::optional<std::string> _gcPlayerID;
    std::optional<std::string> _gcPlayerAlias;
    std::optional<std::string> _gcSecret;
    std::shared_ptr<platform::GameCenterSheet> _gkLeaderboardVC;
    std::shared_ptr<platform::GameCenterSheet> _gkAchievementVC;
    std::unique_ptr<OvGameCenterPostManager> _gcPostManager;
    std::shared_ptr<OvAchievementBuffer> _achievementBuffer;
    /// Historic reports handed to Game Center whose delivery is awaited, per kind
    /// (true: leaderboards), as player key and identifier.
    std::map<bool, std::set<std::pair<std::string, std::string>>> _historicPending;
    bool _registered = false;
};
