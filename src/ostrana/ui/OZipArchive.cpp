/*
 * Reads a zip archive through one minizip handle and writes single entries to disk. Opening it
 * walks the whole directory once to judge the recorded sizes; after that, `rootDirectory` and
 * `UnzipSpecifiedFile` each move the handle's current entry, so neither can rely on where the
 * other left it. An entry that has been opened is closed again on every way out. Failures that
 * carry a message pass through `output`, which feeds both `_lastError` and the callback.
 */
#include "ostrana/ui/OZipArchive.h"

#include "ostrana/ui/OvThemeRelativePath.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Log;

namespace {

constexpr std::size_t kReadSize = 4096;

// The header keeps the handle as a plain pointer, so including it does not bring minizip along.
unzFile handle(void* file) {
    return static_cast<unzFile>(file);
}

// The current entry's information and stored name (which may hold any bytes, NUL too).
bool currentEntry(unzFile zip, unz_file_info64& info, std::string& name) {
    // The first call only learns how long the name is, the second fetches it. Taking the name by
    // its recorded length keeps an embedded NUL in it, so that the later checks judge the whole
    // name and not just the part before the NUL.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    name.assign(buffer.data(), info.size_filename);
    return true;
}

// A name beside the target that no other unpacking uses at the same time.
fs::path temporaryBeside(const fs::path& target) {
    // The process id tells processes apart and the counter tells calls within one apart: "a.png"
    // might become "a.png.part-812-1". Staying in the target's folder keeps the final rename
    // within one file system.
    static std::atomic<unsigned> counter{0};
    fs::path temporary = target;
    temporary += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    return temporary;
}

void setModificationTime(const fs::path& file, const tm_unz& date) {
    std::tm when{};
    when.tm_sec = static_cast<int>(date.tm_sec);
    when.tm_min = static_cast<int>(date.tm_min);
    when.tm_hour = static_cast<int>(date.tm_hour);
    when.tm_mday = static_cast<int>(date.tm_mday);
    when.tm_mon = static_cast<int>(date.tm_mon);
    // minizip gives the full year and `std::tm` counts from 1900, so 2012 becomes 112. Months
    // count from 0 in both and pass unchanged.
    when.tm_year = static_cast<int>(date.tm_year) - 1900;
    // A zip date is local time without a daylight-saving mark; -1 lets `mktime` work that out.
    when.tm_isdst = -1;
    std::time_t seconds = std::mktime(&when);
    // A date that cannot be converted leaves the file with the time at which it was written.
    if (seconds == static_cast<std::time_t>(-1))
        return;
    utimbuf times{seconds, seconds};
    ::utime(file.c_str(), &times);
}

} // namespace

OZipArchive::~OZipArchive() {
    UnzipCloseFile();
}

bool OZipArchive::UnzipOpenFile(const fs::path& path) {
    // Opening over a handle still in use would lose it, so the earlier archive goes first, even
    // when the new one then fails to open.
    UnzipCloseFile();
    _lastError.clear();
    // A file that minizip cannot open fails without a message; `lastError` is then empty.
    _unzFile = unzOpen64(path.c_str());
    if (!_unzFile)
        return false;
    if (auto problem = sizeProblem(); !problem.empty()) {
        Log::format("[OZipArchive] Refused %s: %s", path.c_str(), problem.c_str());
        output(problem);
        UnzipCloseFile();
        return false;
    }
    return true;
}

std::string OZipArchive::sizeProblem() {
    unzFile zip = handle(_unzFile);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return "Zip directory cannot be read";
    if (global.number_entry > kMaxEntries)
        return "Zip archive of " + std::to_string(global.number_entry) + " entries, more than " +
               std::to_string(kMaxEntries);
    std::uint64_t total = 0;
    for (int found = unzGoToFirstFile(zip); found == UNZ_OK; found = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return "Zip directory cannot be read";
        // Each entry counts for at most one byte more than the cap, so the sum cannot wrap around:
        // a record claiming nearly 2^64 bytes adds 67108865, which is already enough to be
        // refused.
        total += std::min<std::uint64_t>(info.uncompressed_size, kMaxArchiveBytes + 1);
        if (total > kMaxArchiveBytes)
            return "Zip archive unpacks to more than " + std::to_string(kMaxArchiveBytes) +
                   " bytes";
    }
    return {};
}

// May be called with nothing open. `_lastError` is left alone, because `UnzipOpenFile` closes a
// refused archive after reporting why.
void OZipArchive::UnzipCloseFile() {
    if (_unzFile)
        unzClose(handle(_unzFile));
    _unzFile = nullptr;
}

void OZipArchive::output(const std::string& message) {
    // Stored before the callback runs, so a handler that reads `lastError` finds this message.
    _lastError = message;
    if (errorMessage)
        errorMessage(message);
}

std::string OZipArchive::rootDirectory() {
    unzFile zip = handle(_unzFile);
    if (!zip || unzGoToFirstFile(zip) != UNZ_OK) {
        output("Failed");
        return {};
    }
    // Nothing is read from the entry; this only tests that it can be opened. It is closed again
    // before the outcome is judged, so no return below leaves it open.
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        output("Failed to open zip file");
        return {};
    }
    unz_file_info64 info{};
    std::string name;
    bool read = currentEntry(zip, info, name);
    unzCloseCurrentFile(zip);
    if (!read) {
        output("Error occurs while getting file info");
        return {};
    }
    if (name.empty() || (name.back() != '/' && name.back() != '\\')) {
        output("Root directory not found");
        return {};
    }
    std::string root;
    // "theme/" gives "theme" and "a/b/" gives "ab". A trailing "\" is not removed here and is
    // judged by the name check below.
    for (char c : name)
        if (c != '/')
            root += c;
    // The root folder becomes part of every path in the cache: it must be one plain name.
    if (!OvThemeRelativePath::isSingleName(root) || root == "..") {
        Log::format("[OZipArchive] Refused root folder '%s'",
                    OvThemeRelativePath::forLog(name).c_str());
        output("Root directory refused");
        return {};
    }
    return root;
}

bool OZipArchive::UnzipSpecifiedFile(std::string_view entryName, const fs::path& destination,
                                     bool caseSensitive) {
    unzFile zip = handle(_unzFile);
    std::string wanted(entryName);
    _lastError.clear();
    // A NUL would end the name early in the C call below, and a shorter name than the one asked
    // for would be looked up.
    if (!zip || wanted.empty() || wanted.find('\0') != std::string::npos)
        return false;
    // In minizip 1 compares case and 2 ignores it; 0 would leave the choice to the platform. An
    // entry that is not found gives false without a message.
    if (unzLocateFile(zip, wanted.c_str(), caseSensitive ? 1 : 2) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        output("Error occurs");
        return false;
    }
    unz_file_info64 info{};
    std::string name;
    if (!currentEntry(zip, info, name)) {
        output("Error occurs while getting file info");
        unzCloseCurrentFile(zip);
        return false;
    }
    // Judged from the record before any folder or file is made for the entry.
    if (info.uncompressed_size > kMaxEntryBytes) {
        output("Zip entry of " + std::to_string(info.uncompressed_size) +
               " bytes is larger than an entry may be (" + std::to_string(kMaxEntryBytes) + ")");
        unzCloseCurrentFile(zip);
        return false;
    }
    // This has to come before the confinement check, so that "..\x" is judged as "../x", the form
    // in which it would be joined to the destination. The lookup above already used the name as
    // stored.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (!OvThemeRelativePath::isConfined(name)) {
        Log::format("[OZipArchive] Refused zip entry '%s': it would leave %s",
                    OvThemeRelativePath::forLog(name).c_str(), destination.c_str());
        output("Refused entry outside the destination folder");
        unzCloseCurrentFile(zip);
        return false;
    }

    std::error_code error;
    fs::path target = destination / name;
    if (name.back() == '/') {
        fs::create_directories(target, error);
        unzCloseCurrentFile(zip);
        return true;
    }
    // The result is not looked at here: when the folder is missing, opening the temporary file
    // fails and reports it.
    fs::create_directories(target.parent_path(), error);

    fs::path temporary = temporaryBeside(target);
    // A file of its own, made by this open: never a link or anything else left there.
    using platform::RegularFile;
    auto out = RegularFile::openToWrite(temporary, RegularFile::WriteMode::New, 0644);
    if (!out) {
        output("Failed to open " + temporary.string() + ": " + out.why);
        unzCloseCurrentFile(zip);
        return false;
    }
    std::vector<char> buffer(kReadSize);
    // `whole` tells whether the entry can be trusted as read, `written` whether its bytes reached
    // the file. They are kept apart so that damage in the archive is reported ahead of a write
    // failure.
    std::uint64_t length = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool whole = true;
    bool written = true;
    for (;;) {
        int count = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0) {
            output("Failed to reading zip file");
            whole = false;
            break;
        }
        if (count == 0)
            break;
        length += static_cast<std::uint64_t>(count);
        // Checked before the bytes are hashed or written, so the temporary file never grows past
        // the recorded length.
        if (length > info.uncompressed_size) {
            output("Zip entry longer than its record");
            whole = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(count));
        // After a failed write the reading goes on without writing, since the rest of the entry
        // still has to be checked against its record.
        if (written &&
            !RegularFile::writeAll(
                out.fd, std::string_view(buffer.data(), static_cast<std::size_t>(count))))
            written = false;
    }
    // Some write errors only show up on closing, so this must be known before the rename.
    if (::close(out.fd) != 0)
        written = false;
    int closed = unzCloseCurrentFile(zip);
    // The `whole` test in this and the following steps keeps the first message; a later symptom of
    // the same failure does not replace it.
    if (whole && closed == UNZ_CRCERROR) {
        output("CRC error in zip entry");
        whole = false;
    }
    // This also catches an entry that ends early, which the loop takes for a normal end.
    if (whole && (length != info.uncompressed_size || crc != info.crc)) {
        output("Zip entry does not match its record");
        whole = false;
    }
    if (whole && !written) {
        output("Failed to write " + temporary.string());
        whole = false;
    }
    if (whole) {
        // The rename swaps the finished file in at one stroke, so a reader sees the old target or
        // the complete new one.
        fs::rename(temporary, target, error);
        if (error) {
            output("Failed to write " + target.string() + ": " + error.message());
            whole = false;
        }
    }
    // Reached after a failed rename too, when the temporary file is still there.
    if (!whole) {
        fs::remove(temporary, error);
        return false;
    }
    setModificationTime(target, info.tmu_date);
    return true;
}
