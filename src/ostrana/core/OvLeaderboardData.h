#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// A leaderboard as the service sends it; its users read its "data" themselves.
class OvLeaderboardData : public OvAbstractServerData {
public:
    explicit OvLeaderboardData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::Leaderboard));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvLeaderboardData"; }
};
