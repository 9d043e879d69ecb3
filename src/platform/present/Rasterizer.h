#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

#include <cstdint>

namespace platform {

/// Pixels to draw into: 32 bits a pixel, 0xAARRGGBB premultiplied, `stride` pixels from one
/// row to the next. The rasterizer does not own them.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

/// A rectangle of whole pixels, right and bottom edges outside.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
};

/// Our software rasterizer: solid quads and bitmaps under any affine transform, blended
/// "source over" in premultiplied colour. A pixel is drawn when its centre lies inside the
/// quad. Bitmaps are sampled bilinearly; where a transform shrinks a bitmap to half its size
/// or less, its halved copies are sampled instead, and a bitmap placed 1:1 on whole pixels is
/// copied (opaque) or blended row by row without sampling at all. The pixel arithmetic is
/// in RasterPixels.h.
class Rasterizer {
public:
    explicit Rasterizer(PixelTarget target);

    int width() const { return target.width; }
    int height() const { return target.height; }
    /// The whole target's pixels, row after row without padding, copied out to `pixels` (width
    /// × height of them) or in from them.
    void copyOut(std::uint32_t* pixels) const;
    /// Writes through `pixels` more of the memory kept spare for the resampled copies to
    /// come (a pop-up's, say), up to two of the largest, once in the process: the first
    /// writing of fresh pages costs page faults, which the frame that makes a large copy
    /// would otherwise pay. True once it is all written. Any thread.
    static bool warmCopyMemory(std::size_t pixels);
    void copyIn(const std::uint32_t* pixels);
    /// Later drawing stays inside `clip` (and the target); nullptr clips to the target.
    void setClip(const PixelRect* clip);
    void clear(Color color);
    /// Fills the quad whose corners (in target pixels, in order round the quad) are given.
    void fillQuad(const Point corners[4], Color color, double opacity);
    /// Draws the `source` rectangle of `bitmap` (in its pixels); `toTarget` maps bitmap pixel
    /// coordinates to target pixels. `shade` darkens the colour (1 leaves it).
    void drawBitmap(const Bitmap& bitmap, const Rect& source, const AffineTransform& toTarget,
                    double opacity, double shade = 1);

    /// The fast paths (they skip what a bitmap's spans say is clear, copy what is opaque,
    /// leave out the clamping of texels well inside a bitmap and work on several pixels a
    /// step) are on unless switched off; off, every pixel takes the plain per-pixel path.
    /// Both give the same pixels to the last bit; tests compare them.
    void setFastPaths(bool on) { fast = on; }
    /// Where the processor has AVX2 the fast paths draw turned bitmaps, and bitmaps drawn at
    /// another size than their own, four pixels a step, elsewhere two; off, two there as well,
    /// so that both can be compared with the plain path.
    void setFourPixelSteps(bool on) { fourPixelSteps = on; }
    /// A new frame begins. A bitmap resampled the same way a second time keeps its resampled
    /// pixels to draw again; of the large ones (a pop-up's picture) a frame makes one at most,
    /// and the others are drawn as before until a later frame makes theirs.
    void startFrame() { largeCopiesLeft = 1; }

private:
    template <typename RowFn> void forEachRow(const Point corners[4], RowFn&& row) const;
    void drawAligned(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                     std::uint32_t alphaScale, std::uint32_t colourScale);
    void drawGeneral(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                     std::uint32_t alphaScale, std::uint32_t colourScale);
    bool drawWholePixels(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                         std::uint32_t alphaScale, std::uint32_t colourScale);

    PixelTarget target;
    PixelRect bounds;
    bool fast = true;
    bool fourPixelSteps = true;
    int largeCopiesLeft = 1;
};

} // namespace platform
