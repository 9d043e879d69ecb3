#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// A signed notification: the URL itself is the message, and the record has no data. Its transfer
/// takes a changed response URL as a redirect.
class OvNullPost : public OvAbstractServerData {
public:
    explicit OvNullPost(std::optional<std::string> url = std::nullopt) {
        setDataType(static_cast<int>(ServerDataType::NullPost));
        setUrl(std::move(url));
    }
    const char* className() const override { return "OvNullPost"; }
};
