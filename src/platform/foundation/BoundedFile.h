#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// Reads a file of ours that anyone may have replaced: only a regular file is read, and
/// only up to its kind's cap, judged from the file's size before a byte is read and again
/// while reading (a file that grows meanwhile is cut off at the cap plus one byte). A
/// folder, a pipe or a device in its place is never opened for reading, so it can neither
/// block nor pour in bytes for ever. Nothing throws: every failure is a status with a reason
/// for the log.
class BoundedFile {
public:
    enum class Status {
        Missing,  ///< nothing at the path: an ordinary first start
        Read,     ///< `bytes` holds the whole file
        NotAFile, ///< a folder, a pipe, a device, … stands at the path
        TooLarge, ///< larger than the cap
        Failed,   ///< it could not be opened or read
    };
    struct Result {
        Status status = Status::Missing;
        std::vector<std::uint8_t> bytes;
        /// Why it was not read, for a log line ("is a folder", "holds 2000000 bytes, more
        /// than 1048576"); empty when read or missing.
        std::string why;
    };

    static Result read(const std::filesystem::path& file, std::uintmax_t maxBytes);
};

} // namespace platform
