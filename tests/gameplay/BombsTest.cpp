/*
 * Takes the load off the only bomb of level 39 and follows it through triggered, spark, blast and
 * done, on a tablet and on a phone layout. The events give the timing, compared tick by tick. What
 * can be seen only at the spark or the blast is copied by a callback while the stage ticks, and
 * checked once the bomb is done. The end of the test looks at what remains: the emptied bomb
 * slots, the sounds requested and the fish's return to calm.
 */
#include "MachineStage.h"

#include "physics/ScreenHeight.h"
#include "physics/World.h"
#include "platform/animation/Layer.h"
#include "shared/MachinePhases.h"

#include <cmath>

namespace {

struct BombCase {
    const char* name;
    platform::Screen screen;
    double ballOffset;    // points from the bomb's centre
    float impulse;        // N·s per axis
    platform::Size spark; // layer of a large bomb's spark
};

const BombCase kBombCases[] = {
    {"tablet", platform::Screen::tablet(), 30, 100, {160, 80}},
    {"phone", platform::Screen::phone(), 20, 70, {80, 52}},
};

class Level39Bomb : public ::testing::TestWithParam<BombCase> {};

// Takes away everything that stands over the bomb, through the world's one way out.
void unload(MachineStage& stage, b2Body* bomb) {
    // Half the width of the bomb's view, turned from points into metres to compare with body
    // positions.
    float reach =
        static_cast<float>(Box2DAdapter::viewOf(bomb)->bounds().size.width / 2 / kPointsPerMetre);
    for (b2Body* body : stage.screen->elementBodies()) {
        // The list can hold empty entries; the jar and the static boxes stay in place even when
        // they stand over the bomb.
        if (!body || body == bomb || body == jarScene().jarBody ||
            Box2DAdapter::kindOf(body) == ElementKind::StaticBox)
            continue;
        // Only the centre of a body counts, so a wide one that overlaps the bomb from further out
        // is left. World y grows upwards.
        if (std::fabs(body->GetPosition().x - bomb->GetPosition().x) < reach &&
            body->GetPosition().y > bomb->GetPosition().y)
            stage.screen->gameWorld()->destroyBody(body);
    }
}

TEST_P(Level39Bomb, GoesOffTheCheckAfterItsLoadLeavesSparksExplodesAndTheFishSweats) {
    const BombCase& c = GetParam();
    MachineStage stage(39, c.screen);
    auto& s = levelState();
    ASSERT_EQ(s.bombCount, 1);
    b2Body* bomb = s.bombBody[0];
    // Taken while the bomb is still an element: the events carry this number, and its slot must be
    // empty at the end.
    int number = stage.numberOf(bomb);
    stage.pastTheZoom();
    // Loaded from the first check of the level on, and still armed.
    ASSERT_TRUE(stage.first("bomb-loaded"));
    EXPECT_EQ(stage.first("bomb-loaded")->tick, 1);
    EXPECT_EQ(stage.first("bomb-loaded")->element, number);
    EXPECT_FALSE(stage.first("bomb-triggered"));
    platform::Point centre = Box2DAdapter::viewOf(bomb)->center();
    unload(stage, bomb);
    int unloaded = stage.tick();

    platform::Rect sparkBounds{};
    int fishAtSpark = 0, moodAtSpark = 0;
    std::vector<b2Vec2> ballCentres, ballMomenta;
    // At 60 ticks a second the 2.5 s spark and the 0.6 s blast take about 186 ticks, so 300 leaves
    // room.
    ASSERT_TRUE(stage.tickUntil(
        [&] { return stage.first("bomb-done").has_value(); }, 300,
        [&] {
            auto spark = stage.first("bomb-spark");
            // The first event is still found on later ticks; comparing its tick limits the reading
            // to the moment it happens.
            if (spark && spark->tick == stage.tick()) {
                sparkBounds = Box2DAdapter::viewOf(bomb)->layer()->sublayers().back()->bounds();
                fishAtSpark = jarScene().fishAnimState;
                moodAtSpark = jarScene().fishMood;
            }
            auto blast = stage.first("bomb-blast");
            // Read in the tick of the blast, before further steps move the balls or change their
            // speed.
            if (blast && blast->tick == stage.tick())
                for (int k = 0; k < s.bombParticleCount[0]; ++k) {
                    b2Body* ball = s.bombParticleBody[0][static_cast<std::size_t>(k)];
                    ScreenPoint p = screenFromWorld(ball->GetPosition(), landscapeScreenHeight());
                    ballCentres.push_back(b2Vec2(static_cast<float>(p.x - centre.x),
                                                 static_cast<float>(p.y - centre.y)));
                    // Momentum equals the impulse for a ball that starts at rest, so the check
                    // does not depend on the ball's mass.
                    ballMomenta.push_back(ball->GetMass() * ball->GetLinearVelocity());
                }
        }));
    auto triggered = stage.first("bomb-triggered");
    auto spark = stage.first("bomb-spark");
    auto blast = stage.first("bomb-blast");
    auto done = stage.first("bomb-done");
    ASSERT_TRUE(triggered && spark && blast);
    EXPECT_EQ(triggered->tick, unloaded + 1) << c.name;
    EXPECT_EQ(spark->tick, triggered->tick + 1);
    EXPECT_EQ(blast->tick, spark->tick + ticksAfterAnimation(2.5));
    EXPECT_EQ(done->tick, blast->tick + ticksAfterAnimation(0.6));
    EXPECT_EQ(sparkBounds.size.width, c.spark.width);
    EXPECT_EQ(sparkBounds.size.height, c.spark.height);
    EXPECT_EQ(moodAtSpark, phaseValue(FishMood::BombScared));
    EXPECT_EQ(fishAtSpark, phaseValue(FishAnim::Scared));

    // Five balls round the bomb's centre, each kicked outwards.
    double d = c.ballOffset;
    float J = c.impulse;
    const b2Vec2 where[] = {{float(-d), 0},
                            {float(d), 0},
                            {0, float(-d)},
                            {float(-d), float(-d)},
                            {float(d), float(-d)}};
    // Offsets are in screen points with y downwards, kicks in world axes with y upwards. On the
    // tablet the ball at (-30, -30), up and to the left, gets (-100, 100).
    const b2Vec2 kick[] = {{-J, 0}, {J, 0}, {0, J}, {-J, J}, {J, J}};
    ASSERT_EQ(ballCentres.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(ballCentres[k].x, where[k].x, 1e-3) << c.name << " ball " << k;
        EXPECT_NEAR(ballCentres[k].y, where[k].y, 1e-3) << c.name << " ball " << k;
        EXPECT_NEAR(ballMomenta[k].x, kick[k].x, 1e-2) << c.name << " ball " << k;
        EXPECT_NEAR(ballMomenta[k].y, kick[k].y, 1e-2) << c.name << " ball " << k;
    }
    // The bomb left the world, and no list holds it any more.
    EXPECT_FALSE(stage.inWorld(bomb));
    EXPECT_EQ(s.bombBody[0], nullptr);
    EXPECT_EQ(stage.element(number), nullptr);
    EXPECT_EQ(s.bombPhase[0], phaseValue(BombPhase::Done));
    EXPECT_EQ(MachineStage::soundRequests(SoundId::BombSpark, platform::SoundAction::PlayEffect),
              1);
    EXPECT_EQ(MachineStage::soundRequests(SoundId::BombBlast, platform::SoundAction::PlayEffect),
              1);

    // The fish sweats once after the blast, then calms down.
    ASSERT_TRUE(jarScene().jarBody)
        << c.name << ": the jar was lost: " << stage.screen->progress().lastLoss;
    EXPECT_EQ(jarScene().fishAnimState, phaseValue(FishAnim::Sweating));
    EXPECT_EQ(MachineStage::soundRequests(SoundId::FishSweating, platform::SoundAction::PlayEffect),
              1);
    stage.ticks(ticksAfterAnimation(1.0));
    EXPECT_EQ(jarScene().fishMood, phaseValue(FishMood::Calm));
    EXPECT_NE(jarScene().fishAnimState, phaseValue(FishAnim::Sweating));
}

// The case name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, Level39Bomb, ::testing::ValuesIn(kBombCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
