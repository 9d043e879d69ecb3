#include "PhysicsTestSupport.h"

#include "physics/VRope.h"
#include "platform/ui/ImageView.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

float distance(const VPoint& a, platform::Point b) {
    return std::hypot(a.x() - static_cast<float>(b.x), a.y() - static_cast<float>(b.y));
}

TEST(VRope, AThreeHundredPointRopeHas25PointsAnd24Segments) {
    AnimationStage stage;
    VRope rope(nullptr, stage.playView);
    rope.createRope({100, 100}, {400, 100}, 300);
    EXPECT_EQ(rope.numPoints(), 25);
    EXPECT_EQ(rope.sticks().size(), 24u);
    ASSERT_EQ(rope.sprites().size(), 24u);
    EXPECT_FLOAT_EQ(rope.sticks()[0].restLength(), 11.25f);
    EXPECT_FLOAT_EQ(rope.points().back()->x(), 370.0f);
    EXPECT_DOUBLE_EQ(rope.sprites()[0]->bounds().size.width, 12.5);
    EXPECT_DOUBLE_EQ(rope.sprites()[0]->bounds().size.height, 5.0);
    EXPECT_EQ(rope.sprites()[0]->superview(), stage.playView.get());
}

struct ShortRope {
    float distance;
    int points;
    std::size_t sticks;
};

class ShortRopes : public ::testing::TestWithParam<ShortRope> {};

TEST_P(ShortRopes, HaveFewPointsAndStaySafe) {
    AnimationStage stage;
    VRope rope(nullptr, stage.playView);
    rope.createRope({0, 0}, {GetParam().distance, 0}, GetParam().distance);
    EXPECT_EQ(rope.numPoints(), GetParam().points);
    EXPECT_EQ(rope.sticks().size(), GetParam().sticks);
    for (int i = 0; i < 10; ++i)
        rope.updateWithPoints({0, 0}, {GetParam().distance, 0}, 0.01f);
    rope.updateSprites();
    for (const auto& p : rope.points()) {
        EXPECT_TRUE(std::isfinite(p->x()));
        EXPECT_TRUE(std::isfinite(p->y()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortRopes,
                         ::testing::Values(ShortRope{35.9f, 2, 1}, ShortRope{24.0f, 2, 1},
                                           ShortRope{23.9f, 0, 0}, ShortRope{11.0f, 0, 0},
                                           ShortRope{0.0f, 0, 0}));

TEST(VRope, AnchorsOnTopOfEachOtherGiveAStillRopeWithoutNaN) {
    VRope rope(nullptr, nullptr);
    rope.createRope({50, 50}, {50, 50}, 60);
    for (int i = 0; i < 20; ++i)
        rope.updateWithPoints({50, 50}, {50, 50}, 0.01f);
    for (const auto& p : rope.points())
        EXPECT_TRUE(std::isfinite(p->x()) && std::isfinite(p->y()));
}

TEST(VRope, ItsEndsFollowMovedAnchorsAndItsMiddleSagsWithTheSlackKept) {
    VRope rope(nullptr, nullptr);
    // 240 points of rope between anchors 150 apart: plenty of slack.
    rope.createRope({100, 100}, {250, 100}, 240);
    platform::Point a{100, 100}, b{250, 100};
    for (int i = 0; i < 600; ++i)
        rope.updateWithPoints(a, b, 0.01f);
    const auto& points = rope.points();
    const VPoint& middle = *points[points.size() / 2];
    EXPECT_GT(middle.y(), 150.0f); // sags well below the anchors (y grows downwards)
    EXPECT_LT(distance(*points.front(), a), 2.0f);
    EXPECT_LT(distance(*points.back(), b), 2.0f);
    float length = 0;
    for (const auto& stick : rope.sticks())
        length += std::hypot(stick.getPointB()->x() - stick.getPointA()->x(),
                             stick.getPointB()->y() - stick.getPointA()->y());
    EXPECT_NEAR(length, 0.9f * 240.0f, 6.0f);

    // The anchors move: the ends go with them.
    a = {400, 300};
    b = {550, 300};
    for (int i = 0; i < 5; ++i)
        rope.updateWithPoints(a, b, 0.01f);
    EXPECT_LT(distance(*points.front(), a), 30.0f);
    rope.updateWithPoints(a, b, 0.01f);
    EXPECT_GT(points[points.size() / 2]->x(), 300.0f);
}

TEST(VRope, AnchorsFartherApartThanItsLengthPullItNearlyStraight) {
    VRope rope(nullptr, nullptr);
    rope.createRope({0, 100}, {200, 100}, 200);
    for (int i = 0; i < 300; ++i)
        rope.updateWithPoints({0, 100}, {200, 100}, 0.01f);
    for (const auto& p : rope.points())
        EXPECT_NEAR(p->y(), 100.0f, 12.0f); // a stretched rope only dips a little
}

TEST(VRope, WithoutASpriteSheetItStepsButDrawsNothing) {
    VRope rope(nullptr, nullptr);
    rope.createRope({0, 0}, {100, 0}, 120);
    EXPECT_TRUE(rope.sprites().empty());
    rope.updateWithPoints({0, 0}, {100, 0}, 0.01f);
    rope.updateSprites();
    EXPECT_EQ(rope.numPoints(), 10);
}

} // namespace
