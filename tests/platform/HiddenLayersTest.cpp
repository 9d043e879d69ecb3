// What later layers cover opaquely is left out of a drawing: the picture is the same, pixel for
// pixel, as the one drawn with everything, on the fast paths and the plain ones, and the
// drawings that were cut are counted. Over a table of view trees: a pop-up picture with clear
// rounded corners drawn at half size over pictures a fraction of a pixel off, rows that tile a
// band over a full-window picture and a text, an opaque fill over a text wider than its box,
// an opaque view inside a parent that clips it, and two that hide nothing: a pop-up that is
// not quite opaque and one that is turned.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::Rect;

// A picture of `w` × `h` pixels: a colour ramp, opaque where `opaqueAt` says, else half clear.
std::shared_ptr<const platform::Image> coverPicture(const std::string& name, int w, int h,
                                                    const std::function<bool(int, int)>& opaqueAt) {
    auto rgba = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &(*rgba)[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = opaqueAt(x, y) ? 255 : static_cast<std::uint8_t>((x * 7 + y * 3) % 200);
        }
    return platform::Image::fromPixels(name, {static_cast<double>(w), static_cast<double>(h)},
                                       rgba);
}

// A pop-up's picture: opaque but for its rounded corners, which are clear.
std::shared_ptr<const platform::Image> coverRoundedPopUp(int w, int h, int radius) {
    return coverPicture("popup.png", w, h, [=](int x, int y) {
        int dx = std::max({radius - x, x - (w - 1 - radius), 0});
        int dy = std::max({radius - y, y - (h - 1 - radius), 0});
        return dx * dx + dy * dy <= radius * radius;
    });
}

std::shared_ptr<const platform::Image> coverTranslucentScenery() {
    return coverPicture("scenery.png", 96, 64, [](int x, int y) { return (x + y) % 5 == 0; });
}

std::shared_ptr<platform::View> coverWindow(double w, double h) {
    auto root = platform::View::make(Rect::make(0, 0, w, h));
    root->setBackgroundColor(platform::Color::fromRGB255(40, 90, 160));
    return root;
}

std::shared_ptr<platform::ImageView>
coverPictureAt(const std::shared_ptr<platform::View>& parent, const Rect& frame,
               const std::shared_ptr<const platform::Image>& image) {
    auto view = platform::ImageView::make(frame, image);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<platform::View> coverOpaqueFill(const std::shared_ptr<platform::View>& parent,
                                                const Rect& frame) {
    auto view = platform::View::make(frame);
    view->setBackgroundColor(platform::Color::fromRGB255(250, 240, 220));
    parent->addSubview(view);
    return view;
}

void coverLongText(const std::shared_ptr<platform::View>& parent, const Rect& frame) {
    parent->addSubview(platform::Label::make(
        frame, "A text much wider than the box it is given", platform::Font::boldSystem(20),
        platform::Color::fromRGB255(200, 30, 30), platform::TextAlignment::Center));
}

struct HiddenLayersCase {
    const char* name;
    std::function<std::shared_ptr<platform::View>()> build;
    bool somethingHidden;
    double scale = 1;
};

const HiddenLayersCase kHiddenLayersCases[] = {
    {"a pop-up with clear corners at half size over pictures a fraction off",
     [] {
         auto root = coverWindow(400, 300);
         coverPictureAt(root, Rect::make(10.3, 20.6, 380.5, 250.25), coverTranslucentScenery());
         coverPictureAt(root, Rect::make(101.7, 80.4, 60, 45), coverTranslucentScenery());
         coverLongText(root, Rect::make(120, 120, 80, 30));
         coverPictureAt(root, Rect::make(60.5, 40.25, 280, 210), coverRoundedPopUp(560, 420, 40));
         return root;
     },
     true},
    {"rows that tile a band over a full-window picture and a text",
     [] {
         auto root = coverWindow(320, 240);
         coverPictureAt(root, Rect::make(0, 0, 320, 240), coverTranslucentScenery());
         coverLongText(root, Rect::make(20, 100, 100, 30));
         auto rows = coverPicture("row.png", 440, 56, [](int, int) { return true; });
         for (int i = 0; i < 4; ++i)
             coverPictureAt(root, Rect::make(0, 40 + 50 * i, 320, 50), rows);
         return root;
     },
     true},
    {"an opaque fill over a text wider than its box",
     [] {
         auto root = coverWindow(300, 200);
         coverLongText(root, Rect::make(100, 80, 40, 30));
         coverOpaqueFill(root, Rect::make(50, 50, 200, 100));
         return root;
     },
     true},
    {"an opaque view inside a parent that clips it",
     [] {
         auto root = coverWindow(300, 200);
         coverPictureAt(root, Rect::make(0.5, 0.5, 299, 199), coverTranslucentScenery());
         auto clipping = platform::View::make(Rect::make(100, 60, 120, 90));
         clipping->setClipsToBounds(true);
         root->addSubview(clipping);
         coverOpaqueFill(clipping, Rect::make(-80, -40, 300, 200));
         return root;
     },
     true},
    {"the same pop-up drawn at twice the pixels",
     [] {
         auto root = coverWindow(200, 150);
         coverPictureAt(root, Rect::make(5.25, 5.75, 190, 140), coverTranslucentScenery());
         coverPictureAt(root, Rect::make(40.5, 30.25, 120, 90), coverRoundedPopUp(240, 180, 20));
         return root;
     },
     true, 2},
    {"a pop-up that is not quite opaque",
     [] {
         auto root = coverWindow(300, 200);
         coverPictureAt(root, Rect::make(0, 0, 300, 200), coverTranslucentScenery());
         auto popUp = coverOpaqueFill(root, Rect::make(50, 50, 200, 100));
         popUp->setAlpha(0.98);
         return root;
     },
     false},
    {"a turned pop-up",
     [] {
         auto root = coverWindow(300, 200);
         coverPictureAt(root, Rect::make(0, 0, 300, 200), coverTranslucentScenery());
         auto popUp = coverOpaqueFill(root, Rect::make(50, 50, 200, 100));
         popUp->setTransform(platform::AffineTransform::makeRotation(0.05));
         return root;
     },
     false},
};

void PrintTo(const HiddenLayersCase& c, std::ostream* out) {
    *out << c.name;
}

class HiddenLayers : public ::testing::TestWithParam<HiddenLayersCase> {};

TEST_P(HiddenLayers, AreLeftOutWithoutChangingAPixel) {
    const HiddenLayersCase& c = GetParam();
    auto root = c.build();
    platform::Size size = root->bounds().size;
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast paths" : "plain paths");
        platform::OffscreenCanvas leavingOut(size, c.scale), drawingAll(size, c.scale);
        ASSERT_TRUE(leavingOut.isValid() && drawingAll.isValid());
        leavingOut.setFastPaths(fast);
        drawingAll.setFastPaths(fast);
        drawingAll.setLeavesOutHidden(false);
        // The first drawing decodes the pictures; a picture is known to hide anything once
        // its pixels are.
        for (int drawing = 0; drawing < 2; ++drawing) {
            leavingOut.draw(*root);
            drawingAll.draw(*root);
        }
        auto left = leavingOut.rgba(), all = drawingAll.rgba();
        ASSERT_EQ(left.size(), all.size());
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < all.size(); i += 4)
            if (!std::equal(&left[i], &left[i] + 4, &all[i]) && differing++ == 0)
                first = i / 4;
        int width = leavingOut.pixelWidth();
        EXPECT_EQ(differing, 0u) << "the first at (" << first % width << ", " << first / width
                                 << ")";
        EXPECT_EQ(drawingAll.renderer().drawingsCutByLastDrawing(), 0u);
        if (c.somethingHidden)
            EXPECT_GT(leavingOut.renderer().drawingsCutByLastDrawing(), 0u);
        else
            EXPECT_EQ(leavingOut.renderer().drawingsCutByLastDrawing(), 0u);
    }
}

// A picture's opaque core holds only opaque pixels, and most of a pop-up whose only clear
// pixels are its rounded corners; a picture too small to hide much has none, an opaque one is
// its own core.
TEST(BitmapOpaqueCore, HoldsOnlyOpaquePixelsAndMostOfARoundedPopUp) {
    auto rounded = [](int w, int h, int radius) {
        platform::Bitmap bitmap(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int dx = std::max({radius - x, x - (w - 1 - radius), 0});
                int dy = std::max({radius - y, y - (h - 1 - radius), 0});
                bitmap.row(y)[x] = dx * dx + dy * dy <= radius * radius ? 0xFF806040u : 0x40201008u;
            }
        bitmap.finish();
        return bitmap;
    };
    platform::Bitmap popUp = rounded(560, 420, 40);
    const auto& core = popUp.opaqueCore();
    ASSERT_FALSE(core.isEmpty());
    for (int y = core.y0; y < core.y1; ++y)
        for (int x = core.x0; x < core.x1; ++x)
            ASSERT_EQ(popUp.pixel(x, y) >> 24, 255u) << x << ", " << y;
    EXPECT_GE(static_cast<double>(core.x1 - core.x0) * (core.y1 - core.y0), 0.8 * 560 * 420);

    EXPECT_TRUE(rounded(30, 30, 4).opaqueCore().isEmpty()) << "too small to hide much";
    platform::Bitmap opaque = rounded(64, 48, 0);
    const auto& whole = opaque.opaqueCore();
    EXPECT_TRUE(whole.x0 == 0 && whole.y0 == 0 && whole.x1 == 64 && whole.y1 == 48);
}

INSTANTIATE_TEST_SUITE_P(Trees, HiddenLayers, ::testing::ValuesIn(kHiddenLayersCases),
                         [](const ::testing::TestParamInfo<HiddenLayersCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

} // namespace
