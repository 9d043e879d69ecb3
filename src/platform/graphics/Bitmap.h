#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

/// Pixels of a decoded image in the form the rasterizer draws fastest: 32 bits a pixel,
/// 0xAARRGGBB, colour premultiplied by alpha, rows packed one after another.
///
/// A bitmap is made once per image and shared; it is not changed after `finish`.
/// `halved` gives a copy of half the size (each pixel the mean of four), made on first use,
/// for drawing the image at half its size or less without losing detail to sampling.
class Bitmap {
public:
    Bitmap(int width, int height);

    /// One pixel from straight (not premultiplied) 8-bit components.
    static std::uint32_t premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a);

    int width() const { return w; }
    int height() const { return h; }
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * w; }
    const std::uint32_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * w;
    }
    std::uint32_t pixel(int x, int y) const { return row(y)[x]; }

    /// Notes whether every pixel is opaque; call once the pixels are written.
    void finish();
    /// Every pixel has alpha 255: the bitmap can be copied instead of blended.
    bool isOpaque() const { return opaque; }
    /// Half the size, rounded up; the bitmap itself when it is 1 pixel in either direction.
    std::shared_ptr<const Bitmap> halved() const;

private:
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> pixels;
    bool opaque = false;
    mutable std::shared_ptr<const Bitmap> half;
};

} // namespace platform
