/*
 * Checks rope levels on the real screen, both as physics and as drawing. On level 83 the rope's
 * joint must link the right blocks and stay within its length while the level stands. On level 92
 * the simulated sticks move with the ticks, while the sprites that show them are only placed when
 * the window is drawn, so the test draws, ticks, compares and draws again.
 */
#include "MachineStage.h"

#include "physics/VRope.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"

#include <cmath>
#include <vector>

namespace {

class Level83 : public ::testing::TestWithParam<LayoutCase> {};

// A level of blocks and a rope, without a machine: nothing but the zoom is reported while
// it stands, and the rope keeps its two blocks within its length.
TEST_P(Level83, StandsWithoutAMachineEventAndItsRopeHoldsItsBlocks) {
    MachineStage stage(83, GetParam().screen);
    // These ticks include the zoom, which is why its end is the one event expected.
    stage.ticks(400);
    ASSERT_EQ(stage.events.size(), 1u);
    EXPECT_EQ(stage.events[0].name, "zoom-end");
    const auto& ropes = levelState().ropes;
    ASSERT_EQ(ropes.size(), 1u);
    b2Joint* rope = ropes[0]->joint();
    ASSERT_TRUE(rope);
    EXPECT_EQ(rope->GetBodyA(), stage.element(2));
    EXPECT_EQ(rope->GetBodyB(), stage.element(5));
    float span = (rope->GetAnchorB() - rope->GetAnchorA()).Length();
    // The joint may stretch slightly while it is being solved, hence the extra centimetre.
    EXPECT_LE(span, Box2DAdapter::ropeMaxLength(rope) + 0.01f) << GetParam().name;
    EXPECT_TRUE(jarScene().jarBody);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level83, ::testing::Values(kLayouts[0], kLayouts[1]),
                         [](const auto& info) { return std::string(info.param.name); });

// Four ropes on the real screen: a tick swings them without placing a segment; the next frame
// drawn shows every segment on its stick.
TEST(Level92, ItsRopesSegmentsArePlacedWhenAFrameIsDrawn) {
    MachineStage stage(92);
    stage.pastTheZoom();
    const auto& ropes = levelState().ropes;
    ASSERT_EQ(ropes.size(), 4u);
    platform::OffscreenCanvas canvas({1024, 768}, 1);
    // This first draw puts the sprites on their sticks, so the centres stored next are a true
    // starting point.
    canvas.draw(stage.host.window());
    std::vector<platform::Point> shown;
    for (const auto& rope : ropes)
        for (const auto& sprite : rope->sprites())
            shown.push_back(sprite->center());
    stage.ticks(30);
    // The index i runs on across all four ropes to match the flat list of stored centres, while k
    // starts again for each rope. The two agree only if a rope has one sprite per stick.
    std::size_t i = 0, moved = 0;
    for (const auto& rope : ropes)
        for (std::size_t k = 0; k < rope->sticks().size(); ++k, ++i) {
            const VStick& stick = rope->sticks()[k];
            auto onStick =
                platform::Point{(stick.getPointA()->x() + stick.getPointB()->x()) / 2.0f,
                                (stick.getPointA()->y() + stick.getPointB()->y()) / 2.0f};
            EXPECT_EQ(rope->sprites()[k]->center(), shown[i]) << "no segment moves in a tick";
            moved += onStick != shown[i];
        }
    // Without real movement of the sticks, the check that the sprites stayed put would prove
    // nothing.
    EXPECT_GT(moved, i / 2) << "the ropes swing";

    canvas.draw(stage.host.window());
    for (const auto& rope : ropes)
        for (std::size_t k = 0; k < rope->sticks().size(); ++k) {
            const VPoint& a = *rope->sticks()[k].getPointA();
            const VPoint& b = *rope->sticks()[k].getPointB();
            EXPECT_EQ(rope->sprites()[k]->center(),
                      (platform::Point{(a.x() + b.x()) / 2.0f, (a.y() + b.y()) / 2.0f}));
            // The angle points from B to A. Swapping the ends would turn the segment by half a
            // circle and change the sign of both values compared below.
            auto turned =
                platform::AffineTransform::makeRotation(std::atan2(a.y() - b.y(), a.x() - b.x()));
            EXPECT_EQ(rope->sprites()[k]->transform().a, turned.a);
            EXPECT_EQ(rope->sprites()[k]->transform().b, turned.b);
        }
}

} // namespace
