// The PNG reader that fills bitmaps row by row against SDL_image's decoding of the same bytes,
// and its refusals.
#include "platform/present/ImageDecoder.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::Bitmap;
using platform::ImageDecoder;

// The PNG SDL_image writes for a surface of this format, filled from (x, y).
std::vector<std::uint8_t> pngOf(Uint32 format, int w, int h) {
    // A failed EXPECT does not stop the function, so the null check has to return by itself.
    // Callers then receive an empty vector.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    EXPECT_NE(surface, nullptr);
    if (!surface)
        return {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha is 0 in the first two columns and varies after them, then row 0 is forced to
            // 255. A picture with a second row thus holds fully transparent pixels that still
            // carry colour, while a 1 by 1 picture has only row 0, so its alpha is 255 and the
            // test below expects it to be opaque.
            Uint8 a = static_cast<Uint8>(x < 2 ? 0 : (x * 37 + y * 11) % 256);
            if (y == 0)
                a = 255;
            // RGB888 has no alpha channel, so SDL_MapRGBA drops the alpha there and the RGB case
            // comes out opaque.
            Uint32 c = SDL_MapRGBA(surface->format, static_cast<Uint8>(x * 13),
                                   static_cast<Uint8>(255 - y * 9), static_cast<Uint8>(x * y), a);
            SDL_Rect at{x, y, 1, 1};
            SDL_FillRect(surface, &at, c);
        }
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Calls within one process share the path, which works because each one reads its file and
    // removes it before returning.
    auto file = std::filesystem::temp_directory_path() /
                ("tottermere-decoder-" + std::to_string(::getpid()) + ".png");
    EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses stop this line from being parsed as the declaration of a function.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
}

void expectSamePixels(const Bitmap& a, const Bitmap& b) {
    // Sizes are compared first so that the loop never asks b for a pixel outside it. A failed
    // ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(a.isOpaque(), b.isOpaque());
}

TEST(ImageDecoder, ReadsPngsToTheSamePixelsAsSdlImage) {
    struct Case {
        const char* name;
        Uint32 format;
        int w, h;
        bool opaque;
    };
    const Case cases[] = {
        {"RGBA", SDL_PIXELFORMAT_RGBA32, 37, 19, false},
        {"RGBA one pixel", SDL_PIXELFORMAT_RGBA32, 1, 1, true},
        {"RGB", SDL_PIXELFORMAT_RGB888, 23, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = pngOf(c.format, c.w, c.h);
        std::string error, sdlError;
        auto ours = ImageDecoder::decodeBytes(bytes.data(), bytes.size(), error);
        auto sdl = ImageDecoder::decodeBytesThroughSdl(bytes.data(), bytes.size(), sdlError);
        ASSERT_TRUE(ours) << error;
        ASSERT_TRUE(sdl) << sdlError;
        expectSamePixels(*ours, *sdl);
        EXPECT_EQ(ours->isOpaque(), c.opaque);
        EXPECT_TRUE(ours->isFinished());
    }
}

TEST(ImageDecoder, ABrokenOrUnknownPictureIsRefusedWithAReason) {
    auto whole = pngOf(SDL_PIXELFORMAT_RGBA32, 40, 40);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut short", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}},
        {"only the signature", {whole.begin(), whole.begin() + 8}},
        {"not a picture", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"nothing", {}},
    };
    // An empty vector may return a null data(), so the last case can hand the decoder a null
    // pointer with size zero.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ImageDecoder::decodeBytes(c.bytes.data(), c.bytes.size(), error), nullptr)
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    EXPECT_EQ(ImageDecoder::decodeFile("/nonexistent/tottermere.png", error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ImageDecoder, APictureLargerThanAnyWeDrawIsRefusedBeforeItsPixelsAreMade) {
    auto bytes = pngOf(SDL_PIXELFORMAT_RGBA32, 4, 4);
    // The header's width (bytes 16 to 19, big-endian) made far too large, with the header's
    // checksum (bytes 29 to 32) written to match, as a hostile file would.
    std::uint32_t width = static_cast<std::uint32_t>(platform::Image::kMaxPixelSide) + 1;
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    // This CRC-32 runs over the chunk's type and its 13 data bytes, 12 to 28, but not over the
    // length before them. With a stale checksum the file could be refused for that instead, and
    // the size limit would go untested.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= bytes[static_cast<std::size_t>(i)];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    std::string error;
    EXPECT_EQ(ImageDecoder::decodeBytes(bytes.data(), bytes.size(), error), nullptr);
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

} // namespace
