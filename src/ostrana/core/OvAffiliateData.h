#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// An affiliate record as the service sends it; its users read its "data" themselves.
class OvAffiliateData : public OvAbstractServerData {
public:
    explicit OvAffiliateData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::Affiliate));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvAffiliateData"; }
};
