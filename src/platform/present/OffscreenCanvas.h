#pragma once

#include "platform/graphics/Size.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace platform {

class Renderer;
class View;

/// A picture in memory that a view tree is drawn into with our rasterizer; needs no
/// display. Its surface is 32-bit ARGB and opaque (cleared to black before each drawing).
class OffscreenCanvas {
public:
    /// `scale` is pixels per point.
    OffscreenCanvas(Size points, double scale = 1);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    bool isValid() const { return painter != nullptr; }
    /// Clears to black and draws `root` at the origin.
    void draw(const View& root);
    /// Draws with the rasterizer's fast paths or without (see Rasterizer::setFastPaths): the
    /// same picture either way, for comparing their speed.
    void setFastPaths(bool on);
    /// Leaves out what later layers cover opaquely (the default) or draws it too: the same
    /// picture either way (see Renderer::setLeavesOutHidden).
    void setLeavesOutHidden(bool on);
    /// Writes the memory of its first kept picture and of resampled copies through ahead, as
    /// a window does (see Renderer::setWarmsMemoryAhead): the same picture either way.
    void setWarmsMemoryAhead(bool on);
    /// Writes the picture as PNG, whole or not at all (see PngFile); false, with a log line
    /// and the reason in `why` when given, on failure.
    bool savePng(const std::filesystem::path& file, std::string* why = nullptr) const;
    SDL_Surface* surface() const { return pixels; }
    /// The renderer that draws into it (what its drawings made, say); valid canvases only.
    const Renderer& renderer() const { return *painter; }
    /// Width of the picture in pixels; 0 when the canvas could not be made.
    int pixelWidth() const;
    /// A copy of the picture as RGBA pixels, four bytes each, rows packed from the top (for
    /// tools that record what it draws); empty when the canvas could not be made.
    std::vector<std::uint8_t> rgba() const;

private:
    SDL_Surface* pixels = nullptr;
    std::unique_ptr<Renderer> painter;
};

} // namespace platform
