#pragma once

// The reference drawing of the frame benchmarks: 300 image views of one 64 × 64 picture
// (drawn at 40 points, each turned a little further), in rows over a white 1024 × 768 view.
// The machines the benchmarks run on are shared, so a screen's frame is also given as a
// multiple of this drawing, timed in the same run.
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

// The picture's pixels, straight RGBA: a gradient with a clear border of five pixels.
inline std::vector<std::uint8_t> rotatedViewPixels() {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 64 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = 160;
            p[3] = x > 4 && y > 4 ? 255 : 0;
        }
    return rgba;
}

// The 300 views over their white view, for `image` (64 × 64 pixels at twice the point size).
inline std::shared_ptr<platform::View>
makeRotatedViews(const std::shared_ptr<const platform::Image>& image) {
    auto root = platform::View::make(platform::Rect::make(0, 0, 1024, 768));
    root->setBackgroundColor(platform::Color::white());
    for (int i = 0; i < 300; ++i) {
        double x = (i % 20) * 50 + 10, y = (i / 20) * 50 + 10;
        auto view = platform::ImageView::make(platform::Rect::make(x, y, 40, 40), image);
        view->setTransform(platform::AffineTransform::makeRotation(0.1 * i));
        root->addSubview(view);
    }
    return root;
}

// The same views with the picture held in memory, for benchmarks that draw from the real
// bundle.
inline std::shared_ptr<platform::View> makeRotatedViewsInMemory() {
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(rotatedViewPixels());
    return makeRotatedViews(platform::Image::fromPixels("Block@2x.png", {64, 64}, pixels, 2));
}
