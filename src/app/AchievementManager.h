#pragma once

#include "platform/foundation/Value.h"
#include "shared/AchievementData.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

/// The 40 achievements and the rules that turn game events into their progress. It keeps
/// nothing in memory: the list stored in user defaults under "allachievementdata" (one
/// keyed archive per achievement, element i holding ID i) is the only copy, read for every
/// query and written back whole after every change. The rules keep their streaks and totals
/// in user defaults too. Every change is handed at once to the defaults' writer thread, so a
/// rule never waits on the disk and a kill loses at most the write in flight; a completion
/// (with the unlock it brings) is on disk before Game Center hears of it, and resetting
/// every achievement is written at once. Main thread only.
class AchievementManager {
public:
    /// Builds the catalogue and stores it, keeping each stored record in its place. A stored
    /// value that is no list, a record that does not decode or whose ID differs from its
    /// index is replaced by the catalogue's, and records beyond the catalogue's 40 are
    /// dropped; the defaults file as it stood is copied aside first ("repaired"), with one
    /// log line naming what was replaced.
    void initializeAllAchievements();

    static platform::Value::Data
    initAchievementWithID(std::int32_t ID, std::int32_t minLvlID, bool lock,
                          std::int32_t completeStatus, std::int32_t nxtLvlUnlockID,
                          std::int32_t needStatus, std::string title, std::string description,
                          std::string postDescription, std::string GameCenterID);
    /// The catalogue's records, in ID order, with the identifiers of the current prefix.
    static std::vector<AchievementData> catalogue();

    /// Every stored record in stored order (a record that does not decode reads as the
    /// catalogue's); empty when nothing is stored. Changing a returned record changes
    /// nothing stored.
    std::vector<AchievementData> getAllAchievementsData() const;
    /// Nothing for an index outside the stored list.
    std::optional<AchievementData> getAllDataForAchievement(int index) const;
    void updateAchievementData(const std::vector<AchievementData>& list);
    void setLock(bool flag, int ofAchievement);
    void setCompleteStatus(std::int32_t status, int ofAchievement);

    /// Up to three open, unlocked achievements whose first level is at most `level`,
    /// highest ID first.
    std::vector<AchievementData> selectAchievementsForLevelID(std::int32_t level) const;
    void checkAchievementToUnlockForLevel(std::int32_t level);
    /// Stores `withAchievedValue` as progress (also when lower), or completes the record
    /// at its target. A completed record never changes. A negative value is stored as 0,
    /// since −1 marks completion.
    void checkCompleteStatusForAchievement(const AchievementData& record,
                                           std::int32_t withAchievedValue);
    /// Marks it completed and unlocks its successor, waits until both (with every change
    /// before them) are on disk, adds it to `completedAchievements` and reports 100 percent
    /// to Game Center.
    void completedAchievementWithID(int ID);
    /// Removes the stored list and the streak counters ("retryCount" and "Power%d" stay).
    void resetAllAchievements();

    // Progress rules: streak and total counters.
    void checkSliderAchievement();
    void removeAllForSliderAchievement();
    void checkIceBreakerAchievement();
    void removeAllForIceBreakerAchievement();
    void checkTeleportingAchievement();
    void removeAllForTeleportingAchievement();
    void checkCanonAchievement();
    void checkRetryAchievement();
    void removeAllForRetryAchievement();

    // Progress rules with lists.
    /// The win streak: each global level once, in the order of its first win.
    void checkReplayAchievementWithLevelID(std::int32_t level);
    void removeAllForReplayAchievement();
    /// Keeps the most bottles broken in one won play per level position within its pack
    /// (the pack is deliberately not part of the key) and reports the sum.
    void checkRollingBottleAchievement(std::int32_t pack, std::int32_t level, std::int32_t bottles);
    void checkWithoutPowerAchievementWithLevelID(std::int32_t level, std::int32_t andPackID);

    // Progress rules on values the caller passes.
    void checkAllStarsAchievementForPackID(std::int32_t pack, std::int32_t withStarsCount);
    void checkBonusPointsAchievement(std::int32_t points);
    void checkUnlockAllLevelsAchievement();
    void checkHolyWaterAchievement(std::int32_t bought);
    void checkShieldsAchievement(std::int32_t bought);
    void checkWingsAchievement(std::int32_t bought);
    void checkStampsAchievement(std::int32_t bought);
    void checkMovieAchievement();
    /// Reports the whole minutes since `sessionStartTime` to the play-time achievements.
    void checkTimeIntervalAcheivement();

private:
    static AchievementData storedRecord(const platform::Value::Array& blobs, std::size_t index);
    /// Stores the records of `list` at the `changed` indices, in one change of the store.
    void storeRecords(const std::vector<AchievementData>& list,
                      const std::vector<std::size_t>& changed);
    void reportValue(std::int32_t value, std::initializer_list<int> achievements);
    std::int32_t addToCounter(const char* key, std::int32_t amount);
    void clearCounter(const char* key);
};
