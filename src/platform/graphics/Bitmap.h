#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

/// Pixels of a decoded image in the form the rasterizer draws fastest: 32 bits a pixel,
/// 0xAARRGGBB, colour premultiplied by alpha (no channel above the alpha), rows packed one
/// after another. A clear pixel is 0.
///
/// A bitmap is made once per image and shared; it is not changed after `finish`, which
/// notes whether it is opaque and where each row holds anything at all (its spans), so that
/// drawing skips what is clear and copies what is opaque. `halved` gives a copy of half the
/// size (each pixel the mean of four), made on first use, for drawing the image at half its
/// size or less without losing detail to sampling.
///
/// A bitmap may be made and finished on any thread; `halved` is for the main thread.
class Bitmap {
public:
    /// All clear.
    Bitmap(int width, int height);
    /// Pixels left unwritten: whoever makes it writes every pixel before `finish`.
    struct Unset {};
    Bitmap(int width, int height, Unset);

    /// A finished bitmap of RGBA pixels, four bytes each (straight alpha), row after row from
    /// the top with no padding; `rgba` holds `width` x `height` of them.
    static std::shared_ptr<Bitmap> fromRgba(const std::vector<std::uint8_t>& rgba, int width,
                                            int height);

    /// One pixel from straight (not premultiplied) 8-bit components.
    static std::uint32_t premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a);
    /// `premultiplied` for `count` pixels already in the bitmap's byte order (straight
    /// 0xAARRGGBB), in place; the same results, several pixels at a time.
    static void premultiplyRow(std::uint32_t* pixels, int count);

    int width() const { return w; }
    int height() const { return h; }
    std::uint32_t* row(int y) { return pixels.get() + static_cast<std::size_t>(y) * w; }
    const std::uint32_t* row(int y) const { return pixels.get() + static_cast<std::size_t>(y) * w; }
    std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
    /// The pixels' memory, the spans and the halved copy made so far, in bytes.
    std::size_t byteSize() const;

    /// Notes whether every pixel is opaque and finds each row's spans; call once the pixels
    /// are written.
    void finish();
    /// Every pixel has alpha 255: the bitmap can be copied instead of blended.
    bool isOpaque() const { return opaque; }
    bool isFinished() const { return finished; }

    /// A run of pixels of one row, [start, end). Every pixel of a row outside its spans is
    /// clear; an opaque span holds only opaque pixels, any other span whatever it holds.
    struct Span {
        int start = 0;
        int end = 0;
        bool opaque = false;
    };
    /// The spans of row `y`, left to right, none for a clear row (none at all before
    /// `finish`).
    std::span<const Span> spans(int y) const {
        return {spanList.data() + rowSpans[static_cast<std::size_t>(y)],
                spanList.data() + rowSpans[static_cast<std::size_t>(y) + 1]};
    }
    /// A rectangle of pixels, [x0, x1) × [y0, y1).
    struct Area {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    };
    /// A large rectangle of opaque pixels, found by `finish`, for a drawer to skip what the
    /// bitmap hides: the whole bitmap when it is opaque; empty when the bitmap is smaller than
    /// `kMinCoreSide` square or holds no such rectangle. Not always the largest one (it spans
    /// the longest opaque run of one of its rows).
    const Area& opaqueCore() const { return core; }
    static constexpr int kMinCoreSide = 32;
    /// The first and one past the last pixel of row `y` that is not clear (equal for a clear
    /// row).
    int inkStart(int y) const;
    int inkEnd(int y) const;

    /// Half the size, rounded up; the bitmap itself when it is 1 pixel in either direction.
    std::shared_ptr<const Bitmap> halved() const;

    /// What a drawer keeps with the bitmap to draw it the same way again sooner (its last
    /// resampled copy, say): one thing at a time, `bytes` counted in `byteSize`. Like
    /// `halved`, for the main thread.
    const std::shared_ptr<void>& drawingCopy() const { return kept; }
    void keepDrawingCopy(std::shared_ptr<void> copy, std::size_t bytes) const {
        kept = std::move(copy);
        keptBytes = kept ? bytes : 0;
    }

private:
    int w = 0;
    int h = 0;
    // A few clear pixels follow the last row, so that a sampler may read a texel past a
    // row's end (with no weight) without leaving the memory.
    std::unique_ptr<std::uint32_t[]> pixels;
    std::vector<Span> spanList;
    std::vector<std::uint32_t> rowSpans; // row y's spans are [rowSpans[y], rowSpans[y + 1])
    bool opaque = false;
    bool finished = false;
    Area core;
    mutable std::shared_ptr<const Bitmap> half;
    mutable std::shared_ptr<void> kept;
    mutable std::size_t keptBytes = 0;
};

} // namespace platform
