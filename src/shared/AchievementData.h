#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

/// One achievement of the catalogue of 40. Stored as a keyed archive of class
/// "AchievementData" with ten keys: "ID", "nxtUnlockLvlID", "minLvlID", "completeStatus",
/// "needStatus" (integers), "lock" (boolean), "title", "description", "postDescription" and
/// "GCID" (strings).
struct AchievementData {
    /// The achievement's number, 0 to 39, equal to its index in the stored list.
    std::int32_t ID = 0;
    /// The ID of the achievement that completing this one unlocks, or −1 for none.
    std::int32_t nxtUnlockLvlID = -1;
    /// The first global level (level in pack + 24 × pack) at which it may be offered.
    std::int32_t minLvlID = 0;
    /// The last progress reported below the target; −1 once completed.
    std::int32_t completeStatus = 0;
    /// The target: a report at or above it completes the achievement.
    std::int32_t needStatus = 0;
    /// Unlocked: may be offered on the level-start bar. A locked one still records progress.
    bool lockFlag = false;
    std::string title;
    std::string description;
    std::string postDescription;
    /// The Game Center identifier: the identifier prefix, a dot and the catalogue code.
    std::string GCID;

    bool isCompleted() const { return completeStatus == -1; }

    platform::Value::Data encodeWithCoder() const;
    /// Nothing when the blob is not an archive of this class or lacks one of the ten keys
    /// with its type.
    static std::optional<AchievementData> initWithCoder(const platform::Value::Data& data);

    bool operator==(const AchievementData&) const = default;
};
