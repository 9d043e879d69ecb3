#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Size.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// An image of the bundle, found by its exact file name in the bundle's images/ folder or
/// the bundle itself. Only the size is read here (from the PNG or JPEG header); pixels are
/// decoded by the presenter. A name with "@2x" holds pixels at twice the point size.
///
/// `named` caches by name. A file that is missing (or not a readable PNG or JPEG) gives an
/// empty image of size 0 and writes one log line per name for the life of the process; the
/// empty name "" is the deliberate "no picture" and logs nothing.
///
/// A PNG or JPEG whose header declares more pixels than `kMaxPixels`, or a side longer than
/// `kMaxPixelSide`, counts as no image at all, wherever it comes from (the bundle, a theme's
/// cache, the network): a few hundred KB of file can declare gigabytes of pixels, and the
/// header is all that is read before that is known.
class Image {
public:
    /// 4096 x 4096: the largest screen (2048 x 1536) five times over, 64 MB decoded.
    static constexpr double kMaxPixels = 4096.0 * 4096.0;
    /// Eight times the largest screen's side, room for a long strip of animation frames.
    static constexpr double kMaxPixelSide = 16384;
    /// The size is within both caps.
    static bool withinPixelCaps(Size pixelSize);

    static std::shared_ptr<const Image> named(std::string_view fileName);
    /// An image that stands for a file the bundle lacks, told its size from elsewhere (a
    /// sprite sheet's pixel size from a table).
    static std::shared_ptr<const Image> placeholder(std::string_view fileName, Size pixelSize,
                                                    double scale = 1);
    /// An image held in memory rather than in the bundle (a movie's picture): RGBA pixels,
    /// four bytes each, row after row from the top with no padding. Not cached by name. Each
    /// image made is new to the presenter, which draws its pixels the first time it meets it;
    /// images of the same name share one texture there, so a stream of pictures under one
    /// name costs one texture. Null when the pixels do not fill the size.
    static std::shared_ptr<const Image>
    fromPixels(std::string name, Size pixelSize,
               std::shared_ptr<const std::vector<std::uint8_t>> rgba, double scale = 1);
    /// An image received as encoded bytes (a PNG or JPEG from the network), named for logs;
    /// its size is read from the header and the bytes are kept for whoever decodes the
    /// pixels. Null when the bytes are neither kind of image, or its size is beyond the caps
    /// (logged once per name). Not cached, and it has no
    /// file, so `isMissing` is true: the presenter decodes and draws it from its bytes.
    /// The bytes are measured before they are copied, so a refusal costs no copy.
    static std::shared_ptr<const Image> fromData(std::string name,
                                                 const std::vector<std::uint8_t>& bytes);
    /// Drops the cache (the test host, between tests).
    static void clearCache();
    /// Every name asked for since the cache was last dropped, found or not, in order of
    /// name (the tests walk them to prove that the bundle holds all of them).
    static std::vector<std::string> namesAsked();

    const std::string& name() const { return fileName; }
    /// Empty for a missing file and an image in memory.
    const std::filesystem::path& path() const { return filePath; }
    bool isMissing() const { return filePath.empty() && !pixelBuffer; }
    /// The pixels of an image in memory; null for a file's.
    const std::vector<std::uint8_t>* pixelData() const { return pixelBuffer.get(); }
    /// Tells images in memory apart: a new number for every one made.
    std::uint64_t pixelSerial() const { return serial; }
    /// The bytes of an image made by `fromData`; null for every other image.
    const std::vector<std::uint8_t>* encodedData() const { return encoded.get(); }
    /// Size in points: pixel size divided by `scale`.
    Size size() const { return {pixels.width / scale, pixels.height / scale}; }
    Size pixelSize() const { return pixels; }
    double scaleFactor() const { return scale; }

    Image(std::string name, std::filesystem::path path, Size pixelSize, double scale)
        : fileName(std::move(name)), filePath(std::move(path)), pixels(pixelSize), scale(scale) {}

    /// Reads the pixel size from a PNG or JPEG file header; false when it is neither, or
    /// when the size is beyond the caps (logged once per file).
    static bool readPixelSize(const std::filesystem::path& path, Size& pixelSize);

    /// How long a picture asked for ahead is kept once decoded: until it is first drawn.
    static constexpr double kUntilDrawn = std::numeric_limits<double>::infinity();
    /// Asks for the pixels of `image` to be decoded ahead of its first drawing, off the main
    /// thread, where something that draws has said how (`setPrefetcher`); otherwise (a
    /// program that never draws) it does nothing. Once decoded they are kept at least
    /// `keepSeconds` of media time (a picture that may not be drawn at all is asked for with
    /// a limit, so that it does not stay for the rest of the process). With `halved`, the
    /// picture is one the window draws at half its size or less, whatever its scale (a
    /// phone drawing a tablet's sheet), and its halved copy is made with the decoding.
    static void prefetch(const std::shared_ptr<const Image>& image,
                         double keepSeconds = kUntilDrawn, bool halved = false);
    /// `prefetch` for the images of these names (looked up as `named` does).
    static void prefetchNamed(const std::vector<std::string>& names,
                              double keepSeconds = kUntilDrawn);
    using Prefetcher = std::function<void(const std::shared_ptr<const Image>&, double, bool)>;
    static void setPrefetcher(Prefetcher prefetcher);

    /// The decoded pixels, kept with the image while the drawing side keeps them (see
    /// PictureCache), so that a file is decoded once however many canvases draw it.
    /// `decodeFailed` remembers a file that could not be decoded. Main thread only.
    const std::shared_ptr<const Bitmap>& bitmap() const { return decoded; }
    void keepBitmap(std::shared_ptr<const Bitmap> pixels) const { decoded = std::move(pixels); }
    bool decodeFailed() const { return failed; }
    void markDecodeFailed() const { failed = true; }
    /// When the pixels were last drawn or asked for (media time).
    double lastUsed() const { return usedAt; }
    void markUsed(double mediaTime) const { usedAt = mediaTime; }

private:
    std::string fileName;
    std::filesystem::path filePath;
    Size pixels;
    double scale = 1;
    std::shared_ptr<const std::vector<std::uint8_t>> pixelBuffer;
    std::uint64_t serial = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> encoded;
    mutable std::shared_ptr<const Bitmap> decoded;
    mutable bool failed = false;
    mutable double usedAt = 0;
};

} // namespace platform
