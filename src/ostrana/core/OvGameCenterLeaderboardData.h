#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// A leaderboard record of the Game Center sync; its users read its "data" themselves.
class OvGameCenterLeaderboardData : public OvAbstractServerData {
public:
    explicit OvGameCenterLeaderboardData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::GkLeaderboard));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvGameCenterLeaderboardData"; }
};
