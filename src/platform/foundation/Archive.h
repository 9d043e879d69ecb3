#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A keyed archive of one object: its class name and its named fields, stored as binary
/// property-list data. Objects nest through `toValue`/`fromValue`; a list of objects is an
/// array of those values. Decoding checks the archive marker and the class: a blob that is
/// not an archive, or one of another class, decodes to nothing.
class Archive {
public:
    explicit Archive(std::string className) : name(std::move(className)) {}

    const std::string& className() const { return name; }
    Archive& set(std::string_view key, Value value);
    const Value& get(std::string_view key) const { return fields[key]; }
    const Value& allFields() const { return fields; }

    Value toValue() const;
    static std::optional<Archive> fromValue(const Value& value, std::string_view expectedClass);

    Value::Data encode() const;
    static std::optional<Archive> decode(const Value::Data& data, std::string_view expectedClass);

    /// A list of objects of one class in one blob.
    static Value::Data encodeList(const std::vector<Archive>& objects);
    /// Nothing when the blob is not a list archive. Positions are kept: an entry that is not
    /// an object of `expectedClass` reads as nullopt in its place.
    static std::optional<std::vector<std::optional<Archive>>>
    decodeList(const Value::Data& data, std::string_view expectedClass);

private:
    std::string name;
    Value fields = Value::dictionary();
};

} // namespace platform
