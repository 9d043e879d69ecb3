#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// Achievements as the service sends them; their users read the "data" themselves.
class OvAchievementData : public OvAbstractServerData {
public:
    explicit OvAchievementData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::Achievement));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvAchievementData"; }
};
