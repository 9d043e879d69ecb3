/*
 * These tests drive ropes through their whole cycle: createRope lays out points and the sticks
 * between them, updateWithPoints advances one step towards two anchors, updateSprites asks for the
 * segments to be placed, and DisplayPass::run carries that out. Ropes built without a view are
 * used where only the motion matters. The checks cover layout, very short ropes, slack and
 * stretched ropes, bit-exact stepping against a plain reference, coming to rest, and the timing of
 * segment placement.
 */
#include "PhysicsTestSupport.h"

#include "physics/VRope.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/DisplayPass.h"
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

// One row of the table: the length asked for, which is also the gap between the anchors, and the
// points and sticks that must come out of it.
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
    // The rows without points matter here: stepping and placing must cope with a rope that has no
    // first or last point to pin.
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

// Anchors in the same place have no direction between them, so dividing by their distance would be
// 0 / 0. One NaN would spread along the sticks, which is why every point is checked.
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
    // The ends are pinned at the start of a step and the sticks contract afterwards, so an end may
    // finish slightly off its anchor; hence a tolerance and not equality.
    EXPECT_LT(distance(*points.front(), a), 2.0f);
    EXPECT_LT(distance(*points.back(), b), 2.0f);
    float length = 0;
    for (const auto& stick : rope.sticks())
        length += std::hypot(stick.getPointB()->x() - stick.getPointA()->x(),
                             stick.getPointB()->y() - stick.getPointA()->y());
    // The sticks keep nine tenths of the length asked for, 0.9 * 240 = 216. The margin of 6 allows
    // for sticks still a little stretched, since a step makes a fixed number of contraction passes
    // and does not solve the lengths exactly.
    EXPECT_NEAR(length, 0.9f * 240.0f, 6.0f);

    // The anchors move: the ends go with them.
    a = {400, 300};
    b = {550, 300};
    // The anchors jump by 300 across and 200 down at once, so after five steps the front end is
    // only required to be within 30 of its anchor.
    for (int i = 0; i < 5; ++i)
        rope.updateWithPoints(a, b, 0.01f);
    EXPECT_LT(distance(*points.front(), a), 30.0f);
    rope.updateWithPoints(a, b, 0.01f);
    // The middle hung near x = 175, halfway between the old anchors, so passing 300 shows that the
    // pull has travelled inwards from the ends.
    EXPECT_GT(points[points.size() / 2]->x(), 300.0f);
}

// The sticks add up to about 0.9 * 200 = 180 while the anchors are 200 apart, so the rope stays
// under tension and gravity has little slack to pull down.
TEST(VRope, AnchorsFartherApartThanItsLengthPullItNearlyStraight) {
    VRope rope(nullptr, nullptr);
    rope.createRope({0, 100}, {200, 100}, 200);
    for (int i = 0; i < 300; ++i)
        rope.updateWithPoints({0, 100}, {200, 100}, 0.01f);
    for (const auto& p : rope.points())
        EXPECT_NEAR(p->y(), 100.0f, 12.0f); // a stretched rope only dips a little
}

// The rope's step gives, to the bit, what the plain order gives: both ends pinned, gravity and
// one integration for each inner point, then four passes of contractions, each over every
// stick from the first to the last, whichever way the sticks are contracted. Ropes short and
// long, their anchors moving and still.
class RopeStepWays : public ::testing::TestWithParam<StickPasses::Lanes> {};

TEST_P(RopeStepWays, StepsExactlyAsFourPassesOverTheSticksInTurn) {
    if (GetParam() == StickPasses::Lanes::Avx && !StickPasses::avxPresent())
        GTEST_SKIP() << "this processor has no AVX";
    RopeLanes way(GetParam());
    // With one point per full 12 of length these give 2, 3, 4, 7, 8, 9, 25 and 60 points, that is
    // 1, 2, 3, 6, 7, 8, 24 and 59 sticks.
    for (float distance : {24.5f, 36.5f, 48.5f, 84.5f, 96.5f, 108.5f, 300.0f, 725.0f}) {
        SCOPED_TRACE(distance);
        VRope rope(nullptr, nullptr);
        rope.createRope({100, 100}, {100 + 0.8 * distance, 130}, distance);
        const auto count = static_cast<std::size_t>(rope.numPoints());
        ASSERT_GE(count, 2u);
        // Sized once and never grown, because the sticks below keep pointers to these elements and
        // a reallocation would leave them dangling. The positions are copied before the sticks are
        // built, as a stick takes its rest length from where its points are then.
        std::vector<VPoint> plain(count);
        for (std::size_t i = 0; i < count; ++i)
            plain[i].setPos(rope.points()[i]->x(), rope.points()[i]->y());
        std::vector<VStick> sticks;
        for (std::size_t k = 0; k + 1 < count; ++k)
            sticks.emplace_back(&plain[k], &plain[k + 1]);

        int differing = 0;
        // Stops at the first step that differs, since later steps build on it and would only
        // repeat the failure.
        for (int step = 0; step < 400 && differing == 0; ++step) {
            // The anchors move, stand still from step 150 to 250, and move again.
            double t = step < 150 ? step : step < 250 ? 150 : step - 100;
            // The anchors go on from where they stopped: step 250 still gives t = 150 and step 251
            // gives 151, so there is no jump after the pause.
            platform::Point a{100 + 20 * std::sin(t / 7.0), 100 + 5 * std::cos(t / 3.0)};
            platform::Point b{100 + 0.7 * distance * std::cos(t / 11.0),
                              130 + 30 * std::sin(t / 5.0)};
            rope.updateWithPoints(a, b, 0.01f);

            // The anchors are doubles and the points floats, so they are narrowed here before they
            // can be compared bit for bit.
            plain.front().setPos(static_cast<float>(a.x), static_cast<float>(a.y));
            plain.back().setPos(static_cast<float>(b.x), static_cast<float>(b.y));
            for (std::size_t i = 1; i + 1 < count; ++i) {
                plain[i].applyGravity(0.01f);
                plain[i].update();
            }
            for (int pass = 0; pass < 4; ++pass)
                for (VStick& stick : sticks)
                    stick.contract();

            for (std::size_t i = 0; i < count; ++i) {
                const VPoint& p = *rope.points()[i];
                // No tolerance is allowed, and a NaN counts as a difference too. The old positions
                // are compared as well, because an error there could stay hidden until a later
                // step moves the point.
                if (p.x() != plain[i].x() || p.y() != plain[i].y() || p.oldX() != plain[i].oldX() ||
                    p.oldY() != plain[i].oldY()) {
                    ADD_FAILURE() << "step " << step << ", point " << i << ": (" << p.x() << ", "
                                  << p.y() << ") against (" << plain[i].x() << ", " << plain[i].y()
                                  << ")";
                    ++differing;
                    break;
                }
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Lanes, RopeStepWays, ::testing::ValuesIn(kEveryLanes),
                         [](const auto& info) { return lanesName(info.param); });

// Between anchors that stay put a rope swings out and comes to rest; from then on a step
// changes nothing and costs nothing, its segments keep their places, and an anchor that
// moves sets it going again from where it hangs.
TEST(VRope, ComesToRestBetweenStillAnchorsAndWakesWhenOneMoves) {
    struct Case {
        float distance;
        platform::Point a, b;
    };
    // A rope with a little slack, one with twice the length of its gap, and one hanging between
    // anchors straight above each other.
    for (const Case& c : {Case{120, {0, 0}, {100, 0}}, Case{300, {100, 100}, {250, 100}},
                          Case{252, {70, 483}, {70, 303}}}) {
        SCOPED_TRACE(c.distance);
        AnimationStage stage;
        VRope rope(nullptr, stage.playView);
        rope.createRope(c.a, c.b, c.distance);
        int ticks = 0;
        // The cap, 200 seconds of simulated time, makes a rope that never settles fail the test
        // and not hang it.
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
        // Carries out the placement still pending from the swinging, so that the count checked
        // below can only come from steps made at rest.
        platform::DisplayPass::run(); // a frame
        platform::Point spriteAt = rope.sprites()[0]->center();
        for (int i = 0; i < 100; ++i) {
            rope.updateWithPoints(c.a, c.b, 0.01f);
            rope.updateSprites();
        }
        EXPECT_EQ(platform::DisplayPass::pendingCount(), 0u) << "a rope at rest asks for none";
        platform::DisplayPass::run();
        for (std::size_t i = 0; i < still.size(); ++i) {
            // Exact equality is meant: even a tiny drift per step would add up over the hundred
            // steps.
            EXPECT_EQ(rope.points()[i]->x(), still[i].first) << i;
            EXPECT_EQ(rope.points()[i]->y(), still[i].second) << i;
        }
        EXPECT_EQ(rope.sprites()[0]->center().x, spriteAt.x);
        EXPECT_EQ(rope.sprites()[0]->center().y, spriteAt.y);

        platform::Point lastSpriteAt = rope.sprites().back()->center();
        platform::Point moved{c.b.x + 40, c.b.y};
        rope.updateWithPoints(c.a, moved, 0.01f);
        rope.updateSprites();
        platform::DisplayPass::run();
        EXPECT_FALSE(rope.resting());
        EXPECT_GT(rope.points().back()->x(), still.back().first) << "its end goes along";
        EXPECT_NE(rope.sprites().back()->center().x, lastSpriteAt.x) << "its segments follow";
        bool followed = false;
        // Leaves out both ends, as the last point follows its anchor by being pinned. One moved
        // inner point is enough, since a single step need not reach them all.
        for (std::size_t i = 1; i + 1 < still.size(); ++i)
            followed = followed || rope.points()[i]->x() != still[i].first;
        EXPECT_TRUE(followed) << "the inner points move with the end";
    }
}

// A tick moves the points and only asks for the segments to be placed: they stay where they
// were until a frame is drawn, then each lies on its stick, centred on its midpoint and turned
// to its angle, as if it had been placed at every tick. A rope gone before the frame leaves
// nothing to place.
TEST(VRope, ItsSegmentsArePlacedOnTheirSticksWhenAFrameIsDrawn) {
    AnimationStage stage;
    auto rope = std::make_unique<VRope>(nullptr, stage.playView);
    rope->createRope({100, 100}, {300, 140}, 260);
    std::vector<platform::Point> laid;
    for (const auto& sprite : rope->sprites())
        laid.push_back(sprite->center());
    // A length of 260 gives 21 points, so index 10 is the middle one.
    const float middleWasAt = rope->points()[10]->y();
    for (double i = 0; i < 40; ++i) {
        rope->updateWithPoints({100, 100}, {300 - i, 140 + 2 * i}, 0.01f);
        rope->updateSprites();
    }
    EXPECT_GT(rope->points()[10]->y(), middleWasAt + 1) << "the rope has sagged";
    for (std::size_t k = 0; k < laid.size(); ++k) {
        EXPECT_EQ(rope->sprites()[k]->center().x, laid[k].x) << k;
        EXPECT_EQ(rope->sprites()[k]->center().y, laid[k].y) << k;
    }
    EXPECT_EQ(platform::DisplayPass::pendingCount(), 1u) << "asked once for forty ticks";

    platform::DisplayPass::run();
    ASSERT_EQ(rope->sprites().size(), rope->sticks().size());
    for (std::size_t k = 0; k < rope->sticks().size(); ++k) {
        const VPoint& a = *rope->sticks()[k].getPointA();
        const VPoint& b = *rope->sticks()[k].getPointB();
        const auto& sprite = *rope->sprites()[k];
        // The midpoint is worked out in float and only then widened, in the same way as the value
        // expected of the sprite; doing it in double could differ in the last bits.
        EXPECT_EQ(sprite.center().x, static_cast<double>((a.x() + b.x()) / 2.0f)) << k;
        EXPECT_EQ(sprite.center().y, static_cast<double>((a.y() + b.y()) / 2.0f)) << k;
        // The angle runs from the second point to the first, so a stick laid from left to right is
        // turned by half a circle, not by zero. Swapping the operands would fail the comparison.
        platform::AffineTransform turned =
            platform::AffineTransform::makeRotation(std::atan2(a.y() - b.y(), a.x() - b.x()));
        EXPECT_EQ(sprite.transform().a, turned.a) << k;
        EXPECT_EQ(sprite.transform().b, turned.b) << k;
    }

    rope->updateWithPoints({100, 100}, {200, 200}, 0.01f);
    rope->updateSprites();
    // The rope is destroyed with a placement still pending. Its request must go with it, or the
    // next frame would reach a rope that no longer exists.
    rope.reset();
    EXPECT_EQ(platform::DisplayPass::pendingCount(), 0u);
    platform::DisplayPass::run();
}

TEST(VRope, WithoutASpriteSheetItStepsButDrawsNothing) {
    VRope rope(nullptr, nullptr);
    rope.createRope({0, 0}, {100, 0}, 120);
    EXPECT_TRUE(rope.sprites().empty());
    rope.updateWithPoints({0, 0}, {100, 0}, 0.01f);
    rope.updateSprites();
    // The points come from the length alone, 120 / 12 = 10, whether or not there is anything to
    // draw.
    EXPECT_EQ(rope.numPoints(), 10);
}

} // namespace
