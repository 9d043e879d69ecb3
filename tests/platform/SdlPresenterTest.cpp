// The desktop window in SDL's offscreen video driver (a window in memory): what it shows is
// the frame our rasterizer drew, pixel for pixel, whatever byte order its texture keeps.
#include "platform/present/SdlPresenter.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// Sets an environment variable for a test's length, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* was = std::getenv(name))
            before = was;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (before)
            ::setenv(name, before->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> before;
};

// Opaque fills whose channels all differ, red against blue most of all, on a ground.
std::shared_ptr<platform::Window> colouredWindow(double w, double h) {
    auto window = std::make_shared<platform::Window>(Rect::make(0, 0, w, h));
    window->setBackgroundColor(Color::fromRGB255(12, 34, 56));
    const int colours[][3] = {{250, 10, 0}, {0, 200, 255}, {1, 2, 3}, {128, 64, 32}, {7, 255, 90}};
    double x = 5;
    for (const auto& c : colours) {
        auto fill = View::make(Rect::make(x, 10.5, 60, h - 30));
        fill->setBackgroundColor(Color::fromRGB255(c[0], c[1], c[2]));
        window->addSubview(fill);
        x += 70;
    }
    return window;
}

TEST(SdlPresenter, TheWindowShowsTheFramesPixelsAsDrawn) {
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    std::string reason;
    auto presenter = platform::SdlPresenter::open(platform::Size{480, 320}, "window test", reason);
    ASSERT_TRUE(presenter) << reason;
    auto window = colouredWindow(480, 320);
    presenter->showFrame(*window);
    const std::vector<std::uint32_t>& frame = presenter->pixels();
    ASSERT_EQ(frame.size(), 480u * 320u);
    EXPECT_EQ(frame[20 * 480 + 10], 0xFFFA0A00u); // the first fill, as drawn
    std::vector<std::uint32_t> shown = presenter->shownPixels();
    ASSERT_EQ(shown.size(), frame.size()) << "the window is shown at the frame's size";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if ((shown[i] | 0xFF000000u) != frame[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "first at " << first % 480 << "," << first / 480 << ": shows "
                             << std::hex << shown[first] << ", drawn " << frame[first];
}

// An OpenGL renderer keeps a texture's pixels red first: the frame is handed over in that
// order, so that the driver copies it rather than turning every pixel of it.
TEST(SdlPresenter, AnOpenGlWindowTakesTheFrameInItsOwnByteOrder) {
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    std::string reason;
    auto presenter = platform::SdlPresenter::open(platform::Size{480, 320}, "window test", reason);
    ASSERT_TRUE(presenter) << reason;
    const std::string name = presenter->rendererName();
    if (name.rfind("opengl", 0) == 0)
        EXPECT_EQ(presenter->frameTextureFormat(), std::uint32_t{SDL_PIXELFORMAT_ABGR8888}) << name;
    else
        EXPECT_EQ(presenter->frameTextureFormat(), std::uint32_t{SDL_PIXELFORMAT_ARGB8888}) << name;
}

} // namespace
