/*
 * Turns named fields into binary property-list data and back. A single object becomes a dictionary
 * holding its class name and a dictionary of fields; a list becomes a root dictionary with an
 * array of such objects. Both encoders put the archive marker on the root alone, and both decoders
 * go through readArchive, which looks for it, before fromValue judges the class of each object.
 */
#include "platform/foundation/Archive.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {
constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "TottermereArchive";
constexpr const char* kVersionKey = "$version";
constexpr const char* kClassKey = "$class";
constexpr const char* kFieldsKey = "$fields";
constexpr const char* kListKey = "$objects";
constexpr int kVersion = 1;

std::optional<Value> readArchive(const Value::Data& data) {
    auto root = PropertyList::parse(data.data(), data.size());
    if (!root || !root->isDictionary() || (*root)[kArchiverKey].stringValue() != kArchiverName)
        return std::nullopt;
    return root;
}
} // namespace

Archive& Archive::set(std::string_view key, Value value) {
    fields.set(key, std::move(value));
    return *this;
}

Value Archive::toValue() const {
    Value v = Value::dictionary();
    v.set(kClassKey, name);
    v.set(kFieldsKey, fields);
    return v;
}

// Looks for no archive marker, since toValue writes none: that is what lets one object be stored
// as a field of another and read back from there.
std::optional<Archive> Archive::fromValue(const Value& value, std::string_view expectedClass) {
    if (!value.isDictionary() || value[kClassKey].stringValue() != expectedClass ||
        !value[kFieldsKey].isDictionary())
        return std::nullopt;
    Archive archive{std::string(expectedClass)};
    archive.fields = value[kFieldsKey];
    return archive;
}

Value::Data Archive::encode() const {
    Value root = toValue();
    root.set(kArchiverKey, kArchiverName);
    root.set(kVersionKey, kVersion);
    return PropertyList::serialize(root, PropertyListFormat::Binary);
}

std::optional<Archive> Archive::decode(const Value::Data& data, std::string_view expectedClass) {
    auto root = readArchive(data);
    if (!root)
        return std::nullopt;
    return fromValue(*root, expectedClass);
}

Value::Data Archive::encodeList(const std::vector<Archive>& objects) {
    Value list = Value::array();
    for (const auto& object : objects)
        list.append(object.toValue());
    Value root = Value::dictionary();
    root.set(kArchiverKey, kArchiverName);
    root.set(kVersionKey, kVersion);
    root.set(kListKey, std::move(list));
    return PropertyList::serialize(root, PropertyListFormat::Binary);
}

std::optional<std::vector<std::optional<Archive>>>
Archive::decodeList(const Value::Data& data, std::string_view expectedClass) {
    auto root = readArchive(data);
    // An archive of an empty list passes and gives an empty vector, which a caller must tell apart
    // from nullopt.
    if (!root || !(*root)[kListKey].isArray())
        return std::nullopt;
    std::vector<std::optional<Archive>> objects;
    // A refused entry is pushed as nullopt, not skipped: three items whose second has another
    // class give three entries with the middle one empty.
    for (const auto& item : *(*root)[kListKey].arrayValue())
        objects.push_back(fromValue(item, expectedClass));
    return objects;
}

} // namespace platform
