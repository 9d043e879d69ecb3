#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <set>
#include <string>

/// Keeps the host's achievement and leaderboard reports from reaching the service twice:
/// an achievement is reported when its obtained flag changes, a score when it beats the
/// last one reported (lower or higher, as the board ranks), and a time-based board's first
/// score of each Pacific day always. Reports go to the service as signed body-less
/// notifications on the post queue and, with Game Center support, to the Game Center post
/// queue. The "Achievement" popup shows once per achievement.
///
/// The last values (as doubles, so a score compares equal to itself) and the popup marks
/// live in the DataStore ("OvAchievementBuffer", "OvAchievementBufferPopups"), written at
/// every change. A value is stored only once its notification is queued: a report whose link
/// cannot be made is tried again next time. Main thread only.
class OvAchievementBuffer {
public:
    static constexpr const char* kValuesKey = "OvAchievementBuffer";
    static constexpr const char* kPopupsKey = "OvAchievementBufferPopups";

    OvAchievementBuffer();

    /// True when this call showed the popup or marked it for the first time.
    bool postAchievement(const std::string& achievementId, bool wasObtained,
                         const std::string& description, bool alwaysPopup,
                         const std::string& gameCenterAchievementId);
    void postLeaderboardResult(double value, const std::string& leaderboardId, bool lowestValFirst,
                               const std::string& gameCenterLeaderboardId, bool isTimeBased);

    /// Unconditional service reports; true when the notification was queued.
    bool doPostAchievement(const std::string& achievementId, bool wasObtained);
    bool doPostLeaderboardResult(double value, const std::string& leaderboardId);
    void doPostGameCenterAchievement(const std::string& gameCenterId, bool wasObtained);
    void doPostGameCenterAchievementProgress(double percentage, const std::string& gameCenterId);
    void doPostGameCenterLeaderboardResult(double value, const std::string& category);

    void clearPostQueueForAchievementId(const std::string& achievementId);
    void clearPostQueueForLeaderboardId(const std::string& leaderboardId);
    void clearAchievementsCache();
    void clearLeaderboardCacheForLeaderboardId(const std::string& leaderboardId);
    /// True when a previous leaderboard report fell on another Pacific day; now becomes the
    /// previous report's time.
    bool logTimeAndPassedMidnightPST();
    void clearBuffer();
    void loadFromFile();
    void writeToFile();

    const platform::Value& previousValues() const { return _previousValueDict; }
    const platform::Value& popupMarks() const { return _popupDictionary; }

    /// The day of the month in the US Pacific zone (daylight saving included).
    static int pacificDayOfMonth(double absoluteTime);

private:
    platform::Value _previousValueDict = platform::Value::dictionary();
    platform::Value _popupDictionary = platform::Value::dictionary();
    std::set<std::string> _havePostedThisSessionDict;
    std::optional<int> _lastPostDay;
};
