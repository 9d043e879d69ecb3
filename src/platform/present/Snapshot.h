#pragma once

#include <filesystem>

namespace platform {

class View;

/// Pictures of the interface, drawn offscreen as the window would show them now.
class Snapshot {
public:
    /// Draws `root` (a window, or any view at its own size) to a PNG file; `scale` is pixels
    /// per point. False, with a log line, when the picture cannot be made or written.
    static bool write(const View& root, const std::filesystem::path& file, double scale = 1);
};

} // namespace platform
