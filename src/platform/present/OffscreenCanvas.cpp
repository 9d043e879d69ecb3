/*
 * Pairs an SDL surface with a Renderer that writes directly into its memory, so a drawing is at
 * once readable as RGBA bytes or savable as PNG. The constructor makes both; if the surface fails,
 * both stay null, and drawing and the switches then do nothing.
 */
#include "platform/present/OffscreenCanvas.h"

#include "platform/foundation/Log.h"
#include "platform/present/PngFile.h"
#include "platform/present/Renderer.h"
#include "platform/ui/View.h"

#include <SDL2/SDL.h>

#include <cmath>

namespace platform {

OffscreenCanvas::OffscreenCanvas(Size points, double scale) {
    // Rounded to whole pixels and never below one, so an empty size still gives a 1x1 surface.
    int w = std::max(1, static_cast<int>(std::lround(points.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(points.height * scale)));
    // ARGB with the alpha in the top byte is the rasterizer's own layout, so it draws straight
    // into the surface; the picture stays opaque, where premultiplied and plain agree.
    pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!pixels) {
        Log::format("Cannot make an offscreen picture of %dx%d: %s", w, h, SDL_GetError());
        return;
    }
    // SDL's pitch counts bytes; divided by four bytes a pixel it becomes the row length in pixels,
    // any padding included.
    PixelTarget target{static_cast<std::uint32_t*>(pixels->pixels), w, h, pixels->pitch / 4};
    painter = std::make_unique<Renderer>(target, scale);
}

OffscreenCanvas::~OffscreenCanvas() {
    // The renderer holds a target pointing into the surface's memory, so it goes first; left to
    // member destruction, it would outlive the surface.
    painter.reset();
    if (pixels)
        SDL_FreeSurface(pixels);
}

void OffscreenCanvas::draw(const View& root) {
    if (!painter)
        return;
    painter->draw(root, Color::black());
}

void OffscreenCanvas::setFastPaths(bool on) {
    if (painter)
        painter->setFastPaths(on);
}

void OffscreenCanvas::setWarmsMemoryAhead(bool on) {
    if (painter)
        painter->setWarmsMemoryAhead(on);
}

void OffscreenCanvas::setLeavesOutHidden(bool on) {
    if (painter)
        painter->setLeavesOutHidden(on);
}

int OffscreenCanvas::pixelWidth() const {
    return pixels ? pixels->w : 0;
}

std::vector<std::uint8_t> OffscreenCanvas::rgba() const {
    std::vector<std::uint8_t> out;
    if (!pixels)
        return out;
    // Widened before multiplying, so the byte count is not computed in int.
    out.resize(static_cast<std::size_t>(pixels->w) * pixels->h * 4);
    std::uint8_t* to = out.data();
    for (int y = 0; y < pixels->h; ++y) {
        // Source rows are stepped by pitch, which may include padding, while `to` runs on without
        // gaps.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(pixels->pixels) +
            static_cast<std::size_t>(y) * pixels->pitch);
        // The surface is opaque, so its premultiplied pixels are plain colours already.
        for (int x = 0; x < pixels->w; ++x, to += 4) {
            // Shifts pick channels by value, whatever the byte order: 0xFF102030 becomes the bytes
            // 10, 20, 30, FF in hex.
            std::uint32_t p = row[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
            to[3] = static_cast<std::uint8_t>(p >> 24);
        }
    }
    return out;
}

bool OffscreenCanvas::savePng(const std::filesystem::path& file, std::string* why) const {
    // An invalid canvas passes null here, which PngFile::write reports as a failure.
    return PngFile::write(pixels, file, why);
}

} // namespace platform
