#pragma once

#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace platform {

/// Turns image files and bytes into premultiplied bitmaps. PNGs of 8-bit RGB or RGBA
/// without interlacing or a transparent colour (all of our art) are read by libpng straight
/// into the bitmap, a row at a time, premultiplied as they arrive (a picture without alpha
/// needs nothing); every other image (JPEG, paletted, grey or 16-bit PNG, …) goes through
/// SDL_image. Both give the same pixels for the same picture.
///
/// Safe on any thread: nothing is shared between calls, and errors come back as text for
/// the caller to log.
class ImageDecoder {
public:
    // Pictures beyond `Image::withinPixelCaps` are refused rather than decoded.
    /// Image files larger than this are refused before they are read.
    static constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;

    /// Null with `error` set when the file cannot be read or decoded.
    static std::shared_ptr<Bitmap> decodeFile(const std::filesystem::path& file,
                                              std::string& error);
    static std::shared_ptr<Bitmap> decodeBytes(const std::uint8_t* bytes, std::size_t size,
                                               std::string& error);
    /// Straight RGBA, four bytes a pixel, rows packed from the top.
    static std::shared_ptr<Bitmap> fromRgba(const std::vector<std::uint8_t>& rgba, int width,
                                            int height);
    /// An SDL surface of any format, premultiplied.
    static std::shared_ptr<Bitmap> fromSurface(SDL_Surface* surface);
    /// The same bytes through SDL_image alone, whatever their kind (for checking the PNG
    /// reader against it).
    static std::shared_ptr<Bitmap> decodeBytesThroughSdl(const std::uint8_t* bytes,
                                                         std::size_t size, std::string& error);
};

} // namespace platform
