#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// A game configuration downloaded from the service (or made locally as the default): its
/// name, its type word ("json", …) and the configuration itself.
class OvConfigurationData : public OvAbstractServerData {
public:
    explicit OvConfigurationData(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::ConfigurationData));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvConfigurationData"; }

    /// "name" and "type", when they are strings.
    std::optional<std::string> configName() const { return dataString("name"); }
    std::optional<std::string> configDataType() const { return dataString("type"); }
    /// "configuration", as it is (normally the configuration's text).
    const platform::Value& configData() const { return dataValue("configuration"); }
    using OvAbstractServerData::prepareForPost;
};
