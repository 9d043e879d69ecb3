/*
 * Checks the joints that tie elements together and the ones that fingers create. The first half
 * builds a parachute hinge, a glue weld and ropes through the factory, steps the stage with
 * frame() and measures how the bodies stand to each other. The second half sends made-up touches
 * to TouchJoints and follows each finger's record and its mouse joint from grab to release.
 * Positions passed to the factory are in points, while everything measured on bodies and joints is
 * in metres, hence the factors of 32. One frame() is 1/30 s of game time, so 30 frames make a
 * second.
 */
#include "ElementStage.h"

#include "physics/TouchJoints.h"
#include "physics/VRope.h"
#include "shared/LevelState.h"
#include "shared/PowerUpFlags.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The hinge is created with its anchors apart and relies on the solver to pull them together. The
// starting gap differs by layout, 2 points on the tablet and 12 on phones, so both are measured.
TEST(Joints, TheParachuteBlockSitsAboveTheJarAndItsHingeClosesTheGap) {
    for (const auto& layout : kLayouts) {
        ElementStage stage(layout.screen);
        stage.groundBox();
        float d = stage.d();
        // Subtracting the half size puts the jar's centre at 320 points across and 160 above the
        // bottom on every layout, which is (10, 5) in metres. The transform on the next line then
        // makes that exact.
        b2Body* jar = stage.jar(320 - 50 / d, stage.H() - 160 - 50 / d);
        jar->SetTransform(b2Vec2(10, 5), 0);
        stage.factory.createParachuteEffect(stage.engine, stage.playView.get());
        b2Body* block = powerUpFlags().parachuteBody;
        ASSERT_TRUE(block) << layout.name;
        auto* view = Box2DAdapter::viewOf(block);
        if (stage.pad()) {
            // The block's centre is at (320, 578) and the jar's at (320, 608), so it sits 30
            // points higher. On phones the distance is 160 - 140 = 20.
            EXPECT_EQ(view->frame(), platform::Rect::make(300, 558, 40, 40));
        } else {
            EXPECT_EQ(view->frame(), platform::Rect::make(310, 130, 20, 20)) << layout.name;
        }
        EXPECT_EQ(view->tag, tagOf(ElementKind::ParachuteBlock));
        ASSERT_EQ(stage.engine->GetJointCount(), 1);
        b2Joint* hinge = stage.engine->GetJointList();
        EXPECT_EQ(hinge->GetType(), e_revoluteJoint);
        // The block overlaps the jar, so contacts between the two have to be off, or they would
        // push against the hinge.
        EXPECT_FALSE(hinge->GetCollideConnected());
        float gapBefore = (hinge->GetAnchorA() - hinge->GetAnchorB()).Length();
        EXPECT_NEAR(gapBefore * 32, stage.pad() ? 2.0f : 12.0f, 0.01f) << layout.name;
        for (int i = 0; i < 30; ++i)
            stage.frame();
        EXPECT_LT((hinge->GetAnchorA() - hinge->GetAnchorB()).Length() * 32, 0.5f) << layout.name;
    }
}

// A weld keeps the pose that the bodies have when it is made, so the jar is tilted by 0.2 first to
// show that it is not straightened.
TEST(Joints, TheGlueWeldHoldsTheJarWhereItWasAgainstTheBlock) {
    ElementStage stage;
    b2Body* block =
        stage.factory.addGlueBlockWithWorld(stage.at(400, 300, 80, 20, ElementKind::GlueBlock));
    // With the block fixed, only the jar can move, and its offset can be compared in world axes
    // without allowing for a turning block.
    block->SetType(b2_staticBody);
    b2Body* jar = stage.jar(430, 199, 0.2f);
    // Both values are taken before the weld exists, as the reference for the pose after four
    // seconds.
    b2Vec2 offset = jar->GetPosition() - block->GetPosition();
    float relativeAngle = jar->GetAngle() - block->GetAngle();
    b2Joint* weld = stage.factory.createGlueEffect(jar, block, stage.engine);
    ASSERT_TRUE(weld);
    EXPECT_EQ(weld->GetType(), e_weldJoint);
    for (int i = 0; i < 120; ++i)
        stage.frame();
    EXPECT_LT(((jar->GetPosition() - block->GetPosition()) - offset).Length(), 0.02f);
    EXPECT_NEAR(jar->GetAngle() - block->GetAngle(), relativeAngle, 0.01f);
}

TEST(Joints, ARopeKeepsItsBodiesWithinItsLengthAndCarriesAVisualRope) {
    ElementStage stage;
    b2Body* hook = stage.factory.addFixBlockWithWorld(
        stage.at(460, 100, 40, 20, ElementKind::FixedBlock, true));
    b2Body* weight =
        stage.factory.addBlockWithWorld(stage.at(560, 200, 40, 20, ElementKind::Block));
    float start = (weight->GetPosition() - hook->GetPosition()).Length();
    stage.factory.createRopeWithBodyA(hook, {0, 0}, weight, {0, 0}, 1.5f, stage.engine,
                                      stage.playView.get());
    ASSERT_EQ(levelState().ropes.size(), 1u);
    auto& rope = *levelState().ropes.front();
    // The centres are 100 points apart each way, about 141.4 in all. Times 1.5 that is 212.1
    // points of rope, and one point for every 12 gives 17 after rounding down.
    EXPECT_EQ(rope.numPoints(), static_cast<int>(1.5f * start * 32 / 12));
    EXPECT_FLOAT_EQ(Box2DAdapter::ropeMaxLength(rope.joint()), 1.5f * start);
    // An anchor knot on each body's view.
    EXPECT_EQ(Box2DAdapter::viewOf(hook)->subviews().size(), 1u);
    EXPECT_EQ(Box2DAdapter::viewOf(weight)->subviews().size(), 1u);
    float longest = 0;
    // The limit has to hold at every moment of the fall and swing, so the largest distance is kept
    // rather than the last one.
    for (int i = 0; i < 300; ++i) {
        stage.frame();
        rope.update(0.01f);
        rope.updateSprites();
        longest = std::max(longest, (weight->GetPosition() - hook->GetPosition()).Length());
    }
    EXPECT_LE(longest, 1.5f * start + 0.05f);
    EXPECT_GT(longest, start + 1.0f); // slack at first: the weight falls before the rope holds
}

// A level's ropes stepped together, their sticks contracted each way, move to the bit as each
// stepped alone with its sticks contracted one after another: a weight that swings on its
// rope, a weight that comes to rest on the ground under a slack rope, a rope held taut between
// two fixed blocks (it never settles), and a rope whose joint goes with its body midway.
class RopesTogetherWays : public ::testing::TestWithParam<StickPasses::Lanes> {};

TEST_P(RopesTogetherWays, RopesSteppedTogetherMoveExactlyAsEachStepsAloneThePlainWay) {
    // AVX instructions would stop the program on a processor without them, so this has to be
    // decided before any rope is updated.
    if (GetParam() == StickPasses::Lanes::Avx && !StickPasses::avxPresent())
        GTEST_SKIP() << "this processor has no AVX";
    ElementStage stage;
    stage.groundBox();
    auto fixed = [&](float x, float y) {
        return stage.factory.addFixBlockWithWorld(
            stage.at(x, y, 40, 20, ElementKind::FixedBlock, true));
    };
    auto block = [&](float x, float y) {
        return stage.factory.addBlockWithWorld(stage.at(x, y, 40, 20, ElementKind::Block));
    };
    auto rope = [&](b2Body* a, b2Body* b, float sag) {
        stage.factory.createRopeWithBodyA(a, {0, 0}, b, {0, 0}, sag, stage.engine,
                                          stage.playView.get());
    };
    rope(fixed(100, 100), block(260, 150), 1.3f);
    rope(fixed(400, 500), block(480, 600), 2.0f);
    // The rope is 0.8 of the distance between two bodies that cannot move, about 245 points for a
    // gap of 306, so its ends are always too far apart. The rope before it is the opposite case:
    // 256 points long, with its block on the ground only about 182 from the hook.
    rope(fixed(600, 200), fixed(900, 260), 0.8f);
    b2Body* doomed = block(760, 420);
    rope(fixed(620, 380), doomed, 1.5f);
    const auto& together = levelState().ropes;
    ASSERT_EQ(together.size(), 4u);
    // Each twin hangs on the same joint as its original, so both follow the same bodies. The twins
    // are made before the first tick, which gives them the same starting points.
    std::vector<std::shared_ptr<VRope>> alone;
    for (const auto& r : together)
        alone.push_back(VRope::initWithRopeJoint(r->joint(), nullptr));

    int moving = 0;
    int resting = 0;
    for (int tick = 0; tick < 600; ++tick) {
        // Halfway through, so this rope is compared for 300 ticks with a joint and for 300 without
        // one.
        if (tick == 300) {
            stage.world.destroyBody(doomed); // its rope hears of it; the twin is told here
            alone[3]->jointGone();
            ASSERT_EQ(together[3]->joint(), nullptr);
        }
        // The bodies move once for each tick and both sets of ropes are updated afterwards, so any
        // difference comes from the ropes alone.
        stage.frame();
        {
            // The braces limit each choice of lanes to one update, so the setting for one set does
            // not reach the other.
            RopeLanes way(GetParam());
            VRope::updateAll(together, 0.01f);
        }
        {
            RopeLanes plain(StickPasses::Lanes::One);
            for (const auto& r : alone)
                r->update(0.01f);
        }
        for (std::size_t i = 0; i < alone.size(); ++i) {
            const auto& a = together[i]->points();
            const auto& b = alone[i]->points();
            ASSERT_EQ(a.size(), b.size());
            // The comparison is exact, without tolerance. The old positions are included so that a
            // difference is caught in the tick where it arises, even while the current positions
            // still agree.
            for (std::size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(a[k]->x() == b[k]->x() && a[k]->y() == b[k]->y() &&
                            a[k]->oldX() == b[k]->oldX() && a[k]->oldY() == b[k]->oldY())
                    << "tick " << tick << ", rope " << i << ", point " << k;
            ASSERT_EQ(together[i]->resting(), alone[i]->resting()) << tick << ", rope " << i;
            (together[i]->resting() ? resting : moving) += 1;
        }
    }
    // Both ways were walked: ropes that stepped together and ropes left at rest.
    EXPECT_GT(moving, 600);
    // Four ropes over 600 ticks add up to 2400 counts. The taut rope alone can give at most 600
    // moving ones, so more than that means others moved as well.
    EXPECT_GT(resting, 100);
}
INSTANTIATE_TEST_SUITE_P(Lanes, RopesTogetherWays, ::testing::ValuesIn(kEveryLanes),
                         [](const auto& info) { return lanesName(info.param); });

// ---- Fingers dragging elements.

struct DragStage : ElementStage {
    DragStage() {
        groundBox();
        block = factory.addBlockWithWorld(at(400, 663, 80, 20, ElementKind::Block));
        ice = factory.addIceWithWorld(at(600, 663, 80, 20, ElementKind::Ice));
        for (int i = 0; i < 30; ++i)
            frame();
    }
    b2Vec2 centreOf(b2Body* body) const { return body->GetPosition(); }
    // Touches serve only as identities here. The pointers are distinct made-up addresses with no
    // object behind them, so nothing may dereference them, and n has to start at 1 to avoid null.
    platform::Touch* finger(int n) { return reinterpret_cast<platform::Touch*>(0x100 * n); }

    b2Body* block = nullptr;
    b2Body* ice = nullptr;
    // The filter decides what can be dragged. It accepts blocks only, which is why a touch on the
    // ice gets no joint.
    TouchJoints fingers{world, [](b2Fixture* f) {
                            return Box2DAdapter::kindOf(f->GetBody()) == ElementKind::Block;
                        }};
};

TEST(TouchRecords, AFingerPullsForFourMovesLetsGoAtTheFifthAndGrabsAgainAfter) {
    DragStage stage;
    auto* touch = stage.finger(1);
    // Slightly above the centre but inside the block, so that the height of the grab can be told
    // apart from the height of the centre.
    b2Vec2 grab = stage.centreOf(stage.block) + b2Vec2(0, 0.2f);
    stage.fingers.touchBegan(touch, grab);
    ASSERT_EQ(stage.fingers.records().size(), 1u);
    // The reference stays usable as long as the finger is down, because the record outlives its
    // joints. After touchEnded() it must not be used.
    const Wrapper& record = *stage.fingers.records()[0];
    ASSERT_TRUE(record.joint());
    EXPECT_EQ(record.joint()->GetBodyB(), stage.block);
    EXPECT_EQ(record.joint()->GetBodyA(), stage.world.getGroundBody());
    // The force limit grows with the mass, so light and heavy blocks answer to a finger alike.
    EXPECT_FLOAT_EQ(record.joint()->GetMaxForce(), 400.0f * stage.block->GetMass());
    EXPECT_FLOAT_EQ(record.beganMouseJointY(), grab.y);
    EXPECT_EQ(record.touchFirst(), 0);

    for (int move = 1; move <= 4; ++move) {
        stage.fingers.touchMoved(touch, grab + b2Vec2(0.3f * move, 1.0f), true);
        ASSERT_TRUE(record.joint()) << "move " << move;
        EXPECT_EQ(record.touchFirst(), move);
        // The target follows the finger sideways only, at the height of the grab.
        EXPECT_FLOAT_EQ(record.joint()->GetTarget().x, grab.x + 0.3f * move);
        EXPECT_FLOAT_EQ(record.joint()->GetTarget().y, grab.y);
    }
    // The finger is 1.5 m from the grab and the block reaches 2.5 m to each side, so it is the
    // count of moves that ends the pull and not a finger leaving the block.
    stage.fingers.touchMoved(touch, grab + b2Vec2(1.5f, 0), true);
    EXPECT_EQ(record.joint(), nullptr);
    EXPECT_EQ(stage.engine->GetJointCount(), 0);

    // The next move over the block grabs again, at the finger's height of that moment.
    b2Vec2 again = stage.centreOf(stage.block) + b2Vec2(0, -0.1f);
    stage.fingers.touchMoved(touch, again, true);
    ASSERT_TRUE(record.joint());
    EXPECT_FLOAT_EQ(record.beganMouseJointY(), again.y);

    stage.fingers.touchEnded(touch);
    EXPECT_TRUE(stage.fingers.records().empty());
    EXPECT_EQ(stage.engine->GetJointCount(), 0);
}

// The record belongs to the finger and not to an element, so a later move can turn it into a grab
// without a new touch.
TEST(TouchRecords, AFingerOnNothingKeepsARecordAndGrabsWhenItSlidesOntoABlock) {
    DragStage stage;
    auto* touch = stage.finger(1);
    stage.fingers.touchBegan(touch, stage.centreOf(stage.ice));
    ASSERT_EQ(stage.fingers.records().size(), 1u);
    EXPECT_EQ(stage.fingers.records()[0]->joint(), nullptr);
    stage.fingers.touchMoved(touch, stage.centreOf(stage.block), true);
    ASSERT_TRUE(stage.fingers.records()[0]->joint());
    EXPECT_EQ(stage.fingers.records()[0]->joint()->GetBodyB(), stage.block);
}

// Records are found by touch, and an unknown touch gives -1. The last argument of touchMoved()
// decides whether such a touch gets a record: with false the count stays at 2, with true it
// becomes 3 even over empty space.
TEST(TouchRecords, TwoFingersDriveTwoJointsAndAMoveWithoutRecordIsTheScreensChoice) {
    DragStage stage;
    b2Body* second =
        stage.factory.addBlockWithWorld(stage.at(100, 663, 80, 20, ElementKind::Block));
    stage.fingers.touchBegan(stage.finger(1), stage.centreOf(stage.block));
    stage.fingers.touchBegan(stage.finger(2), stage.centreOf(second));
    EXPECT_EQ(stage.engine->GetJointCount(), 2);
    EXPECT_EQ(stage.fingers.getIndexTouch(stage.finger(2)), 1);
    EXPECT_EQ(stage.fingers.getIndexTouch(stage.finger(3)), -1);
    stage.fingers.touchMoved(stage.finger(3), stage.centreOf(stage.block), false);
    EXPECT_EQ(stage.fingers.records().size(), 2u);
    stage.fingers.touchMoved(stage.finger(3), b2Vec2(1, 20), true);
    EXPECT_EQ(stage.fingers.records().size(), 3u);
    stage.fingers.dropAll();
    EXPECT_TRUE(stage.fingers.records().empty());
    EXPECT_EQ(stage.engine->GetJointCount(), 0);
}

TEST(TouchRecords, OneGrabPerTouchWhereTwoDraggableElementsOverlap) {
    DragStage stage;
    // Placed exactly over the first block, with no frame() afterwards that could push the two
    // apart, so the touch point lies in both.
    b2Body* over = stage.factory.addBlockWithWorld(stage.at(400, 663, 80, 20, ElementKind::Block));
    (void)over;
    stage.fingers.touchBegan(stage.finger(1), stage.centreOf(stage.block));
    EXPECT_EQ(stage.engine->GetJointCount(), 1);
}

TEST(TouchRecords, AJointThatGoesWithItsBodyLeavesTheRecordEmpty) {
    DragStage stage;
    stage.fingers.touchBegan(stage.finger(1), stage.centreOf(stage.block));
    ASSERT_TRUE(stage.fingers.records()[0]->joint());
    // Destroying a body destroys its joints too, so the record must be told, or it would keep a
    // pointer to freed memory.
    stage.world.destroyBody(stage.block);
    EXPECT_EQ(stage.fingers.records()[0]->joint(), nullptr);
    stage.fingers.touchEnded(stage.finger(1)); // nothing left to destroy: no crash
}

TEST(TouchRecords, ADraggedBlockMovesSidewaysWithTheFinger) {
    DragStage stage;
    auto* touch = stage.finger(1);
    b2Vec2 start = stage.centreOf(stage.block);
    stage.fingers.touchBegan(touch, start);
    // Stops at four moves because the fifth would release the block.
    for (int move = 1; move <= 4; ++move) {
        stage.fingers.touchMoved(touch, start + b2Vec2(-0.5f * move, 2.0f), true);
        for (int i = 0; i < 3; ++i)
            stage.frame();
    }
    EXPECT_LT(stage.block->GetPosition().x, start.x - 0.5f);
    // The finger is 2 m above the start all the while, yet the block stays on the ground, since
    // the joint's target keeps the height of the grab.
    EXPECT_NEAR(stage.block->GetPosition().y, start.y, 0.2f);
}

} // namespace
