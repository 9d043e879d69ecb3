#include "MachineStage.h"

#include "physics/VRope.h"

namespace {

class Level83 : public ::testing::TestWithParam<LayoutCase> {};

// A level of blocks and a rope, without a machine: nothing but the zoom is reported while
// it stands, and the rope keeps its two blocks within its length.
TEST_P(Level83, StandsWithoutAMachineEventAndItsRopeHoldsItsBlocks) {
    MachineStage stage(83, GetParam().screen);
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
    EXPECT_LE(span, Box2DAdapter::ropeMaxLength(rope) + 0.01f) << GetParam().name;
    EXPECT_TRUE(jarScene().jarBody);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level83, ::testing::Values(kLayouts[0], kLayouts[1]),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
