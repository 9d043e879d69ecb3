#pragma once

#include <filesystem>
#include <string>

struct SDL_Surface;

namespace platform {

/// PNG files written whole or not at all. The picture is encoded in memory, then written
/// through a temporary file beside the target whose write, flush and close are each checked
/// before it is renamed into place, so a full disk leaves no cut picture and a failure is
/// never reported as a success. A target that exists and is not a regular file (a device
/// such as /dev/full, a FIFO, a folder) is refused: nothing is renamed over it.
class PngFile {
public:
    /// False, with a log line and the reason in `why` when given, on any failure.
    static bool write(SDL_Surface* surface, const std::filesystem::path& file,
                      std::string* why = nullptr);
};

} // namespace platform
