#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The player's neighbours in the social network and other users near them.
class OvSocialNeighboursData : public OvAbstractServerData {
public:
    explicit OvSocialNeighboursData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::SocialNeighboursData));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvSocialNeighboursData"; }

    /// "neighbours" and "otherUsers", as they are.
    const platform::Value& neighbours() const { return dataValue("neighbours"); }
    const platform::Value& otherUsers() const { return dataValue("otherUsers"); }
};
