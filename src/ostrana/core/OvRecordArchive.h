#pragma once

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvArchiveFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

/// A file of server records in their order, as the fetch cache ("FetchManager") and the
/// post queue ("PostManager") keep them: one root archive of class "OvRecordList" whose
/// "records" field is the array of the records' archive forms
/// (`OvAbstractServerData::encodeWithCoder`).
///
/// The usual way to save from the main thread and write elsewhere:
///
///     auto bytes = OvRecordArchive::encode(queue);  // main thread: a snapshot
///     std::thread([file, bytes] { OvRecordArchive::writeBytes(file, bytes, cap); }).detach();
///
/// and at start `OvRecordArchive::readFile(file, "Post queue", cap)`. A file that cannot be read
/// is moved aside and reads as no records (see `OvArchiveFile`). An entry of a readable
/// file that holds no readable envelope reads as a plain record (no kind, no URL, no data)
/// in its place, which the queues ignore as they ignore any record without a URL.
class OvRecordArchive {
public:
    using Records = std::vector<std::shared_ptr<OvAbstractServerData>>;
    static constexpr const char* kRootClass = "OvRecordList";
    static constexpr const char* kRecordsKey = "records";

    struct Reading {
        OvArchiveFile::Status status = OvArchiveFile::Status::Missing;
        Records records;
    };

    static platform::Value::Data encode(const Records& records);
    /// The records of an archive's bytes; nothing when the bytes are not such an archive.
    static std::optional<Records> decode(const platform::Value::Data& bytes);

    static bool writeBytes(const std::filesystem::path& file, const platform::Value::Data& bytes,
                           std::uintmax_t maxBytes) {
        return OvArchiveFile::writeBytes(file, bytes, maxBytes);
    }
    static bool writeFile(const std::filesystem::path& file, const Records& records,
                          std::uintmax_t maxBytes) {
        return writeBytes(file, encode(records), maxBytes);
    }
    /// `what` names the file in log lines ("Fetch cache", "Post queue"); a file of more than
    /// `maxBytes` is set aside unread.
    static Reading readFile(const std::filesystem::path& file, std::string_view what,
                            std::uintmax_t maxBytes);

private:
    static Records recordsOf(const platform::Archive& root);
};
