/*
 * Keeps one optional identifier string and carries it through an archive, where a missing string
 * stays missing.
 */
#include "ostrana/core/OvUniqueId.h"

#include "platform/foundation/Uuid.h"

OvUniqueId::OvUniqueId() : _uniqueId(platform::Uuid::make()) {
}

void OvUniqueId::createUniqueId() {
    _uniqueId = platform::Uuid::make();
}

platform::Archive OvUniqueId::encodeWithCoder() const {
    platform::Archive archive(kArchiveClass);
    if (_uniqueId)
        archive.set(kArchiveKey, *_uniqueId);
    return archive;
}

OvUniqueId OvUniqueId::initWithCoder(const platform::Archive& archive) {
    // The default constructor has just made a UUID; the assignment below must replace it even with
    // none.
    OvUniqueId record;
    const auto& value = archive.get(kArchiveKey);
    record._uniqueId =
        value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
    return record;
}
