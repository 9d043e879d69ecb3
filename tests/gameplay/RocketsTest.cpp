/*
 * Follows the two rockets of level 34 on the real gameplay screen, from the end of the zoom
 * through timer, morph and launch to their removal. The stage ticks the game and keeps a log of
 * named events, and the tests compare the tick of one event with that of the event before it.
 * Level state supplies the bodies, directions and phases that the log is checked against. Delays,
 * impulse and stop speed differ by layout, so the main tests run once for the tablet and once for
 * the phone.
 */
#include "MachineStage.h"

#include "platform/animation/Layer.h"
#include "platform/graphics/Transform3D.h"
#include "shared/MachinePhases.h"

#include <cmath>

namespace {

struct RocketCase {
    const char* name;
    platform::Screen screen;
    // Checks counted after the zoom before each rocket's timer starts. Rocket 0 has the shorter
    // delay in both layouts, and the stop speed test relies on it being launched first.
    int delays[2];
    float impulse;
    double stopSpeed;
};

const RocketCase kRocketCases[] = {
    {"tablet", platform::Screen::tablet(), {40, 100}, 330, 0.5},
    {"phone", platform::Screen::phone(), {50, 70}, 110, 0.25},
};

class Level34Rockets : public ::testing::TestWithParam<RocketCase> {};

TEST_P(Level34Rockets, TimeTheirTimersMorphsAndLaunchesByTheirDelays) {
    const RocketCase& c = GetParam();
    MachineStage stage(34, c.screen);
    int zoomEnd = stage.pastTheZoom();
    EXPECT_EQ(zoomEnd, 150); // 1.0 s in close-up, 1.5 s zooming out
    const auto& s = levelState();
    ASSERT_EQ(s.rocketCount, 2);
    b2Body* rocket[2] = {s.rocketBody[0], s.rocketBody[1]};
    // Sampled during the run, because by the time both rockets have been launched the first one's
    // speed may have changed.
    float massTimesSpeed[2] = {0, 0};
    ASSERT_TRUE(stage.tickUntil(
        [&] { return stage.named("rocket-launch").size() == 2; }, 400,
        [&] {
            // The event stays in the log, so its tick is compared with the current one to take the
            // speed only on the tick of the launch.
            for (int i = 0; i < 2; ++i)
                if (auto launch = stage.first("rocket-launch", "rocket", std::to_string(i));
                    launch && launch->tick == stage.tick())
                    massTimesSpeed[i] = rocket[i]->GetMass() * rocket[i]->GetLinearVelocity().x;
        }));
    for (int i = 0; i < 2; ++i) {
        std::string which = std::to_string(i);
        auto timer = stage.first("rocket-timer", "rocket", which);
        auto morph = stage.first("rocket-morph", "rocket", which);
        auto launch = stage.first("rocket-launch", "rocket", which);
        // On the tablet rocket 0 is due at 150 + 1 + 40 = tick 191, and on the phone rocket 1 at
        // 150 + 1 + 70 = tick 221.
        ASSERT_TRUE(timer && morph && launch) << c.name << " rocket " << i;
        // The timer starts on check delay + 1 after the zoom.
        EXPECT_EQ(timer->tick, zoomEnd + 1 + c.delays[i]) << c.name << " rocket " << i;
        EXPECT_EQ(morph->tick, timer->tick + ticksAfterAnimation(1.0));
        EXPECT_EQ(launch->tick, morph->tick + ticksAfterAnimation(0.6));
        EXPECT_EQ(timer->element, stage.numberOf(rocket[i]));
        // Impulses are signed along x, so a rocket going left on the tablet must report -330.
        float push = s.rocketGoesRight[static_cast<std::size_t>(i)] ? c.impulse : -c.impulse;
        EXPECT_DOUBLE_EQ(launch->number("impulse"), push);
        // Right after its kick the first rocket, which rested before, carries the whole
        // impulse (the second may already have been struck by the first).
        if (i == 0) {
            EXPECT_NEAR(massTimesSpeed[i], push, std::fabs(push) * 0.02) << c.name;
        }
        EXPECT_EQ(s.rocketPhase[static_cast<std::size_t>(i)], phaseValue(RocketPhase::Launched));
    }
    EXPECT_EQ(MachineStage::soundRequests(SoundId::Rocket, platform::SoundAction::PlayEffect), 2);
    EXPECT_GE(
        MachineStage::soundRequests(SoundId::LaunchBarTimer, platform::SoundAction::PlayEffect), 2);
}

TEST_P(Level34Rockets, ShowTheirAnimationsMirroredWhenTheyGoLeft) {
    const RocketCase& c = GetParam();
    MachineStage stage(34, c.screen);
    stage.pastTheZoom();
    const auto& s = levelState();
    for (int i = 0; i < 2; ++i) {
        std::string which = std::to_string(i);
        // Rocket 1 morphs later than rocket 0, so the ticking simply goes on from where the first
        // pass of the loop stopped.
        ASSERT_TRUE(stage.tickUntil(
            [&] { return stage.first("rocket-morph", "rocket", which).has_value(); }, 300));
        platform::View* view = Box2DAdapter::viewOf(s.rocketBody[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(view);
        const auto& layers = view->layer()->sublayers();
        ASSERT_FALSE(layers.empty());
        bool right = s.rocketGoesRight[static_cast<std::size_t>(i)];
        // The animation is the topmost sublayer. It keeps the identity transform for a rocket
        // going right and must have another one for a rocket going left.
        EXPECT_EQ(layers.back()->transform().isIdentity(), right) << c.name << " rocket " << i;
    }
}

TEST_P(Level34Rockets, AFlyingRocketGoesOnTheFirstCheckSlowerThanItsStopSpeed) {
    const RocketCase& c = GetParam();
    MachineStage stage(34, c.screen);
    stage.pastTheZoom();
    ASSERT_TRUE(stage.tickUntilEvent("rocket-launch", 300));
    auto& s = levelState();
    b2Body* rocket = s.rocketBody[0];
    // Read while the body still exists, since the removal is later checked by element number.
    int number = stage.numberOf(rocket);
    // Up in free air, without gravity, the rocket keeps the speed it is given.
    auto fly = [&](double speed) {
        rocket->SetGravityScale(0);
        rocket->SetTransform(b2Vec2(rocket->GetPosition().x, 8), 0);
        rocket->SetAngularVelocity(0);
        rocket->SetLinearVelocity(b2Vec2(static_cast<float>(speed), 0));
        stage.ticks(1);
    };
    // Just above and just below the limit: 0.55 and then 0.45 on the tablet, 0.30 and then 0.20 on
    // the phone.
    fly(c.stopSpeed + 0.05);
    EXPECT_FALSE(stage.first("rocket-gone"));
    EXPECT_TRUE(stage.inWorld(rocket));
    fly(c.stopSpeed - 0.05);
    auto gone = stage.first("rocket-gone");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->tick, stage.tick());
    EXPECT_EQ(gone->element, number);
    EXPECT_LT(gone->number("speed"), c.stopSpeed);
    EXPECT_FALSE(stage.inWorld(rocket));
    EXPECT_EQ(s.rocketBody[0], nullptr);
    EXPECT_EQ(s.rocketPhase[0], phaseValue(RocketPhase::Done));
    EXPECT_EQ(stage.element(number), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level34Rockets, ::testing::ValuesIn(kRocketCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(Level34RocketsAfterARestart, CountTheirDelaysFromTheStartOfTheNewLevel) {
    MachineStage stage(34);
    int zoomEnd = stage.pastTheZoom();
    stage.ticks(20); // the rockets have counted twenty checks
    ASSERT_EQ(stage.tick(), zoomEnd + 20);
    stage.screen->reset();
    // A restart has no zoom: the checks start on its first tick.
    ASSERT_TRUE(stage.tickUntilEvent("rocket-timer", 60));
    // Ticks count from the restart here. A delay of 40 gives tick 41, and twenty checks carried
    // over from the old level would bring the timer twenty ticks early.
    EXPECT_EQ(stage.first("rocket-timer")->tick, 1 + levelState().rocketDelay[0]);
    EXPECT_EQ(stage.named("rocket-timer").size(), 1u);
}

} // namespace
