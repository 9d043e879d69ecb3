#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The player's saves in the service's cloud store.
class OvCloudStoreSaveData : public OvAbstractServerData {
public:
    explicit OvCloudStoreSaveData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::SaveData));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvCloudStoreSaveData"; }

    /// "saves", as it is.
    const platform::Value& keys() const { return dataValue("saves"); }
    /// "currentUserId" and "currentUserFriendCode" as text (numbers become their text).
    std::optional<std::string> currentUserId() const { return dataStringOrNumber("currentUserId"); }
    std::optional<std::string> currentUserFriendCode() const {
        return dataStringOrNumber("currentUserFriendCode");
    }
};
