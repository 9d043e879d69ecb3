#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct GameCenterError {
    std::string description;
};

/// A player's progress on one achievement, 0 to 100 percent.
struct GameCenterAchievement {
    std::string identifier;
    double percentComplete = 0;
    bool isCompleted() const { return percentComplete >= 100.0; }
};

struct GameCenterAchievementDescription {
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
};

/// A player as the service describes it to others: id and display name.
struct GameCenterPlayer {
    std::string playerID;
    std::string alias;
};

enum class GameCenterCall {
    Authenticate,
    LoadAchievements,
    ReportAchievement,
    ResetAchievements,
    LoadAchievementDescriptions,
    ReportScore,
};

/// One call as the service answered it: identifier (achievement or leaderboard category),
/// percentage or score, and whether it succeeded.
struct GameCenterRequest {
    GameCenterCall call = GameCenterCall::Authenticate;
    std::string identifier;
    double percentComplete = 0;
    std::int64_t score = 0;
    bool succeeded = false;
};

/// The game's Game Center, kept locally: the authenticated local player, the achievements
/// reported (the highest percentage of each, as the service keeps them) and the scores per
/// leaderboard category live in "GameCenter.plist" in the Preferences folder of the home,
/// beside the user defaults and apart from the game's own Documents. Achievement
/// descriptions come from the bundle's "gamecenter/achievements.plist", whose codes the
/// identifier prefix turns into identifiers ("<prefix>.<code>").
///
/// Every completion handler runs on the main run loop at its next turn, never inside the
/// call that asked. Calls other than `authenticateLocalPlayer` fail while the local player
/// is not authenticated; `setFailing` makes every call fail, as a service that cannot be
/// reached would. Each call is recorded in `requests`.
class GameCenter {
public:
    /// A larger store or descriptions file is unreadable; each holds a few KB.
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

    using Completion = std::function<void(std::optional<GameCenterError>)>;
    using AchievementsCompletion = std::function<void(
        std::optional<std::vector<GameCenterAchievement>>, std::optional<GameCenterError>)>;
    using DescriptionsCompletion =
        std::function<void(std::optional<std::vector<GameCenterAchievementDescription>>,
                           std::optional<GameCenterError>)>;

    /// The service of the current home and settings; made on first use.
    static GameCenter& shared();
    /// Forgets the shared service (test host), so the next `shared()` reads the home again.
    static void resetShared();

    /// `localAlias` names the local player that signs in; by default the desktop's user.
    GameCenter(std::filesystem::path storeFile, std::filesystem::path descriptionsFile,
               std::string identifierPrefix, std::string localAlias = desktopUserName());

    /// The name of the user of this desktop: the full name of the account when it has one,
    /// else its login name, else "Player"; at most 40 bytes, without control characters.
    static std::string desktopUserName();

    /// Posted (object: the service) when the local player signs in or out.
    static constexpr const char* kAuthenticationDidChangeNotification =
        "GKPlayerAuthenticationDidChangeNotificationName";
    /// Posted (object: the service) when what is known of the local player changed: it
    /// signed in under another name than the one kept (the account was renamed).
    static constexpr const char* kPlayerDidChangeNotification = "GKPlayerDidChangeNotificationName";

    using FriendsCompletion = std::function<void(std::optional<std::vector<std::string>>,
                                                 std::optional<GameCenterError>)>;
    using PlayersCompletion = std::function<void(std::optional<std::vector<GameCenterPlayer>>,
                                                 std::optional<GameCenterError>)>;

    /// Signs in the local player: the desktop's user, under the alias given at construction
    /// (kept in the store, and brought up to date when the account's name has changed).
    void authenticateLocalPlayer(Completion completion);
    bool isAuthenticated() const { return authenticated; }
    /// Signs the local player out (as the system's settings do).
    void signOut();
    /// The authenticated local player's id and alias; none while signed out.
    std::optional<std::string> localPlayerID() const;
    std::optional<std::string> localPlayerAlias() const;
    /// The ids of the local player's friends: those the store lists under "friends" (none
    /// on a fresh machine).
    void loadFriends(FriendsCompletion completion);
    /// The players of those ids that the store knows under "players" (id → alias), in the
    /// order asked; ids it does not know are left out, as the service leaves out ids it
    /// cannot find.
    void loadPlayers(const std::vector<std::string>& ids, PlayersCompletion completion);

    /// The achievements the player has reported, in identifier order.
    void loadAchievements(AchievementsCompletion completion);
    /// Keeps the higher of the stored and the reported percentage (clamped to 0–100).
    void reportAchievement(const std::string& identifier, double percentComplete,
                           Completion completion);
    void resetAchievements(Completion completion);
    void loadAchievementDescriptions(DescriptionsCompletion completion);
    /// Keeps the best score of the category and counts the submissions.
    void reportScore(const std::string& category, std::int64_t value, Completion completion);

    /// What the service holds now, as the achievement and leaderboard sheets show it.
    std::vector<GameCenterAchievement> achievements() const;
    std::optional<std::int64_t> bestScore(const std::string& category) const;
    int scoreReports(const std::string& category) const;

    void setFailing(bool fail) { failing = fail; }
    const std::vector<GameCenterRequest>& requests() const { return log; }
    void clearRequests() { log.clear(); }

    const std::filesystem::path& path() const { return file; }

private:
    std::optional<GameCenterError> refusal(bool needsPlayer) const;
    bool save();
    void deliver(std::function<void()> work);
    void record(GameCenterCall call, std::string identifier, double percent, std::int64_t score,
                bool succeeded);

    std::filesystem::path file;
    std::filesystem::path descriptionsFile;
    std::string prefix;
    std::string alias;
    Value store = Value::dictionary();
    std::vector<GameCenterRequest> log;
    bool authenticated = false;
    bool failing = false;
};

} // namespace platform
