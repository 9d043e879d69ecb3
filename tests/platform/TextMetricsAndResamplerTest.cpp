// Text measuring as the renderer draws it, and redrawing a picture at another pixel size.
#include "platform/foundation/Log.h"
#include "platform/present/ImageResampler.h"
#include "platform/present/TextMetrics.h"
#include "support/TestHost.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Pixel = std::array<std::uint8_t, 4>; // r, g, b, a

// The pixels are given row by row from the top and must number at least width times height, since
// the index is not checked. Returns false if the surface cannot be made or the file cannot be
// written.
bool writePng(const fs::path& file, int width, int height, const std::vector<Pixel>& pixels) {
    // This format fixes the byte order in memory as r, g, b, a on every machine, which is what
    // lets a Pixel be copied in byte by byte.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by pitch because SDL may pad a row beyond width * 4 bytes. The
            // source vector has no padding, so it is indexed by width.
            auto* p = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            const Pixel& in = pixels[static_cast<std::size_t>(y * width + x)];
            std::copy(in.begin(), in.end(), p);
        }
    // The outcome is kept in a variable so that the surface is freed on success and on failure
    // alike.
    bool written = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return written;
}

// An unreadable file gives an empty vector and leaves width and height as the caller set them.
std::vector<Pixel> readPng(const fs::path& file, int& width, int& height) {
    std::vector<Pixel> pixels;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded)
        return pixels;
    // A loaded PNG can come in other layouts, such as palette or 24-bit, so it is converted before
    // its bytes are read as r, g, b, a. The conversion makes a new surface, so the loaded one can
    // go at once.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    width = surface->w;
    height = surface->h;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p =
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            pixels.push_back({p[0], p[1], p[2], p[3]});
        }
    SDL_FreeSurface(surface);
    return pixels;
}

class TextMetricsTest : public ::testing::Test {
protected:
    testsupport::TestHost host;
    Font font = Font::boldSystem(16);
};

TEST_F(TextMetricsTest, WidthsAndLineHeightsFollowTheFontSize) {
    double small = TextMetrics::width("Shells and teeth", font);
    double large = TextMetrics::width("Shells and teeth", Font::boldSystem(32));
    ASSERT_GT(small, 0);
    // Doubling the font size should double the width. The tolerance leaves room for glyph widths
    // that do not scale exactly.
    EXPECT_NEAR(large, 2 * small, 2.0);
    EXPECT_GT(TextMetrics::lineHeight(font), 16);
    EXPECT_LT(TextMetrics::lineHeight(font), 2 * 16);
    EXPECT_EQ(TextMetrics::width("", font), 0);
}

TEST_F(TextMetricsTest, WrappingBreaksAtWordsThenInsideWordsThatDoNotFit) {
    double twoWords = TextMetrics::width("one two", font);
    // The extra unit keeps "one two" from failing on a rounding difference. The space at the break
    // belongs to neither line.
    EXPECT_EQ(TextMetrics::wrap("one two three", font, twoWords + 1),
              (std::vector<std::string>{"one two", "three"}));
    // A line break is kept, an empty line too; no text gives no lines.
    EXPECT_EQ(TextMetrics::wrap("a\n\nb", font, 200), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(TextMetrics::wrap("", font, 200).empty());
    // A word wider than the line is cut between characters; every piece fits.
    double narrow = TextMetrics::width("Totter", font);
    // The limit is the width of the first six letters, so this 20-letter word needs several cuts.
    auto pieces = TextMetrics::wrap("Tottermeretottermere", font, narrow);
    ASSERT_GT(pieces.size(), 2u);
    std::string joined;
    for (const auto& piece : pieces) {
        EXPECT_LE(TextMetrics::width(piece, font), narrow);
        joined += piece;
    }
    // Joining the pieces gives back the word, so cutting neither loses a letter nor adds a hyphen.
    EXPECT_EQ(joined, "Tottermeretottermere");
}

TEST_F(TextMetricsTest, TruncationCutsTheTailWithAnEllipsisThatFits) {
    EXPECT_EQ(TextMetrics::truncateTail("Fish", font, 200), "Fish");
    const std::string text = "Bring the fish home in every level";
    // The limit is measured from the text itself, so a cut is needed whatever the font's real
    // widths are.
    double limit = TextMetrics::width(text, font) / 2;
    std::string cut = TextMetrics::truncateTail(text, font, limit);
    EXPECT_LE(TextMetrics::width(cut, font), limit);
    // The ellipsis takes three bytes in UTF-8, so four bytes mean at least some text was kept.
    // Stopping here also keeps the subtraction below from wrapping around on a shorter string.
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // kept part is a prefix of the text.
    EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    // Not even the ellipsis fits: nothing.
    EXPECT_EQ(TextMetrics::truncateTail(text, font, 1), "");
}

// Ink is what a reader sees: a full stop sits low and narrow in its line, capitals and
// descenders fill it, a blank line has none.
TEST_F(TextMetricsTest, InkLiesWhereTheGlyphsAreDrawn) {
    double height = TextMetrics::glyphHeight(font);
    EXPECT_GT(height, 12);
    EXPECT_LE(height, TextMetrics::lineHeight(font) + 1);
    Rect dot = TextMetrics::inkBounds(".", font);
    Rect tall = TextMetrics::inkBounds("Hjg", font);
    ASSERT_FALSE(dot.isEmpty());
    ASSERT_FALSE(tall.isEmpty());
    EXPECT_LT(dot.height(), tall.height() / 3);
    // Ink is measured downwards from the top of the line, so a larger minY is lower.
    EXPECT_GT(dot.minY(), height / 2) << "a full stop sits on the baseline";
    // The capital H reaches near the top and the tails of j and g go below the baseline, so this
    // box spans nearly the whole glyph height.
    EXPECT_LT(tall.minY(), height / 3);
    EXPECT_LE(tall.maxY(), height + 0.5);
    EXPECT_LE(tall.maxX(), TextMetrics::width("Hjg", font) + 1);
    Rect doubled = TextMetrics::inkBounds("Hjg", Font::boldSystem(32));
    EXPECT_NEAR(doubled.height(), 2 * tall.height(), 2.0);
    // Spaces advance the line but draw nothing.
    EXPECT_TRUE(TextMetrics::inkBounds("   ", font).isEmpty());
    EXPECT_TRUE(TextMetrics::inkBounds("", font).isEmpty());
}

class ImageResamplerTest : public ::testing::Test {
protected:
    testsupport::TestHost host;
};

TEST_F(ImageResamplerTest, HalvingAveragesEachBlockAndIgnoresTheColourOfClearPixels) {
    fs::path from = host.home() / "twin.png";
    // The test does not create the "out" folder, so the resampler has to.
    fs::path to = host.home() / "out" / "plain.png";
    // The clear pixel is blue on purpose: if its colour were counted, blue would show up in the
    // middle result.
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 255, 0};
    // Left block red, middle block half red and half clear, right block blue.
    ASSERT_TRUE(writePng(from, 6, 2,
                         {red, red, red, clear, blue, blue, //
                          red, red, red, clear, blue, blue}));
    ASSERT_TRUE(ImageResampler::writeResizedPng(from, {3, 1}, to));
    int width = 0, height = 0;
    auto pixels = readPng(to, width, height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 1);
    EXPECT_EQ(pixels[0], red);
    // The clear pixel's blue does not tint the red; it only lowers the alpha.
    EXPECT_EQ(pixels[1], (Pixel{255, 0, 0, 128}));
    EXPECT_EQ(pixels[2], blue);
    // Nothing but the picture is left in its folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(to.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ImageResamplerTest, AnUnreadableSourceOrAnEmptySizeWritesNothing) {
    fs::path to = host.home() / "plain.png";
    // The capture has to be in place before the calls whose messages are counted at the end.
    Log::Capture log;
    EXPECT_FALSE(ImageResampler::writeResizedPng(host.home() / "missing.png", {2, 2}, to));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the resampler opens it.
    std::ofstream(host.home() / "broken.png") << "not a picture";
    EXPECT_FALSE(ImageResampler::writeResizedPng(host.home() / "broken.png", {2, 2}, to));
    // This source is readable, so only the zero width can be the reason for the refusal.
    ASSERT_TRUE(writePng(host.home() / "ok.png", 2, 2, std::vector<Pixel>(4, {1, 2, 3, 255})));
    EXPECT_FALSE(ImageResampler::writeResizedPng(host.home() / "ok.png", {0, 2}, to));
    EXPECT_FALSE(fs::exists(to));
    // The three refused calls leave three messages between them.
    EXPECT_EQ(log.count("Cannot"), 3u);
}

} // namespace
