#include "platform/foundation/RegularFile.h"

#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link, not a regular file";
    if (S_ISDIR(mode))
        return "a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    return "not a regular file";
}

RegularFile::Reading failed(RegularFile::Outcome outcome, std::string why) {
    RegularFile::Reading reading;
    reading.outcome = outcome;
    reading.why = std::move(why);
    return reading;
}

RegularFile::Reading failedWithErrno(int error) {
    return failed(error == ENOENT || error == ENOTDIR ? RegularFile::Outcome::Missing
                                                      : RegularFile::Outcome::Failed,
                  std::strerror(error));
}

std::string tooLarge(std::uintmax_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

} // namespace

RegularFile::Reading RegularFile::read(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    // Looked at before it is opened, so that no device is ever opened; and again once open,
    // in case something else took the name's place in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        int error = errno;
        // A link that leads nowhere is something in the file's place, not a missing file:
        // its reader sets it aside as it would a FIFO, rather than write a new file over it.
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return failed(Outcome::NotRegular, "a symbolic link that leads nowhere");
        return failedWithErrno(error);
    }
    if (!S_ISREG(before.st_mode))
        return failed(Outcome::NotRegular, kindOf(before.st_mode));
    if (static_cast<std::uintmax_t>(before.st_size) > maxBytes)
        return failed(Outcome::TooLarge, tooLarge(maxBytes));
    // Without O_NONBLOCK, opening a FIFO that replaced the file would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failedWithErrno(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return failed(Outcome::NotRegular, kindOf(opened.st_mode));
    }
    Reading reading;
    // A file that grows while it is read still yields no more than the cap and one byte.
    char chunk[16384];
    while (reading.bytes.size() <= maxBytes) {
        std::size_t want =
            std::min<std::uintmax_t>(sizeof chunk, maxBytes + 1 - reading.bytes.size());
        ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return failed(Outcome::Failed, std::strerror(error));
        }
        if (n == 0)
            break;
        reading.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (reading.bytes.size() > maxBytes)
        return failed(Outcome::TooLarge, tooLarge(maxBytes));
    reading.outcome = Outcome::Read;
    return reading;
}

std::string RegularFile::refusalToRead(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    return S_ISREG(status.st_mode) ? std::string() : kindOf(status.st_mode);
}

std::string RegularFile::refusalToWrite(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    return S_ISREG(status.st_mode) ? std::string() : kindOf(status.st_mode);
}

std::string RegularFile::refusalToWriteInPlace(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    return S_ISREG(status.st_mode) ? std::string() : kindOf(status.st_mode);
}

bool RegularFile::entryExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

RegularFile::Opening RegularFile::openToWrite(const std::filesystem::path& path, WriteMode mode,
                                              unsigned permissions) {
    Opening opening;
    auto refuse = [&](mode_t kind) {
        opening.notRegular = true;
        opening.why = kindOf(kind);
        return opening;
    };
    // Looked at first, so that no device or FIFO is ever opened for writing (opening some
    // devices does something by itself); and again once open.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return refuse(before.st_mode);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    if (mode == WriteMode::New)
        flags |= O_EXCL;
    if (mode == WriteMode::Append)
        flags |= O_APPEND;
    int fd = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    if (fd < 0) {
        int error = errno;
        // O_NOFOLLOW meets a link that took the file's place (ELOOP); a FIFO without a reader
        // refuses a non-blocking writer (ENXIO).
        struct stat now {};
        if ((error == ELOOP || error == ENXIO || error == EISDIR) &&
            ::lstat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
            return refuse(now.st_mode);
        opening.why = std::strerror(error);
        errno = error;
        return opening;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refuse(opened.st_mode);
    }
    // Writes to a regular file never block; the flag only kept the open from waiting.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == WriteMode::Replace && ::ftruncate(fd, 0) != 0) {
        int error = errno;
        ::close(fd);
        opening.why = std::strerror(error);
        errno = error;
        return opening;
    }
    opening.fd = fd;
    return opening;
}

RegularFile::Opening RegularFile::openOwnToWrite(const std::filesystem::path& path, WriteMode mode,
                                                 unsigned permissions) {
    Opening opening = openToWrite(path, mode, permissions);
    if (opening || !opening.notRegular)
        return opening;
    std::error_code error;
    std::filesystem::path aside = FileAside::move(path, "unreadable", error);
    Log::write(path.string() + " is " + opening.why + "; " +
               (error ? "it cannot be moved aside to " + aside.string() + ": " + error.message()
                      : "moved aside to " + aside.string()));
    if (error)
        return opening;
    return openToWrite(path, mode, permissions);
}

bool RegularFile::writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace platform
