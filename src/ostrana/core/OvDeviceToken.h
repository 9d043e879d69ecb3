#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The push token of the device, posted to the service. Its body is the token's bytes as
/// lower-case hexadecimal text (two digits a byte, nothing else); it is never cached, and
/// the caller gives it its URL.
class OvDeviceToken : public OvAbstractServerData {
public:
    /// A token record without a body (as the envelope reader makes one).
    OvDeviceToken();
    /// No token leaves the body unset.
    explicit OvDeviceToken(const std::optional<Data>& token);
    const char* className() const override { return "OvDeviceToken"; }
};
