#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

/// Files that come from outside the program (saves, scripts, level and summary files, the
/// settings file, interface files) are read whole, and pictures and saves are written, only
/// where the path is a regular file. A FIFO in a file's place would block its reader until
/// something wrote to it, a device such as /dev/zero would feed it without end, and a
/// temporary file renamed over /dev/full would replace the device node. Nothing here reads
/// more than its caller's cap, whatever the file claims to be.
class RegularFile {
public:
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed };
    struct Reading {
        Outcome outcome = Outcome::Failed;
        std::string bytes;
        /// Why nothing was read, to follow the file's name in a message: the system's reason
        /// ("No such file or directory", "Permission denied"), "a FIFO, not a regular file",
        /// or "larger than 262144 bytes".
        std::string why;
        explicit operator bool() const { return outcome == Outcome::Read; }
    };

    /// The whole file, when it is a regular file of at most `maxBytes` bytes.
    static Reading read(const std::filesystem::path& path, std::uintmax_t maxBytes);

    /// Empty when `path` names a regular file or nothing yet (a new file may be made there);
    /// otherwise why a file must not be written there ("a device, not a regular file").
    static std::string refusalToWrite(const std::filesystem::path& path);
};

} // namespace platform
