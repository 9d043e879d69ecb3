#pragma once

#include <filesystem>
#include <string>

namespace platform {

class View;

/// Pictures of the interface, drawn offscreen as the window would show them now.
class Snapshot {
public:
    /// Draws `root` (a window, or any view at its own size) to a PNG file, whole or not at
    /// all; `scale` is pixels per point. False, with a log line and the reason in `why` when
    /// given, when the picture cannot be made or written (a full disk, a path that is a
    /// device or a folder).
    static bool write(const View& root, const std::filesystem::path& file, double scale = 1,
                      std::string* why = nullptr);
};

} // namespace platform
