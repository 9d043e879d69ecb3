/*
 * Reads a whole regular file into memory under a size cap and reports every outcome as a status.
 * The path is examined first, then opened without blocking, and the open descriptor is examined
 * again. Reading then counts the bytes that really arrive, because the size reported earlier may
 * no longer hold. Bytes are handed over only with the status Read; the other outcomes leave them
 * empty.
 */
#include "platform/foundation/BoundedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a file";
    if (S_ISSOCK(mode))
        return "is a socket, not a file";
    return "is not a regular file";
}

std::string tooLarge(std::uintmax_t size, std::uintmax_t maxBytes, bool atLeast) {
    return std::string("holds ") + (atLeast ? "more than " : "") + std::to_string(size) +
           " bytes, more than its cap of " + std::to_string(maxBytes);
}

} // namespace

BoundedFile::Result BoundedFile::read(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    Result result;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // ENOTDIR means that something on the way is not a folder, so no file can be there either;
        // the result keeps its initial status, Missing.
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        result.status = Status::Failed;
        result.why = std::string("cannot be examined: ") + std::strerror(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = Status::NotAFile;
        result.why = kindOf(info.st_mode);
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        result.status = Status::TooLarge;
        result.why = tooLarge(static_cast<std::uintmax_t>(info.st_size), maxBytes, false);
        return result;
    }
    // Not blocking on open, and judged again on the open descriptor: whatever was put at
    // the path between the two looks is what is read.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.status = Status::Failed;
        result.why = std::string("cannot be opened: ") + std::strerror(errno);
        return result;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = Status::NotAFile;
        result.why = kindOf(info.st_mode);
        return result;
    }
    std::vector<std::uint8_t> bytes;
    // The reported size only saves reallocations, and the cap bounds it in case the file grew
    // after the first look.
    bytes.reserve(static_cast<std::size_t>(
        std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), maxBytes)));
    std::uint8_t chunk[16384];
    // At exactly the cap one more read is made: with a cap of 10 and 10 bytes held, a return of 0
    // proves the end, while any further byte puts the file over.
    while (bytes.size() <= maxBytes) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, as close may overwrite errno before the message is built.
            int saved = errno;
            ::close(fd);
            result.status = Status::Failed;
            result.why = std::string("cannot be read: ") + std::strerror(saved);
            return result;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (bytes.size() > maxBytes) {
        result.status = Status::TooLarge;
        // Reading stopped early, so the full size is unknown and the message says "more than" the
        // cap.
        result.why = tooLarge(maxBytes, maxBytes, true);
        return result;
    }
    result.status = Status::Read;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace platform
