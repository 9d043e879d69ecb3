#pragma once

#include "platform/graphics/Size.h"

#include <filesystem>

namespace platform {

/// Redraws an image file at another pixel size and writes the result as PNG. Each new
/// pixel is the average of the source pixels it covers (weighted by how much of each it
/// covers, colours weighted by their alpha), so halving a picture keeps its edges smooth.
class ImageResampler {
public:
    /// Reads `from` (PNG or JPEG), resizes it to `pixelSize` and writes `to` atomically
    /// (a temporary file beside it, then renamed). False, with a log line, when the source
    /// cannot be read, the size is empty, or the file cannot be written.
    static bool writeResizedPng(const std::filesystem::path& from, Size pixelSize,
                                const std::filesystem::path& to);
};

} // namespace platform
