#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The player's messages.
class OvMessageListData : public OvAbstractServerData {
public:
    explicit OvMessageListData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::MessageList));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvMessageListData"; }

    /// "messages", as it is; none when the data is not an object.
    const platform::Value& messages() const { return dataValue("messages"); }
};
