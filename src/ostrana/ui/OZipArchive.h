#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

/// A zip archive read through minizip, one entry at a time. Entries are found by their
/// exact stored names; a "\" in a stored name is written as "/".
///
/// Unpacking is safe against a damaged or hostile archive: an entry whose name would leave
/// the destination folder (an absolute name, a ".." component, a NUL) is refused and
/// logged; the bytes go to a temporary file beside the target, and only when the whole
/// entry was read, its length and CRC-32 match the archive's record, is that file renamed
/// over the target. A failed read leaves nothing behind.
///
/// Sizes are judged from the archive's own records before anything is unpacked: an archive
/// of more than `kMaxEntries` entries, or whose entries unpack to more than
/// `kMaxArchiveBytes` together, is not opened; an entry that unpacks to more than
/// `kMaxEntryBytes` is not unpacked; and an entry is never read past the length its record
/// gives, so a record that lies costs no more than that.
///
/// Messages go to `errorMessage` when it is set, and the last one of an operation stays in
/// `lastError` for the caller's log. Main thread only.
class OZipArchive {
public:
    /// A full-screen picture of the largest tablet; the theme's own entries are some KB.
    static constexpr std::uint64_t kMaxEntryBytes = 8 * 1024 * 1024;
    /// The whole theme unpacked; ours is about 300 KB.
    static constexpr std::uint64_t kMaxArchiveBytes = 64 * 1024 * 1024;
    static constexpr std::uint64_t kMaxEntries = 10000;

    OZipArchive() = default;
    ~OZipArchive();
    OZipArchive(const OZipArchive&) = delete;
    OZipArchive& operator=(const OZipArchive&) = delete;

    /// Opens the archive at `path` (closing one already open); false when it cannot, or when
    /// its records pass the caps above (`lastError` says which).
    bool UnzipOpenFile(const std::filesystem::path& path);
    void UnzipCloseFile();
    bool isOpen() const { return _unzFile != nullptr; }

    /// The first entry's name with every "/" removed, when that name ends in "/" or "\"
    /// (a folder); otherwise "" after the message "Root directory not found". Also "" when
    /// there is no first entry ("Failed"), it cannot be opened ("Failed to open zip file"),
    /// its information cannot be read ("Error occurs while getting file info"), or the
    /// folder's name is not a plain folder name ("Root directory refused").
    std::string rootDirectory();

    /// Unpacks the entry named `entryName` into `destination` (joined with the entry's
    /// name); a folder entry just makes its folder. True when the entry was written.
    bool UnzipSpecifiedFile(std::string_view entryName, const std::filesystem::path& destination,
                            bool caseSensitive = true);

    std::function<void(const std::string&)> errorMessage;
    /// The message of the last open or unpack that failed with one; empty after one that
    /// succeeded or found no such entry.
    const std::string& lastError() const { return _lastError; }

private:
    void output(const std::string& message);
    /// Empty when the archive's records are within the caps; else why not.
    std::string sizeProblem();

    void* _unzFile = nullptr; // minizip's unzFile
    std::string _lastError;
};
