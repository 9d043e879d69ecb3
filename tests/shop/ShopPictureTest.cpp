// The shop over the title, drawn leaving out what its pop-up hides (the title's pictures and
// the dimming under the pop-up's opaque middle), is the picture drawn with everything, pixel
// for pixel, on the tablet and the phone, while the title goes on moving behind it.
#include "ShopScreenStage.h"

#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using shoptest::ShopScreen;

struct ShopPictureLayout {
    const char* name;
    platform::Screen screen;
    double scale;
};

void PrintTo(const ShopPictureLayout& layout, std::ostream* out) {
    *out << layout.name;
}

class ShopPicture : public ::testing::TestWithParam<ShopPictureLayout> {};

// The number of pixels that differ, with the first one's place.
std::size_t differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                            std::size_t& first) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4)
        if (!std::equal(&a[i], &a[i] + 4, &b[i]) && count++ == 0)
            first = i / 4;
    return count + (a.size() != b.size() ? 1 : 0);
}

TEST_P(ShopPicture, LeavesOutWhatThePopUpHidesWithoutChangingAPixel) {
    const ShopPictureLayout& layout = GetParam();
    ShopScreen app(layout.screen);
    app.open();
    platform::Window& window = app.host.window();
    platform::Size size = window.bounds().size;
    platform::OffscreenCanvas leavingOut(size, layout.scale), drawingAll(size, layout.scale);
    ASSERT_TRUE(leavingOut.isValid() && drawingAll.isValid());
    drawingAll.setLeavesOutHidden(false);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        leavingOut.draw(window);
        drawingAll.draw(window);
        std::size_t first = 0;
        int width = leavingOut.pixelWidth();
        EXPECT_EQ(differingPixels(leavingOut.rgba(), drawingAll.rgba(), first), 0u)
            << "the first at (" << first % width << ", " << first / width << ")";
        if (frame > 0) { // once the pop-up's picture is decoded, it is known to hide the title
            EXPECT_GT(leavingOut.renderer().drawingsCutByLastDrawing(), 0u);
        }
        app.host.advance(0.25); // the title's clouds, fish and fan move on
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ShopPicture,
    ::testing::Values(ShopPictureLayout{"tablet", platform::Screen::tablet(), 1},
                      ShopPictureLayout{"phone", platform::Screen::phone(), 2}),
    [](const ::testing::TestParamInfo<ShopPictureLayout>& info) {
        return std::string(info.param.name);
    });

} // namespace
