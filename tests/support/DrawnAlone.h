#pragma once

// What a view draws over the window, for tests that ask whether one thing lies over another
// or what shows through a board: the view and everything in it, drawn alone as the window
// shows it now (at its current media time), over two colours; where the two drawings differ
// the window shows what lies below.

#include "platform/present/Renderer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace onscreen {

/// How much of what lies below shows through a pixel that a view drew over red and then over
/// blue (0 where the view is opaque, 255 where it draws nothing): the larger change of the
/// red and the blue channel between the two drawings.
inline int showsThrough(std::uint32_t overRed, std::uint32_t overBlue) {
    int red = std::abs(static_cast<int>((overRed >> 16) & 0xff) -
                       static_cast<int>((overBlue >> 16) & 0xff));
    int blue = std::abs(static_cast<int>(overRed & 0xff) - static_cast<int>(overBlue & 0xff));
    return std::max(red, blue);
}

/// A picture of the window, `scale` pixels a point, that says at each pixel how much of what
/// lies below a view still shows there: 0 where the view is opaque, 255 where it draws
/// nothing.
struct Drawn {
    int width = 0, height = 0;
    double scale = 1;
    std::vector<std::uint8_t> through;

    std::uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 255;
        return through[static_cast<std::size_t>(y) * width + x];
    }
    /// The view hides more than half of what lies below at this pixel.
    bool covers(int x, int y) const { return at(x, y) < 128; }
    /// The view draws anything that shows at this pixel: a quarter of the colour or more (a
    /// disabled button's picture is drawn at half its opacity).
    bool inks(int x, int y) const { return at(x, y) < 192; }
    /// The pixels of `area` (window points), whole pixels within the picture.
    template <class Visit> void forEachPixelIn(const platform::Rect& area, Visit&& visit) const {
        int x0 = std::max(0, static_cast<int>(std::floor(area.minX() * scale)));
        int y0 = std::max(0, static_cast<int>(std::floor(area.minY() * scale)));
        int x1 = std::min(width, static_cast<int>(std::ceil(area.maxX() * scale)));
        int y1 = std::min(height, static_cast<int>(std::ceil(area.maxY() * scale)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                visit(x, y);
    }
    /// Takes in what `other` covers: the two views drawn one over the other.
    void add(const Drawn& other) {
        for (std::size_t i = 0; i < through.size() && i < other.through.size(); ++i)
            through[i] = static_cast<std::uint8_t>(through[i] * other.through[i] / 255);
    }
};

/// Draws views alone, each placed where the window shows it, down to `bottom` (window
/// points; below it nothing is drawn, to spare the work). A hidden view draws nothing; the
/// clipping of its ancestors is not applied. Keeps a renderer for each size it draws, so that
/// the texts it has made serve the next drawing of the same view.
class AloneDrawer {
public:
    AloneDrawer(const platform::View& window, double scale, double bottom)
        : window(window), scale(scale), bottom(std::min(bottom, window.bounds().height())) {}

    Drawn draw(const platform::View& view) {
        Drawn drawn;
        drawn.scale = scale;
        drawn.width = static_cast<int>(std::ceil(window.bounds().width() * scale));
        drawn.height = static_cast<int>(std::ceil(bottom * scale));
        drawn.through.assign(static_cast<std::size_t>(drawn.width) * drawn.height, 255);
        if (view.isHidden() || drawn.height <= 0)
            return drawn;
        platform::Rect place = view.convertRectTo(view.bounds(), nullptr);
        int left = static_cast<int>(std::lround(place.minX() * scale));
        int top = static_cast<int>(std::lround(place.minY() * scale));
        int w = std::max(1, static_cast<int>(std::ceil(view.bounds().width() * scale)));
        int h = std::min(std::max(1, static_cast<int>(std::ceil(view.bounds().height() * scale))),
                         std::max(1, drawn.height - top));
        Canvas& canvas = canvasOf(w, h);
        canvas.renderer->draw(view, platform::Color{1, 0, 0, 1});
        std::vector<std::uint32_t> overRed = canvas.pixels;
        canvas.renderer->draw(view, platform::Color{0, 0, 1, 1});
        const std::vector<std::uint32_t>& overBlue = canvas.pixels;
        for (int cy = 0; cy < h; ++cy)
            for (int cx = 0; cx < w; ++cx) {
                int x = left + cx, y = top + cy;
                if (x < 0 || y < 0 || x >= drawn.width || y >= drawn.height)
                    continue;
                std::size_t i = static_cast<std::size_t>(cy) * w + cx;
                drawn.through[static_cast<std::size_t>(y) * drawn.width + x] =
                    static_cast<std::uint8_t>(showsThrough(overRed[i], overBlue[i]));
            }
        return drawn;
    }

private:
    struct Canvas {
        std::vector<std::uint32_t> pixels;
        std::unique_ptr<platform::Renderer> renderer;
    };
    Canvas& canvasOf(int w, int h) {
        Canvas& canvas = canvases[{w, h}];
        if (!canvas.renderer) {
            canvas.pixels.assign(static_cast<std::size_t>(w) * h, 0);
            canvas.renderer = std::make_unique<platform::Renderer>(
                platform::PixelTarget{canvas.pixels.data(), w, h, w}, scale);
        }
        return canvas;
    }

    const platform::View& window;
    double scale;
    double bottom;
    std::map<std::pair<int, int>, Canvas> canvases;
};

} // namespace onscreen
