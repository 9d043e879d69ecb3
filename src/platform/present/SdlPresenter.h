#pragma once

#include "platform/graphics/Size.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class FramePacer;
class Renderer;
class Window;

/// The desktop window: the application's window drawn at 60 frames a second by our
/// rasterizer (paced by `FramePacer`), scaled to fit the screen with its aspect kept. The mouse is
/// one finger; Esc or closing the window quits; B, or minimising the window, sends the application
/// to the background and back.
class SdlPresenter {
public:
    /// Nothing when there is no display (no DISPLAY or WAYLAND_DISPLAY, or SDL cannot open
    /// a window); `reason` then says why.
    static std::unique_ptr<SdlPresenter> open(Size landscapeSize, const std::string& title,
                                              std::string& reason);
    ~SdlPresenter();

    /// Runs the main run loop and draws `window` until the user quits or, when given,
    /// `seconds` have passed. Returns the exit status.
    int run(Window& window, std::optional<double> seconds);

    /// Draws `window` into the frame, hands it to the window and shows it: one frame of `run`,
    /// for a caller that paces its own frames.
    void showFrame(Window& window);
    /// The renderer that draws the frames (what the last drawing made, say).
    const Renderer& renderer() const { return *painter; }
    /// The last frame drawn: ARGB, a row of `landscapeSize` points' width after another.
    const std::vector<std::uint32_t>& pixels() const { return frame; }
    /// What the window shows of the last frame, read back from it: ARGB rows of the drawing's
    /// area in the window's own pixels (the frame's pixels where the window is not scaled).
    /// Empty when it cannot be read.
    std::vector<std::uint32_t> shownPixels() const;
    /// The pixel layout of the frame's texture in SDL's terms: the window renderer's own
    /// byte order where it has one the frame can be turned into as it is handed over.
    std::uint32_t frameTextureFormat() const { return textureFormat; }
    /// The SDL renderer that shows the frames ("opengl", "software", …).
    const std::string& rendererName() const { return sdlRendererName; }

    /// Called on the main thread after each frame of `run` is shown, with the media time it was
    /// shown at (for figures of the frames' pace).
    void setFrameShown(std::function<void(double shownAt)> onShown) {
        frameShown = std::move(onShown);
    }

private:
    /// Hands the frame's pixels to the window and shows them.
    void present();
    SdlPresenter() = default;

    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* frameTexture = nullptr;
    std::uint32_t textureFormat = 0;
    std::string sdlRendererName;
    std::vector<std::uint32_t> frame;
    std::unique_ptr<Renderer> painter;
    Size size;
    bool presentWaits = false;
    std::unique_ptr<FramePacer> pacer;
    std::function<void(double)> frameShown;
};

} // namespace platform
