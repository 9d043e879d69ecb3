#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Files that come from outside the program (saves, scripts, level and summary files, the
/// settings file, interface files) are read whole, and pictures and saves are written, only
/// where the path is a regular file. A file written in place (appended to, or made whole by
/// its writer) is never written through a symbolic link: a link planted there could point
/// at any file the player may write. A FIFO in a file's place would block its reader until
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
        /// "a symbolic link that leads nowhere" (not counted as missing), or "larger than
        /// 262144 bytes".
        std::string why;
        explicit operator bool() const { return outcome == Outcome::Read; }
    };

    /// The whole file, when it is a regular file of at most `maxBytes` bytes.
    static Reading read(const std::filesystem::path& path, std::uintmax_t maxBytes);

    /// Empty when `path` names a regular file, which `read` may open; otherwise why not
    /// ("No such file or directory", "a FIFO, not a regular file"). For a program that
    /// checks its inputs before it does any work.
    static std::string refusalToRead(const std::filesystem::path& path);

    /// Empty when `path` names a regular file or nothing yet (a new file may be made there);
    /// otherwise why a file must not be written there ("a device, not a regular file").
    /// For writes that rename a temporary file over the path: a link there is followed
    /// here, but the rename replaces the link itself, never what it points at.
    static std::string refusalToWrite(const std::filesystem::path& path);
    /// The same for a file to be written in place (`openToWrite`): a symbolic link there,
    /// whatever it points at, is refused too ("a symbolic link, not a regular file").
    static std::string refusalToWriteInPlace(const std::filesystem::path& path);

    /// Whether anything stands at `path` itself: a file, a folder, a FIFO, or a link, even
    /// one that leads nowhere or round in a loop (which `std::filesystem::exists` counts as
    /// missing, so that a loop in a save's place would never be set aside).
    static bool entryExists(const std::filesystem::path& path);

    enum class WriteMode {
        New,     ///< only a file made by this open (O_EXCL)
        Replace, ///< a new file, or the regular file there, emptied once it is known regular
        Append,  ///< a new file, or the regular file there, written at its end
    };
    struct Opening {
        int fd = -1; ///< the caller closes it
        /// Something other than a regular file stands at the path: a link, a folder, a FIFO,
        /// a device. Nothing was opened, or what was opened was closed again unwritten.
        bool notRegular = false;
        /// Why nothing was opened: "a symbolic link, not a regular file", "Permission denied".
        std::string why;
        explicit operator bool() const { return fd >= 0; }
    };
    /// Opens `path` to write, with O_NOFOLLOW and checked on the opened descriptor to be a
    /// regular file, so that neither a link nor anything that took the name's place between
    /// the look and the open is written. A FIFO or device is never opened for writing (the
    /// one would hold the writer, the other might be anything). A file made here gets
    /// `permissions`. A file opened to be replaced is emptied only after the check.
    static Opening openToWrite(const std::filesystem::path& path, WriteMode mode,
                               unsigned permissions = 0644);
    /// `openToWrite` for a file of the program's own: whatever else stands in its place is
    /// moved aside as "<name>.unreadable-<time>" (logged, with why) and the file made anew.
    static Opening openOwnToWrite(const std::filesystem::path& path, WriteMode mode,
                                  unsigned permissions = 0600);
    /// Writes all of `bytes` to `fd`, going on after a signal or a short write. False with
    /// errno set when a write fails (EFBIG past a file-size limit, ENOSPC on a full disk).
    static bool writeAll(int fd, std::string_view bytes);
};

} // namespace platform
