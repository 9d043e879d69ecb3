#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The summary of the player's saves in the service's cloud store.
class OvCloudStoreSummaryData : public OvAbstractServerData {
public:
    explicit OvCloudStoreSummaryData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::SummaryData));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvCloudStoreSummaryData"; }

    /// "summaries", as it is.
    const platform::Value& summaryItems() const { return dataValue("summaries"); }
    /// "userIsLocked", false when absent.
    bool userIsLocked() const { return dataBool("userIsLocked").value_or(false); }
    /// "currentUserId" and "currentUserFriendCode" as text (numbers become their text).
    std::optional<std::string> currentUserId() const { return dataStringOrNumber("currentUserId"); }
    std::optional<std::string> currentUserFriendCode() const {
        return dataStringOrNumber("currentUserFriendCode");
    }
};
