/*
 * Turns an archive into property-list bytes and back, and guards the file that holds them. Going
 * out, `encode` passes each field through `archivable`, and `writeBytes` asks `unwritable` before
 * it touches the disk. Coming in, `read` fetches the bytes under a cap, `decode` checks the class
 * and passes each field through `unarchived`, and what fails goes to `moveAside`. `archivable` and
 * `unarchived` mirror each other, so a change in one needs the matching change in the other. No
 * state is kept between calls.
 */
#include "ostrana/core/OvArchiveFile.h"

#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListLimits.h"
#include "platform/foundation/RegularFile.h"

namespace fs = std::filesystem;
using platform::Archive;
using platform::Log;
using platform::Value;

namespace {

// Both keys are part of the file format: with other strings here, the markers in files already
// written would read back as ordinary dictionaries.
constexpr const char* kNullKey = "$null";
constexpr const char* kDictionaryKey = "$dictionary";

// A dictionary of the client's that looks like one of the two markers is wrapped, so that
// reading it back cannot take it for a marker.
bool looksLikeMarker(const Value::Dictionary& dictionary) {
    return dictionary.size() == 1 &&
           (dictionary.begin()->first == kNullKey || dictionary.begin()->first == kDictionaryKey);
}

// Converts the items but does not test `dictionary` itself for a marker. That is what lets the
// inside of a "$dictionary" wrapper come back as a plain dictionary even when its only key is
// "$null".
Value unarchivedEntries(const Value::Dictionary& dictionary) {
    Value::Dictionary out;
    for (const auto& [key, item] : dictionary)
        out.emplace(key, OvArchiveFile::unarchived(item));
    return Value(std::move(out));
}

} // namespace

Value OvArchiveFile::archivable(const Value& value) {
    switch (value.type()) {
    case Value::Type::None:
        return Value(Value::Dictionary{{kNullKey, Value(true)}});
    case Value::Type::Array: {
        Value::Array out;
        out.reserve(value.count());
        for (const auto& item : *value.arrayValue())
            out.push_back(archivable(item));
        return Value(std::move(out));
    }
    case Value::Type::Dictionary: {
        const auto& dictionary = *value.dictionaryValue();
        Value::Dictionary out;
        for (const auto& [key, item] : dictionary)
            out.emplace(key, archivable(item));
        // For example {"$null": 5} becomes {"$dictionary": {"$null": 5}}. A dictionary with two or
        // more entries needs no wrapper, even if one key is "$null", because reading tests the
        // size as well.
        if (looksLikeMarker(dictionary))
            return Value(Value::Dictionary{{kDictionaryKey, Value(std::move(out))}});
        return Value(std::move(out));
    }
    default:
        return value;
    }
}

Value OvArchiveFile::unarchived(const Value& value) {
    switch (value.type()) {
    case Value::Type::Array: {
        Value::Array out;
        out.reserve(value.count());
        for (const auto& item : *value.arrayValue())
            out.push_back(unarchived(item));
        return Value(std::move(out));
    }
    case Value::Type::Dictionary: {
        const auto& dictionary = *value.dictionaryValue();
        // Only the size and the key decide; the entry's value is not looked at.
        if (dictionary.size() == 1 && dictionary.begin()->first == kNullKey)
            return Value();
        // The wrapper is taken off one level only, and the items inside are still converted. A
        // "$dictionary" entry that holds something other than a dictionary falls through and is
        // read as ordinary data.
        if (dictionary.size() == 1 && dictionary.begin()->first == kDictionaryKey &&
            dictionary.begin()->second.isDictionary())
            return unarchivedEntries(*dictionary.begin()->second.dictionaryValue());
        return unarchivedEntries(dictionary);
    }
    default:
        return value;
    }
}

// The fields are converted one by one, so the root's own field table is never wrapped: a root
// whose single field is named "$null" keeps it as a field.
Value::Data OvArchiveFile::encode(const Archive& root) {
    Archive out(root.className());
    if (const auto* fields = root.allFields().dictionaryValue())
        for (const auto& [key, item] : *fields)
            out.set(key, archivable(item));
    return out.encode();
}

std::optional<Archive> OvArchiveFile::decode(const Value::Data& bytes, std::string_view className) {
    auto stored = Archive::decode(bytes, className);
    if (!stored)
        return std::nullopt;
    Archive root{std::string(className)};
    if (const auto* fields = stored->allFields().dictionaryValue())
        for (const auto& [key, item] : *fields)
            root.set(key, unarchived(item));
    return root;
}

OvArchiveFile::Reading OvArchiveFile::read(const fs::path& file, std::string_view className,
                                           std::string_view what, std::uintmax_t maxBytes) {
    auto reading = platform::RegularFile::read(file, maxBytes);
    // Tested before anything else, so that an ordinary first start neither logs nor tries to move
    // a file.
    if (reading.outcome == platform::RegularFile::Outcome::Missing)
        return {Status::Missing, std::nullopt};
    // Holds the reader's reason when the bytes could not be fetched; it is replaced below when
    // they were fetched but did not decode.
    std::string why = reading.why;
    if (reading) {
        Value::Data bytes(reading.bytes.begin(), reading.bytes.end());
        if (auto root = decode(bytes, className))
            return {Status::Read, std::move(root)};
        why = "not an archive of " + std::string(className);
    }
    return {moveAside(file, what, why) ? Status::SetAside : Status::Stuck, std::nullopt};
}

std::string OvArchiveFile::unwritable(const Value::Data& bytes, std::uintmax_t maxBytes) {
    // A file of exactly `maxBytes` passes. The size is compared first, so the limits check runs
    // only on bytes within the cap.
    if (bytes.size() > maxBytes)
        return std::to_string(bytes.size()) + " bytes are more than the file's cap of " +
               std::to_string(maxBytes);
    return platform::PropertyListLimits::problem(bytes.data(), bytes.size());
}

bool OvArchiveFile::writeBytes(const fs::path& file, const Value::Data& bytes,
                               std::uintmax_t maxBytes) {
    if (auto problem = unwritable(bytes, maxBytes); !problem.empty()) {
        Log::write("Not written: " + file.string() + " would not be readable (" + problem +
                   "); the old file stays");
        return false;
    }
    // Passed so that a failure to create the folder does not throw. It is not examined: the write
    // that follows decides the answer.
    std::error_code error;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), error);
    return platform::PropertyList::writeFileAtomically(file, bytes);
}

bool OvArchiveFile::moveAside(const fs::path& file, std::string_view what, std::string_view why) {
    std::error_code error;
    fs::path aside = platform::FileAside::move(file, "unreadable", error);
    Log::write(std::string(what) + " " + file.string() + " unreadable (" + std::string(why) +
               "); moved aside to " + aside.string() +
               (error ? " (failed: " + error.message() + ")" : ""));
    return !error;
}
