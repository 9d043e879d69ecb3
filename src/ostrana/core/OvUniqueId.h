#pragma once

#include "platform/foundation/Archive.h"

#include <optional>
#include <string>

/// The client user id record: one string, a fresh UUID (upper case, 36 characters) unless
/// given. Archived as class "OvUniqueId" with the string under "OvUniqueId_uid".
class OvUniqueId {
public:
    static constexpr const char* kArchiveClass = "OvUniqueId";
    static constexpr const char* kArchiveKey = "OvUniqueId_uid";

    /// A record with a new UUID.
    OvUniqueId();
    explicit OvUniqueId(std::optional<std::string> id) : _uniqueId(std::move(id)) {}

    /// Replaces the string with a new UUID.
    void createUniqueId();
    const std::optional<std::string>& uid() const { return _uniqueId; }
    const std::optional<std::string>& uniqueId() const { return _uniqueId; }
    void setUniqueId(std::optional<std::string> id) { _uniqueId = std::move(id); }

    /// Writes the string when there is one, else nothing.
    platform::Archive encodeWithCoder() const;
    /// The record archived; one archived without the string decodes with none.
    static OvUniqueId initWithCoder(const platform::Archive& archive);

private:
    std::optional<std::string> _uniqueId;
};
