#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

/// A time per leaderboard, kept in the DataStore as "OvLeaderboardBuffer". Nothing reads or
/// sets the times yet; the buffer is cleared with the others when the player changes.
class OvLeaderboardBuffer {
public:
    static constexpr const char* kDataStoreKey = "OvLeaderboardBuffer";

    OvLeaderboardBuffer();
    std::optional<platform::Value::Date> timestampForLeaderboard(const std::string& id) const;
    /// Stores now and writes.
    void setTimestampForLeaderboard(const std::string& id);
    void clearBuffer();
    void loadFromFile();
    void writeToFile();

private:
    platform::Value _leaderboardsDict = platform::Value::dictionary();
};
