/*
 * Plays level 73 on a tablet and a phone screen and checks how its glue block catches the jar,
 * holds it and lets it go. The jar is set down just over the block or tipped into it, the clock is
 * ticked, and the outcome is read from the recorded events, the level state and the Box2D bodies
 * and joints. A separate table of tilts checks the hold direction by itself, with no level
 * running. The level's gun is checked on the untouched layout, because the glue tests first remove
 * the block above the glue.
 */
#include "MachineStage.h"

#include "gameplay/machines/GlueBlocks.h"
#include "physics/World.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/MachinePhases.h"
#include "shared/PowerUpFlags.h"

#include <cmath>
#include <numbers>

namespace {

struct GlueCase {
    const char* name;
    platform::Screen screen;
    double distance; // from the block's centre to the jar's, points
    // The picture the glue block's view must show once it has released the jar; it differs by
    // layout.
    const char* releasedImage;
};

const GlueCase kGlueCases[] = {
    {"tablet", platform::Screen::tablet(), 70, "Block@2x.png"},
    {"phone", platform::Screen::phone(), 39, "Block.png"},
};

// Level 73 with the block between the jar and the glue block taken away.
struct Level73 : MachineStage {
    // The zoom has to be over before the glue body is read. Every body of kind Block higher than
    // the glue is then destroyed, which clears the space the jar is put into.
    explicit Level73(const platform::Screen& s) : MachineStage(73, s) {
        pastTheZoom();
        glue = levelState().glueBlockBody[0];
        for (b2Body* body : screen->elementBodies())
            if (Box2DAdapter::kindOf(body) == ElementKind::Block &&
                body->GetPosition().y > glue->GetPosition().y)
                screen->gameWorld()->destroyBody(body);
    }
    // Centre for an upright jar whose underside is 2 points clear of the block's top: half of both
    // heights plus 2, turned into metres. The jar therefore starts without contact and has to fall
    // onto the glue.
    b2Vec2 aboveGlue() const {
        platform::View* block = Box2DAdapter::viewOf(glue);
        platform::View* jar = Box2DAdapter::viewOf(jarScene().jarBody);
        double gap = (block->bounds().size.height + jar->bounds().size.height) / 2 + 2;
        return glue->GetPosition() + b2Vec2(0, static_cast<float>(gap / kPointsPerMetre));
    }
    // True only for contact with one particular fixture of the jar. Box2D puts each new fixture at
    // the head of a body's list, so `GetFixtureList()` is the one added last, taken here as the
    // bottom. Without a jar the answer is false.
    bool bottomTouchesGlue() const {
        b2Body* jar = jarScene().jarBody;
        if (!jar)
            return false;
        for (b2ContactEdge* edge = glue->GetContactList(); edge; edge = edge->next)
            if (edge->contact->IsTouching() &&
                (edge->contact->GetFixtureA() == jar->GetFixtureList() ||
                 edge->contact->GetFixtureB() == jar->GetFixtureList()))
                return true;
        return false;
    }
    b2Body* glue = nullptr;
};

class Level73Glue : public ::testing::TestWithParam<GlueCase> {};

TEST_P(Level73Glue, HoldsTheJarOnTopForEightSecondsThenLetsItGo) {
    const GlueCase& c = GetParam();
    Level73 stage(c.screen);
    MachineStage::placeJar(stage.aboveGlue());
    int untouched = stage.tick();
    b2Vec2 offsetAtHold;
    float jarAngle = 0, blockAngle = 0;
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("glue-hold").has_value(); }, 60,
                                [&] {
                                    // The pose is saved inside the callback, so it belongs to the
                                    // hold itself and not to a later moment. Until then
                                    // `untouched` follows the latest tick with the bottom still
                                    // clear of the glue.
                                    if (stage.first("glue-hold")) {
                                        b2Body* jar = jarScene().jarBody;
                                        offsetAtHold =
                                            jar->GetPosition() - stage.glue->GetPosition();
                                        jarAngle = jar->GetAngle();
                                        blockAngle = stage.glue->GetAngle();
                                    } else if (!stage.bottomTouchesGlue()) {
                                        untouched = stage.tick();
                                    }
                                }));
    auto hold = stage.first("glue-hold");
    // The hold must come with the first contact: if tick 20 was the last one clear, it is expected
    // at 21.
    EXPECT_EQ(hold->tick, untouched + 1) << c.name;
    EXPECT_EQ(hold->element, stage.numberOf(stage.glue));
    // Straight above a level block, turned as it is.
    EXPECT_NEAR(offsetAtHold.x * kPointsPerMetre, 0, 0.5);
    EXPECT_NEAR(offsetAtHold.y * kPointsPerMetre, c.distance, 0.5);
    EXPECT_FLOAT_EQ(jarAngle, blockAngle);
    b2Joint* weld = levelState().glueJoint[0];
    ASSERT_TRUE(weld);
    EXPECT_TRUE((weld->GetBodyA() == jarScene().jarBody && weld->GetBodyB() == stage.glue));
    EXPECT_EQ(levelState().glueBlockPhase[0], phaseValue(GlueBlockPhase::Glued));

    // Held in place meanwhile, whatever the world does.
    stage.ticks(240);
    b2Vec2 offset = jarScene().jarBody->GetPosition() - stage.glue->GetPosition();
    // Four of the eight seconds have passed. The length of the offset is compared, not its parts,
    // since it stays the same even if the welded pair turns.
    EXPECT_NEAR(offset.Length() * kPointsPerMetre, c.distance, 1.0);

    ASSERT_TRUE(stage.tickUntilEvent("glue-release", 300));
    auto release = stage.first("glue-release");
    EXPECT_EQ(release->tick, hold->tick + ticksAfterAnimation(8.0));
    EXPECT_EQ(levelState().glueJoint[0], nullptr);
    // The weld must have left the world too, not just the level state: one joint per rope is all
    // that remains.
    EXPECT_EQ(stage.screen->physicsWorld()->GetJointCount(),
              static_cast<int>(levelState().ropes.size()));
    EXPECT_EQ(levelState().glueBlockPhase[0], phaseValue(GlueBlockPhase::Released));
    auto* view = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(stage.glue));
    ASSERT_TRUE(view && view->image());
    EXPECT_EQ(view->image()->name(), c.releasedImage);
    // Only the picture and the phase change; the body keeps its kind after the release.
    EXPECT_EQ(Box2DAdapter::kindOf(stage.glue), ElementKind::GlueBlock);
}

TEST_P(Level73Glue, TheGunOfTheLevelFiresOnItsCadence) {
    const GlueCase& c = GetParam();
    // The plain stage keeps the block that `Level73` destroys.
    MachineStage stage(73, c.screen);
    int zoomEnd = stage.pastTheZoom();
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    EXPECT_EQ(stage.first("gun-fire")->tick, zoomEnd + 51) << c.name;
    ASSERT_TRUE(stage.tickUntilEvent("bullet-hit", 400));
    EXPECT_EQ(stage.first("bullet-hit")->value("hit"), "block");
}

TEST_P(Level73Glue, AJarThatTipsOverOnTheBlockIsNotCaught) {
    const GlueCase& c = GetParam();
    Level73 stage(c.screen);
    // Set down tipped over with a corner in the block: it breaks in the first tick.
    float tip = 0.95f;
    platform::View* jar = Box2DAdapter::viewOf(jarScene().jarBody);
    platform::View* block = Box2DAdapter::viewOf(stage.glue);
    // A square of side h turned by an angle reaches h/2 · (cos + sin) above and below its centre,
    // about 1.395 · h/2 at 0.95 radians. Taking 3 points off the sum sinks the lowest corner that
    // far into the block, so the two overlap from the start.
    double reach = jar->bounds().size.height / 2 * (std::cos(tip) + std::sin(tip)) +
                   block->bounds().size.height / 2 - 3;
    MachineStage::placeJar(
        stage.glue->GetPosition() + b2Vec2(0, static_cast<float>(reach / kPointsPerMetre)), tip);
    stage.ticks(1);
    ASSERT_TRUE(stage.first("loss")) << c.name;
    EXPECT_EQ(stage.first("loss")->value("reason"), "tipped over");
    // Further ticks show that the glue doesn't catch the lost jar late either.
    stage.ticks(10);
    EXPECT_FALSE(stage.first("glue-hold"));
    EXPECT_EQ(levelState().glueJoint[0], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level73Glue, ::testing::ValuesIn(kGlueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DirectionCase {
    const char* name;
    float theta;
};

class GlueHoldDirection : public ::testing::TestWithParam<DirectionCase> {};

// π/2 + atan(atan θ): up for a level block, turned by a little less than the block's tilt.
TEST_P(GlueHoldDirection, IsAQuarterTurnPlusTheArcTangentOfTheArcTangentOfTheTilt) {
    const DirectionCase& c = GetParam();
    // For a tilt of 0.3 the inner arc tangent is 0.2915 and the outer 0.2836, giving about 1.854.
    // The turn lags more on steep blocks: 1.2 adds only about 0.719.
    double expected = std::numbers::pi / 2 + std::atan(std::atan(static_cast<double>(c.theta)));
    EXPECT_NEAR(GlueBlocks::holdDirection(c.theta), expected, 1e-6) << c.name;
}

// The tilts of ±1e-8 move the result far less than the 1e-6 tolerance, while a direction flipped
// to point down would miss by π.
INSTANTIATE_TEST_SUITE_P(
    Table, GlueHoldDirection,
    ::testing::Values(DirectionCase{"level", 0.0f}, DirectionCase{"levelNegativeZero", -0.0f},
                      // A hair below level must still hold the jar above, not below.
                      DirectionCase{"aHairBelowLevel", -1e-8f}, DirectionCase{"aHairAbove", 1e-8f},
                      DirectionCase{"tiltedLeft", 0.3f}, DirectionCase{"tiltedRight", -0.3f},
                      DirectionCase{"steep", 1.2f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
