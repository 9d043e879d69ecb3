#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// A player of the social network with their friends and rating.
class OvSocialPlayerData : public OvAbstractServerData {
public:
    explicit OvSocialPlayerData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::SocialUserData));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvSocialPlayerData"; }

    /// "friends", as it is.
    const platform::Value& friends() const { return dataValue("friends"); }
    /// "socialRating", 0 when absent.
    std::int64_t socialRating() const { return dataInteger("socialRating").value_or(0); }
    /// "userId" as text (a number becomes its text).
    std::optional<std::string> userId() const { return dataStringOrNumber("userId"); }
};
