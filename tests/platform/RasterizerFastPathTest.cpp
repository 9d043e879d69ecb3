// The rasterizer's fast paths (spans, clamp-free sampling, several pixels a step) against its
// plain per-pixel path: the same pixels to the last bit, over a table of placements.
#include "platform/graphics/Bitmap.h"
#include "platform/present/Rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::AffineTransform;
using platform::Bitmap;
using platform::Color;
using platform::Rasterizer;
using platform::Rect;

// A sprite-like picture: clear margins, an opaque body with a translucent rim, short opaque
// runs between clear gaps, and an all-clear row, so that every kind of span appears.
Bitmap sprite(int w, int h) {
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        if (y == h / 3)
            continue; // a clear row
        for (int x = 0; x < w; ++x) {
            int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            std::uint8_t r = static_cast<std::uint8_t>(x * 7), g = static_cast<std::uint8_t>(y * 5);
            std::uint8_t a = 0;
            if (edge >= 6)
                a = 255;
            else if (edge >= 2)
                a = static_cast<std::uint8_t>(40 * edge + 13);
            if (y % 7 == 0 && x % 11 < 3)
                a = 255; // short opaque runs across the margins
            if (y % 5 == 1 && x % 13 == 4)
                a = 0; // single clear pixels inside the body
            bitmap.row(y)[x] = Bitmap::premultiplied(r, g, 200, a);
        }
    }
    bitmap.finish();
    return bitmap;
}

// `sprite` with its outer columns and rows on the given sides cleared, as most art has a clear
// margin round its drawing: sampling may skip what lies beyond the ink on those sides.
Bitmap margined(int w, int h, int left, int top, int right, int bottom) {
    Bitmap bitmap = sprite(w, h);
    Bitmap cut(w, h);
    for (int y = top; y < h - bottom; ++y)
        for (int x = left; x < w - right; ++x)
            cut.row(y)[x] = bitmap.pixel(x, y);
    cut.finish();
    return cut;
}

// Flat patches of translucent colour, five pixels square, as cartoon art is: where every
// texel a pixel reads is one colour, the blend rounds as a copied pixel's does.
Bitmap patches(int w, int h) {
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int patch = x / 5 + 7 * (y / 5);
            bitmap.row(y)[x] = Bitmap::premultiplied(
                static_cast<std::uint8_t>(patch * 37), static_cast<std::uint8_t>(patch * 91), 150,
                static_cast<std::uint8_t>(patch % 4 ? 60 + patch * 23 % 190 : 0));
        }
    bitmap.finish();
    return bitmap;
}

Bitmap opaqueBackground(int w, int h) {
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.row(y)[x] = Bitmap::premultiplied(static_cast<std::uint8_t>(x ^ y),
                                                     static_cast<std::uint8_t>(3 * y), 90, 255);
    bitmap.finish();
    return bitmap;
}

struct Placement {
    std::string name;
    AffineTransform transform;
    double opacity;
    double shade;
};

// The ways the rasterizer can draw: its plain per-pixel path, and its fast paths two pixels
// a step and four (the latter where the processor has AVX2, else two as well).
enum class Path { plain, twoPixelSteps, fourPixelSteps };

std::vector<std::uint32_t> drawn(const Bitmap& bitmap, const Placement& p, Path path) {
    constexpr int kSide = 96;
    std::vector<std::uint32_t> pixels(kSide * kSide);
    Rasterizer raster({pixels.data(), kSide, kSide, kSide});
    raster.setFastPaths(path != Path::plain);
    raster.setFourPixelSteps(path == Path::fourPixelSteps);
    // A patterned, partly translucent ground so that blending shows every difference.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels[y * kSide + x] = Bitmap::premultiplied(static_cast<std::uint8_t>(x * 3),
                                                          static_cast<std::uint8_t>(y * 2), 40,
                                                          (x + y) % 3 ? 255 : 128);
    raster.drawBitmap(bitmap, Rect::make(0, 0, bitmap.width(), bitmap.height()), p.transform,
                      p.opacity, p.shade);
    platform::Point quad[4] = {{10.3, 5.2}, {80.7, 12.1}, {70.2, 90.6}, {3.4, 60.5}};
    raster.fillQuad(quad, Color{0.2, 0.5, 0.9, 0.4}, 0.7);
    return pixels;
}

std::vector<Placement> placements() {
    using T = AffineTransform;
    auto at = [](double x, double y, const T& m) { return T::concat(m, T::makeTranslation(x, y)); };
    return {
        {"whole pixels", T::makeTranslation(7, 9), 1, 1},
        {"whole pixels, half opacity", T::makeTranslation(7, 9), 0.5, 1},
        {"whole pixels, shaded", T::makeTranslation(-5, 3), 1, 0.6},
        {"sub-pixel offset", T::makeTranslation(7.3, 9.6), 1, 1},
        {"sub-pixel offset, translucent", T::makeTranslation(7.3, 9.6), 0.35, 0.8},
        {"moved a fraction across", T::makeTranslation(-6.8, 9), 1, 1},
        {"moved a fraction across, shaded", T::makeTranslation(12.45, -4), 0.7, 0.5},
        {"scaled up", at(4.25, 2.5, T::makeScale(1.37, 1.61)), 1, 1},
        {"scaled down a little", at(-3.5, 11.75, T::makeScale(0.83, 0.71)), 1, 1},
        {"scaled to under half", at(5, 5, T::makeScale(0.4, 0.45)), 1, 1},
        {"stretched, partly outside", at(-20.5, 40.2, T::makeScale(2.3, 0.9)), 0.9, 1},
        // A zoom's pictures: a little larger or smaller than their own size each frame, so
        // that every column reads its own texels and weight, four columns a step.
        {"zoomed in a little, translucent and shaded", at(-6.3, -4.1, T::makeScale(1.09, 1.09)),
         0.75, 0.6},
        {"zoomed out a little", at(3.6, 2.35, T::makeScale(0.93, 0.93)), 1, 1},
        {"widened only, on whole rows", at(1.5, 7, T::makeScale(1.21, 1)), 1, 1},
        {"turned", at(48, 10, T::makeRotation(0.6)), 1, 1},
        {"turned and scaled, translucent",
         at(30, 70, T::concat(T::makeScale(1.3, 0.8), T::makeRotation(-1.1))), 0.6, 0.7},
        {"turned a hair", at(12.5, 8.25, T::makeRotation(0.01)), 1, 1},
        {"turned half round", at(90, 88, T::makeRotation(M_PI)), 1, 1},
        {"mirrored", at(80, 4, T::makeScale(-1, 1)), 1, 1},
        // Turned and shrunk as a busy level's blocks are, so that rows end on each of the
        // four places of a four-pixel step, inside and on the picture's edges.
        {"turned a little, shrunk",
         at(20.3, 6.7, T::concat(T::makeScale(0.625, 0.625), T::makeRotation(0.1))), 1, 1},
        {"turned, shrunk",
         at(50.6, 3.1, T::concat(T::makeScale(0.625, 0.625), T::makeRotation(0.9))), 1, 1},
        {"turned further, shrunk, translucent",
         at(70.2, 60.9, T::concat(T::makeScale(0.7, 0.6), T::makeRotation(2.3))), 0.8, 0.9},
        {"turned back, shrunk",
         at(8.8, 50.5, T::concat(T::makeScale(0.625, 0.625), T::makeRotation(-0.45))), 1, 1},
        {"turned, partly outside", at(-12.4, 70.3, T::makeRotation(0.7)), 1, 1},
        {"turned over the right edge", at(80.1, 40.6, T::makeRotation(0.3)), 0.9, 1},
        {"sheared", at(30.5, 20.25, T{1, 0.3, -0.6, 0.9, 0, 0}), 1, 1},
    };
}

TEST(RasterizerFastPaths, DrawTheSamePixelsAsThePlainPath) {
    const Bitmap pictures[] = {sprite(61, 47),
                               opaqueBackground(70, 33),
                               sprite(3, 2),
                               margined(50, 44, 5, 5, 0, 0),
                               margined(50, 44, 0, 1, 3, 7),
                               margined(40, 40, 1, 2, 1, 2),
                               margined(8, 8, 4, 4, 4, 4),
                               patches(53, 41)};
    for (const Bitmap& bitmap : pictures)
        for (const Placement& p : placements()) {
            auto plain = drawn(bitmap, p, Path::plain);
            for (Path path : {Path::twoPixelSteps, Path::fourPixelSteps}) {
                auto fast = drawn(bitmap, p, path);
                std::size_t differing = 0, first = fast.size();
                for (std::size_t i = 0; i < fast.size(); ++i)
                    if (fast[i] != plain[i] && differing++ == 0)
                        first = i;
                EXPECT_EQ(differing, 0u)
                    << p.name << " (" << bitmap.width() << "×" << bitmap.height() << "), "
                    << (path == Path::fourPixelSteps ? "four" : "two")
                    << " pixels a step: first at pixel " << first % 96 << "," << first / 96;
            }
        }
}

// A flat patch of translucent colour blends as a copied pixel does, which rounds a few
// products differently from a filtered pixel: these alphas over a ground that holds every
// channel value meet those products (255 - 26 = 229 over 152, for one).
TEST(RasterizerFastPaths, FlatTranslucentPatchesRoundAsThePlainPathDoes) {
    using T = AffineTransform;
    constexpr int kWidth = 256, kHeight = 6;
    const T moves[] = {T::makeTranslation(-10.3, 0), T::makeTranslation(-10.3, 0.4),
                       T::concat(T::makeScale(1.3, 1), T::makeTranslation(-20.1, 0)),
                       T::concat(T::makeRotation(0.002), T::makeTranslation(-10.3, -1))};
    for (std::uint8_t alpha : {26, 43, 59, 67}) {
        Bitmap flat(300, kHeight + 2);
        for (int y = 0; y < flat.height(); ++y)
            for (int x = 0; x < flat.width(); ++x)
                flat.row(y)[x] = Bitmap::premultiplied(200, 100, 50, alpha);
        flat.finish();
        for (const T& move : moves) {
            std::vector<std::uint32_t> out[2];
            for (int fast = 0; fast < 2; ++fast) {
                out[fast].resize(kWidth * kHeight);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        out[fast][y * kWidth + x] = 0xFF000000u | x << 16 | (255 - x) << 8 | y * 40;
                Rasterizer raster({out[fast].data(), kWidth, kHeight, kWidth});
                raster.setFastPaths(fast == 1);
                raster.drawBitmap(flat, Rect::make(0, 0, flat.width(), flat.height()), move, 1);
            }
            EXPECT_EQ(out[1], out[0]) << "alpha " << int(alpha) << ", moved by " << move.tx;
            EXPECT_NE(out[0][0], 0xFF00FF00u); // the patch was drawn
        }
    }
}

// A bitmap drawn scaled keeps its resampled pixels and blends them again (an opaque one
// copies them) when the same texels are read again: the same place, at another opacity,
// whole pixels further on, a fraction further (read afresh), clipped, after another bitmap
// was drawn the same way, and in turn with another placement of its own.
TEST(RasterizerFastPaths, AScaledBitmapDrawnAgainGivesThePlainPathsPixels) {
    using T = AffineTransform;
    const Bitmap pictures[][2] = {{opaqueBackground(70, 33), opaqueBackground(70, 34)},
                                  {sprite(61, 47), sprite(61, 48)},
                                  {patches(53, 41), patches(53, 42)}};
    struct Step {
        int bitmap;
        double x, y, opacity;
        bool clipped;
    };
    const Step steps[] = {
        {0, 4.25, 2, 1, false},   {0, 4.25, 2, 1, false},    {0, 4.25, 2, 0.5, false},
        {0, 4.25, 40, 1, false},  {0, 4.25, 40.3, 1, false}, {0, 4.25, 40.3, 0.8, false},
        {0, 4.25, 2, 1, true},    {0, 4.25, 3, 1, true},     {1, 4.25, 3, 1, true},
        {0, 4.25, 3, 1, true},    {0, 6.6, 12, 1, false},    {0, 4.25, 2, 1, false},
        {0, 6.6, 12, 0.6, false}, {0, 4.25, 2, 0.9, false}};
    const platform::PixelRect clip{10, 0, 60, 50};
    constexpr int kSide = 96;
    for (const auto& pair : pictures) {
        const std::size_t unscaledBytes = pair[0].byteSize();
        std::vector<std::uint32_t> fast(kSide * kSide, 0xFF102030u), plain = fast;
        Rasterizer fastRaster({fast.data(), kSide, kSide, kSide});
        Rasterizer plainRaster({plain.data(), kSide, kSide, kSide});
        plainRaster.setFastPaths(false);
        for (std::size_t index = 0; index < std::size(steps); ++index) {
            const Step& step = steps[index];
            const Bitmap& bitmap = pair[step.bitmap];
            T move = T::concat(T::makeScale(1.37, 0.5), T::makeTranslation(step.x, step.y));
            for (Rasterizer* raster : {&fastRaster, &plainRaster}) {
                raster->setClip(step.clipped ? &clip : nullptr);
                raster->drawBitmap(bitmap, Rect::make(0, 0, bitmap.width(), bitmap.height()), move,
                                   step.opacity);
            }
            EXPECT_EQ(fast, plain) << pair[0].width() << " wide, after step " << index;
            // Something else over the place, so that a stale copy would show.
            platform::Point quad[4] = {{0, 0}, {90, 0}, {90, 60}, {0, 60}};
            fastRaster.fillQuad(quad, Color{0.9, 0.1, 0.3, 1}, 1);
            plainRaster.fillQuad(quad, Color{0.9, 0.1, 0.3, 1}, 1);
        }
        EXPECT_GT(pair[0].byteSize(), unscaledBytes); // the kept copy is counted
    }
}

// Large resampled copies (a pop-up's picture) are made one a frame: two large bitmaps drawn
// the same way in three frames have their pixels kept in turn, the second a frame after the
// first, and every frame gives the plain path's pixels.
TEST(RasterizerFastPaths, AFrameMakesOneLargeResampledCopy) {
    using T = AffineTransform;
    constexpr int kSide = 640;
    const Bitmap pictures[] = {patches(230, 200), opaqueBackground(230, 200)};
    const T places[] = {T::concat(T::makeScale(1.37, 1.5), T::makeTranslation(2.5, 3.25)),
                        T::concat(T::makeScale(1.37, 1.5), T::makeTranslation(320.5, 330.75))};
    std::vector<std::uint32_t> fast(kSide * kSide, 0xFF102030u), plain = fast;
    Rasterizer fastRaster({fast.data(), kSide, kSide, kSide});
    Rasterizer plainRaster({plain.data(), kSide, kSide, kSide});
    plainRaster.setFastPaths(false);
    // Bytes each bitmap keeps before the frames and after each.
    const std::size_t before[2] = {pictures[0].byteSize(), pictures[1].byteSize()};
    std::size_t kept[3][2] = {};
    for (int frame = 0; frame < 3; ++frame) {
        for (Rasterizer* raster : {&fastRaster, &plainRaster}) {
            raster->startFrame();
            for (int i = 0; i < 2; ++i)
                raster->drawBitmap(pictures[i],
                                   Rect::make(0, 0, pictures[i].width(), pictures[i].height()),
                                   places[i], 1);
        }
        EXPECT_EQ(fast, plain) << "frame " << frame;
        for (int i = 0; i < 2; ++i)
            kept[frame][i] = pictures[i].byteSize();
    }
    // A copy holds five bytes a pixel for more than 300 × 300 pixels.
    constexpr std::size_t kCopyBytes = 300 * 300 * 5;
    EXPECT_LT(kept[0][0], before[0] + kCopyBytes) << "the first frame notes the way";
    EXPECT_LT(kept[0][1], before[1] + kCopyBytes);
    EXPECT_GT(kept[1][0], kept[0][0] + kCopyBytes) << "the second frame copies the first";
    EXPECT_EQ(kept[1][1], kept[0][1]) << "the second waits";
    EXPECT_GT(kept[2][1], kept[1][1] + kCopyBytes) << "and is copied a frame later";
}

// A copy may be made in memory that an earlier copy held: every one of its pixels is written,
// the clear ones too.
TEST(RasterizerFastPaths, AResampledCopyInMemoryUsedBeforeIsWrittenWhole) {
    using T = AffineTransform;
    constexpr int kSide = 300;
    const T place = T::concat(T::makeScale(1.37, 1.5), T::makeTranslation(2.5, 3.25));
    {
        // A busy, opaque copy, let go of at once.
        Bitmap busy = opaqueBackground(200, 180);
        std::vector<std::uint32_t> pixels(kSide * kSide);
        Rasterizer raster({pixels.data(), kSide, kSide, kSide});
        for (int frame = 0; frame < 2; ++frame) {
            raster.startFrame();
            raster.drawBitmap(busy, Rect::make(0, 0, busy.width(), busy.height()), place, 1);
        }
    }
    // Mostly clear, with clear rows and a wide clear margin.
    Bitmap sparse = margined(200, 180, 60, 40, 50, 30);
    std::vector<std::uint32_t> fast(kSide * kSide, 0xFF405060u), plain = fast;
    Rasterizer fastRaster({fast.data(), kSide, kSide, kSide});
    Rasterizer plainRaster({plain.data(), kSide, kSide, kSide});
    plainRaster.setFastPaths(false);
    for (int frame = 0; frame < 3; ++frame) {
        for (Rasterizer* raster : {&fastRaster, &plainRaster}) {
            raster->startFrame();
            raster->drawBitmap(sparse, Rect::make(0, 0, sparse.width(), sparse.height()), place,
                               0.8);
        }
        EXPECT_EQ(fast, plain) << "frame " << frame;
    }
}

TEST(RasterizerFastPaths, SpansCoverExactlyThePixelsThatAreNotClear) {
    Bitmap bitmap = sprite(61, 47);
    bool sawOpaque = false, sawMixed = false;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::vector<char> inSpan(bitmap.width(), 0);
        for (const Bitmap::Span& span : bitmap.spans(y)) {
            ASSERT_LT(span.start, span.end);
            for (int x = span.start; x < span.end; ++x) {
                inSpan[x] = 1;
                if (span.opaque) {
                    EXPECT_EQ(bitmap.pixel(x, y) >> 24, 255u) << x << "," << y;
                }
            }
            (span.opaque ? sawOpaque : sawMixed) = true;
        }
        for (int x = 0; x < bitmap.width(); ++x)
            if (!inSpan[x]) {
                EXPECT_EQ(bitmap.pixel(x, y), 0u) << x << "," << y;
            }
    }
    EXPECT_TRUE(bitmap.spans(47 / 3).empty());
    EXPECT_TRUE(sawOpaque && sawMixed);
    EXPECT_FALSE(bitmap.isOpaque());
    EXPECT_TRUE(opaqueBackground(20, 4).isOpaque());
}

TEST(RasterizerFastPaths, PremultiplyingARowGivesWhatEachPixelGives) {
    std::vector<std::uint32_t> row;
    for (unsigned a : {0u, 1u, 2u, 127u, 128u, 200u, 254u, 255u})
        for (unsigned c : {0u, 1u, 99u, 128u, 254u, 255u})
            row.push_back(a << 24 | c << 16 | (255 - c) << 8 | (c * 7 & 0xFF));
    row.push_back(0x80FF40C0u); // one past a whole number of steps
    std::vector<std::uint32_t> expected;
    for (std::uint32_t p : row)
        expected.push_back(Bitmap::premultiplied(
            static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)));
    Bitmap::premultiplyRow(row.data(), static_cast<int>(row.size()));
    EXPECT_EQ(row, expected);
}

} // namespace
