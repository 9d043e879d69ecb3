#include "platform/graphics/Bitmap.h"

#include <algorithm>

namespace platform {

Bitmap::Bitmap(int width, int height)
    : w(std::max(0, width)), h(std::max(0, height)),
      pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u) {
}

std::uint32_t Bitmap::premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (std::uint32_t{a} << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

void Bitmap::finish() {
    opaque = !pixels.empty() && std::all_of(pixels.begin(), pixels.end(),
                                            [](std::uint32_t p) { return p >> 24 == 255; });
}

std::shared_ptr<const Bitmap> Bitmap::halved() const {
    if (half)
        return half;
    if (w <= 1 || h <= 1)
        return nullptr;
    auto made = std::make_shared<Bitmap>((w + 1) / 2, (h + 1) / 2);
    for (int y = 0; y < made->h; ++y) {
        const std::uint32_t* top = row(2 * y);
        const std::uint32_t* bottom = row(std::min(2 * y + 1, h - 1));
        std::uint32_t* out = made->row(y);
        for (int x = 0; x < made->w; ++x) {
            int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
            std::uint32_t p[4] = {top[x0], top[x1], bottom[x0], bottom[x1]};
            std::uint32_t rb = 0, ag = 0;
            for (std::uint32_t q : p) {
                rb += q & 0x00FF00FFu;
                ag += (q >> 8) & 0x00FF00FFu;
            }
            // Two channels per word: each sum of four fits in 10 bits, rounded to nearest.
            rb = ((rb + 0x00020002u) >> 2) & 0x00FF00FFu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00FF00FFu;
            out[x] = rb | (ag << 8);
        }
    }
    made->finish();
    half = made;
    return half;
}

} // namespace platform
