// Pictures that point somewhere point where the game sends them once it has turned them: a
// hint arrow's head goes where its pulse goes, and a gun's muzzle where its bullets fly. The
// pictures are the bundle's own, read pixel by pixel; the turns are those the game gives
// their views.
#include "gameplay/LevelHints.h"
#include "levels/LevelScene.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/present/ImageDecoder.h"
#include "platform/ui/ImageView.h"
#include "shared/ElementKind.h"
#include "shared/LevelState.h"
#include "support/TestHost.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>

namespace {

struct Direction {
    double x = 0, y = 0;
};

std::shared_ptr<const platform::Bitmap> pixelsOf(const platform::Image& image) {
    std::string error;
    return platform::ImageDecoder::decodeFile(platform::Paths::bundle() / "images" / image.name(),
                                              error);
}

bool opaque(const platform::Bitmap& b, int x, int y) {
    return (b.pixel(x, y) >> 24) >= 128;
}

// Which way an arrow picture points, unturned: its head is wider than its shaft, so the
// rows above and below the shaft hold only the head, on the side of the tip.
Direction arrowPointing(const platform::Bitmap& b) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < b.height(); ++y) {
        if (y >= b.height() * 0.3 && y <= b.height() * 0.7)
            continue;
        for (int x = 0; x < b.width(); ++x)
            if (opaque(b, x, y)) {
                sum += x + 0.5 - b.width() / 2.0;
                ++count;
            }
    }
    EXPECT_GT(count, 0) << "no head above or below the shaft";
    return {sum < 0 ? -1.0 : 1.0, 0};
}

// Which way a gun picture points, unturned: the muzzle's ring stands higher than the
// rounded breech at the other end of the barrel.
Direction gunPointing(const platform::Bitmap& b) {
    int edge = std::max(1, b.width() / 8);
    auto topmost = [&](int from, int to) {
        for (int y = 0; y < b.height(); ++y)
            for (int x = from; x < to; ++x)
                if (opaque(b, x, y))
                    return y;
        return b.height();
    };
    int left = topmost(0, edge);
    int right = topmost(b.width() - edge, b.width());
    EXPECT_NE(left, right) << "both ends of the barrel stand as high";
    return {right < left ? 1.0 : -1.0, 0};
}

// The direction as the view's transform turns it, in screen points (y downwards).
Direction turned(const platform::View& view, Direction d) {
    auto t = view.transform();
    return {t.a * d.x + t.c * d.y, t.b * d.x + t.d * d.y};
}

double angleBetween(Direction a, Direction b) {
    double dot = a.x * b.x + a.y * b.y;
    return std::acos(dot / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y)));
}

struct HintLayout {
    const char* name;
    DeviceLayout layout;
    int offset;
};

class HintArrowPictures : public ::testing::TestWithParam<HintLayout> {};

TEST_P(HintArrowPictures, PointWhereTheirPulseGoes) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    auto view = std::make_shared<platform::View>(c.layout == DeviceLayout::Tablet
                                                     ? platform::Rect::make(0, 0, 1024, 768)
                                                     : platform::Rect::make(0, 0, 568, 320));
    int arrows = 0;
    for (int level : LevelHints::kHintedLevels) {
        LevelHints hints;
        hints.addInstructions(level, *view, c.layout, c.offset);
        for (platform::ImageView* arrow : {hints.arrow(), hints.arrow1()}) {
            if (!arrow)
                continue;
            ++arrows;
            ASSERT_TRUE(arrow->image()) << "level " << level;
            auto pixels = pixelsOf(*arrow->image());
            ASSERT_TRUE(pixels) << arrow->image()->name();
            auto pulse = std::dynamic_pointer_cast<const platform::BasicAnimation>(
                arrow->layer()->animationForKey("position"));
            ASSERT_TRUE(pulse && pulse->fromValue && pulse->toValue) << "level " << level;
            auto from = std::get<platform::Point>(*pulse->fromValue);
            auto to = std::get<platform::Point>(*pulse->toValue);
            Direction goes{to.x - from.x, to.y - from.y};
            Direction points = turned(*arrow, arrowPointing(*pixels));
            EXPECT_LT(angleBetween(points, goes), 0.1)
                << "level " << level << " (" << c.name << "): " << arrow->image()->name()
                << " points at (" << points.x << ", " << points.y << ") but pulses towards ("
                << goes.x << ", " << goes.y << ")";
        }
    }
    // Every hinted level but the two with a hand instead has at least one arrow.
    EXPECT_GE(arrows, 16);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HintArrowPictures,
                         ::testing::Values(HintLayout{"tablet", DeviceLayout::Tablet, 0},
                                           HintLayout{"phone", DeviceLayout::Phone, 0},
                                           HintLayout{"tallphone", DeviceLayout::TallPhone, 44}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GunLevel {
    int level;
    DeviceLayout layout;
};

class GunPictures : public ::testing::TestWithParam<GunLevel> {};

// A bullet leaves along the gun's angle (counter-clockwise, y upwards); the gun's view turns
// with its body.
TEST_P(GunPictures, FaceTheWayTheyFire) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    LevelScene scene(c.layout, c.level);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    scene.tick();
    const auto& s = levelState();
    ASSERT_GT(s.gunCount, 0);
    for (int i = 0; i < s.gunCount; ++i) {
        b2Body* gun = s.gunBody[static_cast<std::size_t>(i)];
        auto* view = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(gun));
        ASSERT_TRUE(view && view->image());
        auto pixels = pixelsOf(*view->image());
        ASSERT_TRUE(pixels) << view->image()->name();
        Direction fires{std::cos(gun->GetAngle()), -std::sin(gun->GetAngle())};
        Direction points = turned(*view, gunPointing(*pixels));
        EXPECT_LT(angleBetween(points, fires), 0.1)
            << "level " << c.level << " gun " << i << ": the picture points at (" << points.x
            << ", " << points.y << ") but the gun fires towards (" << fires.x << ", " << fires.y
            << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GunPictures,
    ::testing::Values(GunLevel{55, DeviceLayout::Tablet}, GunLevel{57, DeviceLayout::Phone},
                      GunLevel{61, DeviceLayout::Tablet}, GunLevel{115, DeviceLayout::Tablet},
                      GunLevel{115, DeviceLayout::Phone}, GunLevel{116, DeviceLayout::Tablet},
                      GunLevel{116, DeviceLayout::TallPhone}),
    [](const auto& info) {
        return "level" + std::to_string(info.param.level) + "_" +
               (info.param.layout == DeviceLayout::Tablet  ? "tablet"
                : info.param.layout == DeviceLayout::Phone ? "phone"
                                                           : "tallphone");
    });

} // namespace
