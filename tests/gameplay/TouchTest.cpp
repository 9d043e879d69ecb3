/*
 * Drives loaded levels through window touches and checks what becomes of the physics bodies, the
 * touch records and the score. A test builds its own GameplayStage, lets the level run to tick
 * 160, turns a body's position into a window point and sends touches there. The later tests read
 * the live record list between touches, and the last one plays its taps from a parsed script
 * instead of calling the window itself.
 */
#include "GameplayStage.h"

#include "physics/Box2DAdapter.h"
#include "physics/TouchJoints.h"
#include "physics/Wrapper.h"
#include "platform/ui/ImageView.h"
#include "shared/ContactSignals.h"

namespace {

// The view's centre is read in the play view's coordinates and converted to the window's, where
// touches are given. It is the position at the moment of the call, so a point must be taken again
// once the body may have moved. The body must have a view.
platform::Point windowPoint(GameplayStage& stage, b2Body* body, double dx = 0) {
    platform::View* view = Box2DAdapter::viewOf(body);
    platform::Point c = view->center();
    return stage.screen->playView()->convertPointTo({c.x + dx, c.y}, nullptr);
}

struct IceCase {
    int element;
    int points;
};

class IceTaps : public ::testing::TestWithParam<IceCase> {};

// Level 105 has ice 40 points wide (element 9) and 120 points wide (element 3).
TEST_P(IceTaps, BreakTheIceForPointsByItsWidth) {
    GameplayStage stage(105);
    stage.ticks(160);
    b2Body* ice = stage.element(GetParam().element);
    int bodiesBefore = stage.screen->physicsWorld()->GetBodyCount();
    platform::Point at = windowPoint(stage, ice);
    stage.host.window().touchDown(1, at);
    // No tick is advanced between the tap and the checks, so the ice has to be gone from the world
    // when touchUp returns.
    stage.host.window().touchUp(1, at);
    EXPECT_EQ(stage.screen->physicsWorld()->GetBodyCount(), bodiesBefore - 1);
    EXPECT_EQ(stage.screen->progress().bonusPoints, GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(Table, IceTaps, ::testing::Values(IceCase{9, 100}, IceCase{3, 200}));

TEST(Touches, IceHitByABulletScoresNothing) {
    GameplayStage stage(105);
    stage.ticks(160);
    // The flag is set by hand, without a collision. The same tap on the same ice earns 100 in the
    // table above, so the 0 below comes from the flag alone.
    contactSignals().bulletHitIceFlag = 1;
    platform::Point at = windowPoint(stage, stage.element(9));
    stage.host.window().touchDown(1, at);
    stage.host.window().touchUp(1, at);
    EXPECT_EQ(stage.screen->progress().bonusPoints, 0);
}

TEST(Touches, ABottleCracksAtTheFirstTapAndBreaksAtTheSecond) {
    GameplayStage stage(62);
    stage.ticks(160);
    b2Body* bottle = nullptr;
    // The list can hold null entries, hence the test of the pointer before its kind is asked for.
    for (b2Body* body : stage.screen->elementBodies())
        if (body && Box2DAdapter::kindOf(body) == ElementKind::WineBottle) {
            bottle = body;
            break;
        }
    ASSERT_TRUE(bottle);
    platform::Point at = windowPoint(stage, bottle);
    stage.host.window().touchDown(1, at);
    stage.host.window().touchUp(1, at);
    EXPECT_EQ(Box2DAdapter::kindOf(bottle), ElementKind::CrackedBottle);
    auto* view = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(bottle));
    EXPECT_EQ(view->image()->name(), "WineBottleCrack@2x.png");
    EXPECT_EQ(stage.screen->progress().bonusPoints, 0);
    at = windowPoint(stage, bottle);
    // Counted after the first tap, so the difference of one belongs to the second tap. The
    // bottle's pointer is not used again once that tap has removed the body.
    int bodies = stage.screen->physicsWorld()->GetBodyCount();
    stage.host.window().touchDown(2, at);
    stage.host.window().touchUp(2, at);
    EXPECT_EQ(stage.screen->physicsWorld()->GetBodyCount(), bodies - 1);
    EXPECT_EQ(stage.screen->progress().wineBottleBrkCount, 1);
    EXPECT_EQ(stage.screen->progress().bonusPoints, 200);
}

TEST(Touches, AFingerPushesABlockInBurstsOfFourMoves) {
    GameplayStage stage(1);
    stage.ticks(160);
    b2Body* block = stage.element(3);
    platform::Point at = windowPoint(stage, block);
    auto& window = stage.host.window();
    window.touchDown(1, at);
    // A reference to the live list, not a copy: the last check sees the record go when the finger
    // lifts.
    const auto& records = stage.screen->touchRecords()->records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0]->joint());
    float grabY = records[0]->beganMouseJointY();
    // Moves 1 to 4 climb from 30 to 120 points above the grab, yet the joint's target keeps the
    // height of the grab. The fifth move drops the joint while the record stays until touchUp.
    for (int move = 1; move <= 4; ++move) {
        window.touchMove(1, {at.x + 10.0 * move, at.y - 30.0 * move});
        ASSERT_TRUE(records[0]->joint()) << move;
        EXPECT_FLOAT_EQ(records[0]->joint()->GetTarget().y, grabY);
    }
    window.touchMove(1, {at.x + 50, at.y});
    EXPECT_EQ(records[0]->joint(), nullptr);
    window.touchUp(1, {at.x + 50, at.y});
    EXPECT_TRUE(records.empty());
}

TEST(Touches, ATouchOnNothingMakesARecordAndMovesOverABlockGrabIt) {
    GameplayStage stage(1);
    stage.ticks(160);
    auto& window = stage.host.window();
    platform::Point empty = stage.screen->playView()->convertPointTo({100, 100}, nullptr);
    window.touchDown(1, empty);
    const auto& records = stage.screen->touchRecords()->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->joint(), nullptr);
    window.touchMove(1, windowPoint(stage, stage.element(4)));
    ASSERT_TRUE(records[0]->joint());
    EXPECT_EQ(records[0]->joint()->GetBodyB(), stage.element(4));
    window.touchCancel(1);
    EXPECT_TRUE(records.empty());
    // Cancelling must destroy the joint in the world too, not just forget the record that held it.
    EXPECT_EQ(stage.screen->physicsWorld()->GetJointCount(), 0);
}

} // namespace

namespace {

// A broken element leaves the element list, and a script step that names it again finds
// nothing to touch: it is skipped, not played at a stale place.
TEST(Touches, AScriptStepOnBrokenIceIsSkipped) {
    GameplayStage stage(105);
    std::string error;
    auto script = LevelScript::parse(nlohmann::json::parse(R"([
        {"tick": 160, "tap": 9}, {"tick": 170, "tap": 9}, {"tick": 180, "tap": 3}])"),
                                     error);
    ASSERT_TRUE(script) << error;
    LevelScriptPlayer player(stage.host.window(), *stage.screen,
                             [&](double seconds) { stage.host.advance(seconds); });
    auto outcome = player.play(*script, 0.5);
    EXPECT_EQ(outcome.skippedSteps, 1);
    // Element 9 gives 100, its second tap is the skipped step, and element 3 gives 200: 300 in
    // all.
    EXPECT_EQ(stage.screen->progress().bonusPoints, 300);
    EXPECT_EQ(stage.element(9), nullptr);
    EXPECT_EQ(stage.element(3), nullptr);
    EXPECT_NE(stage.element(2), nullptr);
}

} // namespace
