/*
 * Finds, measures and caches images while leaving the decoding to whoever draws. A name passes
 * through `named`, which tries two places in the bundle, reads the size from the PNG or JPEG
 * header and keeps the result, found or not, in a process-wide map. Pixels and encoded bytes that
 * come from elsewhere enter by `fromPixels` and `fromData`, which bypass that map. The size caps
 * apply to files and encoded bytes alike. Prefetching hands an image to an installed callback and
 * does nothing until there is one.
 */
#include "platform/graphics/Image.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {
// The transparent comparator `std::less<>` lets `find` take a `string_view` without building a
// string for each lookup.
std::map<std::string, std::shared_ptr<const Image>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const Image>, std::less<>> images;
    return images;
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. Bytes 00 00 01 00 give 256.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// A PNG starts with 8 signature bytes, then the IHDR chunk: 4 bytes of length, 4 of type (at 12),
// width (at 16) and height (at 20). So 24 bytes are enough to measure it.
bool readPng(const std::vector<unsigned char>& bytes, Size& size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin()))
        return false;
    if (std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return false;
    size = {static_cast<double>(bigEndian32(&bytes[16])),
            static_cast<double>(bigEndian32(&bytes[20]))};
    return size.width > 0 && size.height > 0;
}

// Walks the segments from just after the two-byte start marker until a frame header gives the
// size. False may also mean that `bytes` ends too early, so `readPixelSize` tries again with more
// of the file.
bool readJpeg(const std::vector<unsigned char>& bytes, Size& size) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    std::size_t i = 2;
    // The furthest byte read below is `i + 8`, so this bound keeps every access inside the buffer.
    while (i + 9 < bytes.size()) {
        if (bytes[i] != 0xFF) {
            ++i;
            continue;
        }
        unsigned char marker = bytes[i + 1];
        // A marker may be preceded by extra 0xFF fill bytes; stepping one at a time stops at the
        // last of them.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        std::size_t length = (std::size_t{bytes[i + 2]} << 8) | bytes[i + 3];
        // C4, C8 and CC lie within the range of the frame markers but do not start a frame, so
        // their contents must not be read as a size.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // After the marker and length comes one byte of sample precision, then the height,
            // then the width: the height is stored first.
            size = {static_cast<double>((bytes[i + 7] << 8) | bytes[i + 8]),
                    static_cast<double>((bytes[i + 5] << 8) | bytes[i + 6])};
            return size.width > 0 && size.height > 0;
        }
        // The length counts its own two bytes but not the marker's two. A segment at 2 with length
        // 16 puts the next marker at 20.
        i += 2 + length;
    }
    return false;
}

Image::Prefetcher& installedPrefetcher() {
    static Image::Prefetcher prefetcher;
    return prefetcher;
}

double scaleForName(std::string_view name) {
    return name.find("@2x") != std::string_view::npos ? 2.0 : 1.0;
}
} // namespace

// Both tests are needed: 16384 x 1024 is exactly at the area cap and passes, while 16384 x 2048
// has permitted sides but too much area. Working in doubles keeps the product of two 32-bit sides
// from overflowing.
bool Image::withinPixelCaps(Size pixelSize) {
    return pixelSize.width <= kMaxPixelSide && pixelSize.height <= kMaxPixelSide &&
           pixelSize.width * pixelSize.height <= kMaxPixels;
}

namespace {
bool refusedForSize(const std::string& name, Size pixels) {
    if (Image::withinPixelCaps(pixels))
        return false;
    Log::once("image-size:" + name, "Image " + name + " declares " +
                                        std::to_string(static_cast<long long>(pixels.width)) +
                                        " x " +
                                        std::to_string(static_cast<long long>(pixels.height)) +
                                        " pixels, more than an image may have; not used");
    return true;
}
} // namespace

bool Image::readPixelSize(const fs::path& path, Size& pixelSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A PNG's size and most JPEG frame headers sit in the first few kilobytes; a JPEG's may
    // sit after large metadata, so up to 256 KB are read for one, in a second step. Every image
    // of the bundle is measured once when first named, so the first step keeps that cheap.
    std::vector<unsigned char> bytes;
    // The second pass keeps the bytes already read and appends to them, then parses again from the
    // start of the file.
    for (std::size_t limit : {std::size_t{4096}, std::size_t{256 * 1024}}) {
        std::size_t had = bytes.size();
        bytes.resize(limit);
        in.read(reinterpret_cast<char*>(bytes.data() + had),
                static_cast<std::streamsize>(limit - had));
        // Cuts the buffer to what was really read, so that the zeros added by `resize` are not
        // parsed as file content.
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        if (readPng(bytes, pixelSize) || readJpeg(bytes, pixelSize))
            return !refusedForSize(path.string(), pixelSize);
        if (!in)
            return false; // the whole file is read
    }
    return false;
}

std::shared_ptr<const Image> Image::named(std::string_view fileName) {
    auto& images = cache();
    if (auto it = images.find(fileName); it != images.end())
        return it->second;
    std::string name(fileName);
    fs::path found;
    Size pixels;
    if (!name.empty() && name.front() != '/' && name.find("..") == std::string::npos) {
        // Names are plain file names; anything that climbs out of the bundle (a ".." or an
        // absolute path, which would replace the bundle's folder) is refused.
        for (const fs::path& candidate :
             {Paths::bundle() / "images" / name, Paths::bundle() / name}) {
            std::error_code error;
            if (fs::is_regular_file(candidate, error) && readPixelSize(candidate, pixels)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty() && !name.empty())
        Log::once("image:" + name,
                  "Image \"" + name + "\" is missing from the bundle; drawn as a placeholder");
    // The size is taken only when a file was accepted, because `readPixelSize` may have filled
    // `pixels` from a candidate it then refused.
    auto image = std::make_shared<const Image>(name, found, found.empty() ? Size{} : pixels,
                                               scaleForName(name));
    // Failures are cached too, so a missing name does not search the disk again until
    // `clearCache`.
    images.emplace(name, image);
    return image;
}

std::shared_ptr<const Image> Image::placeholder(std::string_view fileName, Size pixelSize,
                                                double scale) {
    return std::make_shared<const Image>(std::string(fileName), fs::path(), pixelSize,
                                         scale > 0 ? scale : 1);
}

std::shared_ptr<const Image>
Image::fromPixels(std::string name, Size pixelSize,
                  std::shared_ptr<const std::vector<std::uint8_t>> rgba, double scale) {
    // Atomic, so that images made on different threads still get different numbers. The first is
    // 1; 0 stays with images that were not made here.
    static std::atomic<std::uint64_t> lastSerial{0};
    auto width = static_cast<std::size_t>(pixelSize.width);
    auto height = static_cast<std::size_t>(pixelSize.height);
    // Four bytes a pixel, exactly: 2 x 3 pixels need 24 bytes, and a longer buffer is refused just
    // like a shorter one.
    if (!rgba || width == 0 || height == 0 || rgba->size() != width * height * 4)
        return nullptr;
    auto image =
        std::make_shared<Image>(std::move(name), fs::path(), pixelSize, scale > 0 ? scale : 1);
    image->pixelBuffer = std::move(rgba);
    image->serial = ++lastSerial;
    return image;
}

std::shared_ptr<const Image> Image::fromData(std::string name,
                                             const std::vector<std::uint8_t>& bytes) {
    Size pixels;
    if (!readPng(bytes, pixels) && !readJpeg(bytes, pixels))
        return nullptr;
    if (refusedForSize(name, pixels))
        return nullptr;
    // Worked out before `name` is moved into the image, after which it could no longer be
    // searched.
    double scale = scaleForName(name);
    auto image = std::make_shared<Image>(std::move(name), fs::path(), pixels, scale);
    image->encoded = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    return image;
}

void Image::prefetch(const std::shared_ptr<const Image>& image, double keepSeconds, bool halved) {
    // A missing file or a placeholder has no path, bytes or pixels, so there is nothing to decode.
    bool decodable =
        image && (!image->path().empty() || image->encodedData() || image->pixelData());
    if (decodable && installedPrefetcher() && !image->decodeFailed())
        installedPrefetcher()(image, keepSeconds, halved);
}

void Image::prefetchNamed(const std::vector<std::string>& names, double keepSeconds) {
    // Leaves before `named` is called, so a program that never draws does not open files just to
    // measure them.
    if (!installedPrefetcher())
        return;
    for (const auto& name : names)
        prefetch(named(name), keepSeconds);
}

void Image::setPrefetcher(Prefetcher prefetcher) {
    installedPrefetcher() = std::move(prefetcher);
}

// Images still held elsewhere live on; the next `named` makes a separate object for the same name.
void Image::clearCache() {
    cache().clear();
}

std::vector<std::string> Image::namesAsked() {
    std::vector<std::string> names;
    // The empty name is cached like any other by `named`, so it has to be left out here.
    for (const auto& [name, image] : cache())
        if (!name.empty())
            names.push_back(name);
    return names;
}

} // namespace platform
