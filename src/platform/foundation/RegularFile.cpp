#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string kindOf(mode_t mode) {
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
    if (::stat(path.c_str(), &before) != 0)
        return failedWithErrno(errno);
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

std::string RegularFile::refusalToWrite(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    return S_ISREG(status.st_mode) ? std::string() : kindOf(status.st_mode);
}

} // namespace platform
