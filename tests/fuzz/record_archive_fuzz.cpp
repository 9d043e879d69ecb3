// The client's files of records, the fetch cache ("FetchManager") and the post queue
// ("PostManager"): the input is the file as a start meets it. Whatever the bytes, the
// reader reads the records or sets the file aside byte for byte, never both and never
// neither; the records read write back to a file that reads back the same, within the cap.

#include "FuzzSupport.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvRecordArchive.h"

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;

std::vector<fs::path> asideCopies(const fs::path& file) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) ==
            0)
            found.push_back(entry.path());
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::TemporaryHome home;
    // The first byte chooses the file; the rest is the file.
    bool queue = size > 0 && data[0] % 2 == 1;
    std::string bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                      size > 0 ? size - 1 : 0);
    fs::path file =
        home.path() / (queue ? OvAsyncPostManager::kFileName : OvFetchManager::kFileName);
    std::uintmax_t cap = queue ? OvAsyncPostManager::kMaxFileBytes : OvFetchManager::kMaxFileBytes;
    fuzzsupport::writeBytes(file, bytes);

    auto reading = OvRecordArchive::readFile(file, queue ? "Post queue" : "Fetch cache", cap);
    auto aside = asideCopies(file);
    switch (reading.status) {
    case OvArchiveFile::Status::Read:
        require(aside.empty(), "a file that was read was also set aside");
        require(fs::exists(file), "a file that was read is gone");
        break;
    case OvArchiveFile::Status::SetAside:
        require(reading.records.empty(), "a file set aside gave records");
        require(!fs::exists(file), "a file set aside is still in its place");
        require(aside.size() == 1 && fuzzsupport::bytesOf(aside[0]) == bytes,
                "the copy aside differs from the file");
        return 0;
    default:
        require(false, "a file in a fresh home is missing or stuck");
    }
    for (const auto& record : reading.records)
        require(record != nullptr, "a null record in its place");

    // What was read is written back and reads back the same.
    auto written = OvRecordArchive::encode(reading.records);
    if (!OvArchiveFile::unwritable(written, cap).empty())
        return 0; // refused, the old file stays: nothing more to check
    require(OvRecordArchive::writeBytes(file, written, cap), "a good archive was not written");
    auto again = OvRecordArchive::readFile(file, "again", cap);
    require(again.status == OvArchiveFile::Status::Read, "a written file does not read back");
    require(again.records.size() == reading.records.size(), "records were lost on the way back");
    for (std::size_t i = 0; i < again.records.size(); ++i) {
        require(again.records[i]->dataType() == reading.records[i]->dataType(),
                "a record's kind changed on the way back");
        require(again.records[i]->url() == reading.records[i]->url(),
                "a record's address changed on the way back");
        require(again.records[i]->postData() == reading.records[i]->postData(),
                "a record's body changed on the way back");
    }
    return 0;
}
