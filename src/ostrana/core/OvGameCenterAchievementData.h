#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// An achievement record of the Game Center sync; its users read its "data" themselves.
class OvGameCenterAchievementData : public OvAbstractServerData {
public:
    explicit OvGameCenterAchievementData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::GkAchievement));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvGameCenterAchievementData"; }
};
