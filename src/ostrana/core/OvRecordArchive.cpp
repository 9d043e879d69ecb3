/*
 * Turns a list of shared records into archive bytes and back. Encoding wraps the records' own
 * archive forms in one root archive; both ways of reading check that the root holds a list and
 * then share one step that rebuilds the records. Reading from a file goes further than decoding
 * bytes: it moves an unusable file aside and logs how many entries came back without a kind.
 */
#include "ostrana/core/OvRecordArchive.h"

#include "platform/foundation/Log.h"

using platform::Archive;
using platform::Value;

Value::Data OvRecordArchive::encode(const Records& records) {
    Value list = Value::array();
    // Null entries are skipped, so the records after one move up a place in the saved list.
    for (const auto& record : records)
        if (record)
            list.append(record->encodeWithCoder().toValue());
    Archive root(kRootClass);
    root.set(kRecordsKey, std::move(list));
    return OvArchiveFile::encode(root);
}

std::optional<OvRecordArchive::Records> OvRecordArchive::decode(const Value::Data& bytes) {
    auto root = OvArchiveFile::decode(bytes, kRootClass);
    if (!root || !root->get(kRecordsKey).isArray())
        return std::nullopt;
    return recordsOf(*root);
}

OvRecordArchive::Reading OvRecordArchive::readFile(const std::filesystem::path& file,
                                                   std::string_view what, std::uintmax_t maxBytes) {
    auto reading = OvArchiveFile::read(file, kRootClass, what, maxBytes);
    if (reading.status != OvArchiveFile::Status::Read)
        return {reading.status, {}};
    if (!reading.root->get(kRecordsKey).isArray()) {
        // Stuck means the file could not be moved and still lies under its own name.
        auto status = OvArchiveFile::moveAside(file, what, "holds no list of records")
                          ? OvArchiveFile::Status::SetAside
                          : OvArchiveFile::Status::Stuck;
        return {status, {}};
    }
    Records records = recordsOf(*reading.root);
    // Type 0 is what an unreadable entry becomes in recordsOf, but a record that was saved with
    // type 0 counts here too.
    std::size_t plain = 0;
    for (const auto& record : records)
        plain += record->dataType() == 0 ? 1 : 0;
    if (plain > 0)
        platform::Log::write(std::string(what) + " " + file.string() + ": " +
                             std::to_string(plain) + " of " + std::to_string(records.size()) +
                             " records could not be read");
    return {OvArchiveFile::Status::Read, std::move(records)};
}

// The caller must have checked that the records field is an array, since the pointer from
// arrayValue is dereferenced untested.
OvRecordArchive::Records OvRecordArchive::recordsOf(const Archive& root) {
    Records records;
    const auto& list = *root.get(kRecordsKey).arrayValue();
    records.reserve(list.size());
    for (const auto& item : list) {
        auto archive = Archive::fromValue(item, OvAbstractServerData::kArchiveClass);
        records.push_back(archive ? OvAbstractServerData::initWithCoder(*archive)
                                  : std::make_shared<OvAbstractServerData>());
    }
    return records;
}
