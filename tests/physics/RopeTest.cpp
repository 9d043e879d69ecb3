#include "PhysicsTestSupport.h"

#include "physics/VRope.h"
#include "platform/ui/ImageView.h"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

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

// Between anchors that stay put a rope swings out and comes to rest; from then on a step
// changes nothing and costs nothing, its segments keep their places, and an anchor that
// moves sets it going again from where it hangs.
TEST(VRope, ComesToRestBetweenStillAnchorsAndWakesWhenOneMoves) {
    struct Case {
        float distance;
        platform::Point a, b;
    };
    for (const Case& c : {Case{120, {0, 0}, {100, 0}}, Case{300, {100, 100}, {250, 100}},
                          Case{252, {70, 483}, {70, 303}}}) {
        SCOPED_TRACE(c.distance);
        AnimationStage stage;
        VRope rope(nullptr, stage.playView);
        rope.createRope(c.a, c.b, c.distance);
        int ticks = 0;
        while (!rope.resting() && ticks < 20000) {
            rope.updateWithPoints(c.a, c.b, 0.01f);
            rope.updateSprites();
            ++ticks;
        }
        ASSERT_TRUE(rope.resting()) << "still moving after " << ticks << " steps";
        EXPECT_GT(ticks, 10) << "it swings before it rests";
        std::vector<std::pair<float, float>> still;
        for (const auto& p : rope.points())
            still.emplace_back(p->x(), p->y());
        platform::Point spriteAt = rope.sprites()[0]->center();
        for (int i = 0; i < 100; ++i) {
            rope.updateWithPoints(c.a, c.b, 0.01f);
            rope.updateSprites();
        }
        for (std::size_t i = 0; i < still.size(); ++i) {
            EXPECT_EQ(rope.points()[i]->x(), still[i].first) << i;
            EXPECT_EQ(rope.points()[i]->y(), still[i].second) << i;
        }
        EXPECT_EQ(rope.sprites()[0]->center().x, spriteAt.x);
        EXPECT_EQ(rope.sprites()[0]->center().y, spriteAt.y);

        platform::Point lastSpriteAt = rope.sprites().back()->center();
        platform::Point moved{c.b.x + 40, c.b.y};
        rope.updateWithPoints(c.a, moved, 0.01f);
        rope.updateSprites();
        EXPECT_FALSE(rope.resting());
        EXPECT_GT(rope.points().back()->x(), still.back().first) << "its end goes along";
        EXPECT_NE(rope.sprites().back()->center().x, lastSpriteAt.x) << "its segments follow";
        bool followed = false;
        for (std::size_t i = 1; i + 1 < still.size(); ++i)
            followed = followed || rope.points()[i]->x() != still[i].first;
        EXPECT_TRUE(followed) << "the inner points move with the end";
    }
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
