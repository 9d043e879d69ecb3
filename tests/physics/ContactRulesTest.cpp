/*
 * Checks what happens when bodies meet in the physics world: which impacts sound, what breaks the
 * jar, how shells and bullets are recorded, and when a jar counts as landed or stranded. The two
 * threshold rules are called directly with numbers. The other tests build a small scene on an
 * ElementStage, run it frame by frame and read the sound requests, the listener's contact pairs or
 * the shared signal records that the contacts filled in. Positions are in screen coordinates,
 * where y grows downwards, while velocities are in world units, where a negative y falls.
 */
#include "ElementStage.h"

#include "shared/CollectedShells.h"
#include "shared/ContactSignals.h"
#include "shared/LevelState.h"
#include "shared/PowerUpFlags.h"

#include <gtest/gtest.h>

namespace {

struct Threshold {
    float value;
    bool expected;
};

// The limit itself counts: 2.5 is heard and 2.4999 is not. The sign does not matter, so the size
// of the approach speed decides.
TEST(ContactRules, AnImpactSoundsFromAnApproachOf25MetresPerSecondEitherWay) {
    for (auto t : {Threshold{2.5f, true}, Threshold{2.4999f, false}, Threshold{-2.5f, true},
                   Threshold{-2.4999f, false}, Threshold{0.0f, false}, Threshold{9.0f, true}})
        EXPECT_EQ(MyContactListener::impactIsAudible(t.value), t.expected) << t.value;
}

// pad selects the pair of limits: impulse 30 and squared speed 13 on the tablet, 5 and 4 on the
// phone.
struct BreakCase {
    bool pad;
    float impulse;
    float speedSquared;
    bool breaks;
};

// Both values must lie above their limits. An impulse of exactly 30 fails even with a squared
// speed of 20, and 30.01 fails with exactly 13. The last row, 29 and 12, would survive on a tablet
// but breaks on a phone.
TEST(ContactRules, TheJarBreaksOnlyAboveBothStrictThresholds) {
    for (auto c : {BreakCase{true, 30.0f, 20.0f, false}, BreakCase{true, 30.01f, 13.0f, false},
                   BreakCase{true, 30.01f, 13.01f, true}, BreakCase{false, 5.0f, 9.0f, false},
                   BreakCase{false, 5.01f, 4.0f, false}, BreakCase{false, 5.01f, 4.01f, true},
                   BreakCase{false, 29.0f, 12.0f, true}})
        EXPECT_EQ(MyContactListener::impactBreaksJar(c.pad, c.impulse, c.speedSquared), c.breaks)
            << (c.pad ? "tablet " : "phone ") << c.impulse << " " << c.speedSquared;
}

// Counts every request for this sound so far, so an unchanged count after more frames means that
// it was not played again.
std::size_t effectPlays(SoundId sound) {
    const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [&](const platform::SoundRequest& r) {
            return r.action == platform::SoundAction::PlayEffect &&
                   r.effect == static_cast<int>(sound);
        }));
}

TEST(ContactRules, ABlockDroppedHardSoundsOnceAndNotWhileItRests) {
    ElementStage stage;
    stage.groundBox();
    stage.factory.addBlockWithWorld(stage.at(400, 400, 80, 20, ElementKind::Block));
    // Enough frames for the block to fall and land. The 120 that follow show that resting contact
    // adds no further sound.
    for (int i = 0; i < 60; ++i)
        stage.frame();
    EXPECT_EQ(effectPlays(SoundId::JarDropWood), 1u);
    for (int i = 0; i < 120; ++i)
        stage.frame();
    EXPECT_EQ(effectPlays(SoundId::JarDropWood), 1u);
}

TEST(ContactRules, IceSoundsAsIce) {
    ElementStage stage;
    stage.groundBox();
    stage.factory.addIceWithWorld(stage.at(400, 400, 80, 20, ElementKind::Ice));
    for (int i = 0; i < 60; ++i)
        stage.frame();
    EXPECT_EQ(effectPlays(SoundId::IceCollide), 1u);
    // Ice must replace the wood sound, not add to it.
    EXPECT_EQ(effectPlays(SoundId::JarDropWood), 0u);
}

// The block that starts lower reaches the ground first, so its pair must come first in the list.
TEST(ContactRules, ThePairListHoldsTheTouchingPairsInTheOrderTheyBegan) {
    ElementStage stage;
    b2Body* ground = stage.groundBox();
    b2Body* low = stage.factory.addBlockWithWorld(stage.at(100, 600, 80, 20, ElementKind::Block));
    b2Body* high = stage.factory.addBlockWithWorld(stage.at(600, 300, 80, 20, ElementKind::Block));
    // Looks at both sides of the pair, so the test does not depend on which fixture Box2D puts
    // first.
    auto pairHas = [](const MyContact& c, b2Body* body) {
        return c.fixtureA->GetBody() == body || c.fixtureB->GetBody() == body;
    };
    for (int i = 0; i < 120; ++i)
        stage.frame();
    // A reference to the live list, so the checks after destroyBody see the change without
    // fetching it again.
    const auto& pairs = stage.listener->contacts();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_TRUE(pairHas(pairs[0], low) && pairHas(pairs[0], ground));
    EXPECT_TRUE(pairHas(pairs[1], high) && pairHas(pairs[1], ground));

    // Destroying a body ends its contacts, which takes its pair off the list and moves the other
    // to the front. The pointer low must not be used after this.
    stage.world.destroyBody(low);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(pairHas(pairs[0], high));
}

// Box2D makes no contact between two bodies when neither is dynamic, so moving the clamp must
// leave the list empty.
TEST(ContactRules, StaticAndKinematicBodiesNeverTouch) {
    ElementStage stage;
    stage.groundBox();
    auto clamp = stage.at(300, 680, 64, 20, ElementKind::Clamp, true);
    clamp.extra = 1;
    b2Body* c = stage.factory.addClampBoxWithWorld(clamp);
    c->SetLinearVelocity({3, 0});
    for (int i = 0; i < 60; ++i)
        stage.frame();
    EXPECT_TRUE(stage.listener->contacts().empty());
}

struct ShellStage : ElementStage {
    b2Body* shell(float x, float y) {
        // Width and height are zero because the shell's size is given by its radius.
        auto p = at(x, y, 0, 0, ElementKind::RewardShell, true);
        p.radius = 20;
        return factory.addRewardBody(p);
    }
};

// Both hitters start at the same height above shells at the same height, so they strike at about
// the same time. The expected order, block first, can therefore depend on the order in which the
// bodies are created.
TEST(ContactRules, ABlockOrTeethKnockAShellOnceAndRecordWhoHitIt) {
    ShellStage stage;
    stage.groundBox();
    b2Body* first = stage.shell(400, 500);
    b2Body* second = stage.shell(700, 500);
    stage.factory.addBlockWithWorld(stage.at(380, 420, 40, 20, ElementKind::Block));
    auto teeth = stage.at(680, 420, 40, 20, ElementKind::Teeth);
    stage.factory.addTeethWithWorld(teeth); // dynamic here, so it falls onto the shell
    for (int i = 0; i < 90; ++i)
        stage.frame();
    auto& shells = collectedShells();
    // Stops the test here if a hit is missing, because the checks below read both entries.
    ASSERT_EQ(shells.collectedShellCount, 2);
    EXPECT_EQ(shells.collectedShellBody[0], first);
    EXPECT_EQ(shells.collectedShellHitterKind[0], tagOf(ElementKind::Block));
    EXPECT_EQ(shells.collectedShellBody[1], second);
    EXPECT_EQ(shells.collectedShellHitterKind[1], tagOf(ElementKind::Teeth));
    EXPECT_EQ(shells.collectedShellNew[1], 1);
    // The knocked shell's view is hidden, but its body pointer can still be used here.
    EXPECT_TRUE(Box2DAdapter::viewOf(first)->isHidden());
    // Another block through the same shell collects nothing more.
    stage.factory.addBlockWithWorld(stage.at(380, 200, 40, 20, ElementKind::Block));
    for (int i = 0; i < 90; ++i)
        stage.frame();
    EXPECT_EQ(shells.collectedShellCount, 2);
}

TEST(ContactRules, AJarOrIceDoNotKnockShells) {
    ShellStage stage;
    stage.groundBox();
    stage.shell(400, 560);
    stage.shell(700, 560);
    stage.jar(370, 400);
    stage.factory.addIceWithWorld(stage.at(680, 450, 40, 20, ElementKind::Ice));
    for (int i = 0; i < 90; ++i)
        stage.frame();
    EXPECT_EQ(collectedShells().collectedShellCount, 0);
}

// A target, the state of play when the bullet arrives, and the three flags expected afterwards. A
// levelInPlay of 0 means that the level is over.
struct BulletCase {
    const char* what;
    ElementKind target;
    bool shield;
    std::uint8_t levelInPlay;
    bool jarBroken;
    bool bulletFlag;
    bool iceFlag;
};

class BulletRules : public ::testing::TestWithParam<BulletCase> {};

// Fires a bullet sideways at one target. A shield saves the jar, yet the bullet's hit is still
// recorded; ice sets both hit flags; once the level is over, no flag may be set.
TEST_P(BulletRules, RecordTheHitAndBreakWhatTheyMay) {
    const auto& c = GetParam();
    ElementStage stage;
    stage.groundBox();
    b2Body* target = c.target == ElementKind::Jar
                         ? stage.jar(460, 603)
                         : stage.factory.addIceWithWorld(stage.at(440, 663, 80, 20, c.target));
    // The shield and the level state have to be in place before the bullet flies, since the hit is
    // judged by them.
    powerUpFlags().shieldActive = c.shield;
    jarScene().levelInPlay = c.levelInPlay;
    b2Body* bullet =
        stage.factory.addBulletWithWorld(stage.at(200, 675, 10, 4, ElementKind::Bullet, true));
    bullet->SetLinearVelocity({10, 0});
    // Stops at the first recorded hit. The "level over" row never records one, so it runs all 60
    // frames.
    for (int i = 0; i < 60 && !contactSignals().bulletHitFlag; ++i)
        stage.frame();
    auto& s = contactSignals();
    EXPECT_EQ(s.jarBroken == 1, c.jarBroken) << c.what;
    EXPECT_EQ(s.bulletHitFlag == 1, c.bulletFlag) << c.what;
    EXPECT_EQ(s.bulletHitIceFlag == 1, c.iceFlag) << c.what;
    // The body pointers are checked only where a hit is expected; otherwise nothing is promised
    // about them.
    if (c.bulletFlag) {
        EXPECT_EQ(s.bulletHitBody, bullet) << c.what;
    }
    if (c.iceFlag) {
        EXPECT_EQ(s.bulletHitIceBody, target) << c.what;
    }
    // Whatever the rules did, the pair is listed.
    EXPECT_FALSE(stage.listener->contacts().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BulletRules,
    ::testing::Values(BulletCase{"jar", ElementKind::Jar, false, 1, true, true, false},
                      BulletCase{"shielded jar", ElementKind::Jar, true, 1, false, true, false},
                      BulletCase{"ice", ElementKind::Ice, false, 1, false, true, true},
                      BulletCase{"jar, level over", ElementKind::Jar, false, 0, false, false,
                                 false}));

// ---- The jar meets the ground box: landing, breaking, tipping, and being stranded.

class JarScenes : public ::testing::TestWithParam<LayoutCase> {};

// Drops the jar from just above the ground and asks for a safe landing after every frame, stopping
// at the first one.
TEST_P(JarScenes, ALowDropLandsSafely) {
    ElementStage stage(GetParam().screen);
    stage.groundBox();
    float groundTop = stage.pad() ? 703.0f : 290.0f;
    stage.jar(stage.pad() ? 460.0f : 215.0f, groundTop - 100 / stage.d() - 10 / stage.d());
    bool landed = false;
    for (int i = 0; i < 120 && !landed; ++i) {
        stage.frame();
        landed = stage.safeLanding();
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(contactSignals().jarBroken, 0);
}

// The rule weighs the jar's speed after the solver has met the impact: a jar that lands
// straight stops dead and survives, one that hits hard and keeps moving breaks.
TEST_P(JarScenes, AHighDropThatLandsMovingBreaksTheJar) {
    ElementStage stage(GetParam().screen);
    stage.groundBox();
    b2Body* jar = stage.jar(stage.pad() ? 300.0f : 100.0f, 0);
    // The ground stops the fall but not the sideways motion. 9 squared is 81 before friction, well
    // above the squared speed limits of 13 and 4, so the jar breaks.
    jar->SetLinearVelocity({9, -12});
    for (int i = 0; i < 120 && !contactSignals().jarBroken; ++i)
        stage.frame();
    EXPECT_EQ(contactSignals().jarBroken, 1);
}

TEST_P(JarScenes, ATiltedLandingTipsTheJarOver) {
    ElementStage stage(GetParam().screen);
    stage.groundBox();
    float groundTop = stage.pad() ? 703.0f : 290.0f;
    // The jar starts already tilted by 0.85 radians, just short of the 0.9 that it has to pass.
    b2Body* jar = stage.jar(stage.pad() ? 460.0f : 215.0f, groundTop - 140 / stage.d(), 0.85f);
    float tilt = 0;
    bool safe = false;
    for (int i = 0; i < 240; ++i) {
        stage.frame();
        // Keeps the largest tilt to either side, since the jar may swing back before the last
        // frame.
        tilt = std::max(tilt, std::fabs(jar->GetAngle()));
        // Once true it stays true, so even a single frame that counts as a safe landing fails the
        // test.
        safe = safe || stage.safeLanding();
    }
    EXPECT_GT(tilt, 0.9f); // past the angle at which the gameplay screen breaks the jar
    EXPECT_FALSE(safe);
}

// A jar standing on a fixed block can neither land nor fall, so the passes are counted until the
// fish's mood turns to Stuck.
TEST_P(JarScenes, AJarRestingOnAFixedBlocksTopIsStrandedAfter200Passes) {
    ElementStage stage(GetParam().screen);
    stage.groundBox();
    float d = stage.d();
    float blockTop = stage.pad() ? 500.0f : 200.0f;
    stage.factory.addFixBlockWithWorld(stage.at(stage.pad() ? 400.0f : 180.0f, blockTop, 100 / d,
                                                20 / d, ElementKind::FixedBlock, true));
    stage.jar(stage.pad() ? 450.0f : 205.0f, blockTop - 100 / d);
    // Stays at -1 if the mood never changes, which the assertion below catches. Otherwise it holds
    // the number of frames run, counted from one.
    int framesToStuck = -1;
    for (int i = 0; i < 200 && framesToStuck < 0; ++i) {
        stage.frame();
        if (jarScene().fishMood == phaseValue(FishMood::Stuck))
            framesToStuck = i + 1;
    }
    ASSERT_GT(framesToStuck, 0);
    EXPECT_EQ(contactSignals().stuckCounter, 200);
    // Four steps a frame: 200 passes take at least 50 frames (about 0.83 s).
    EXPECT_GE(framesToStuck, 50);
    // Thirty more frames are 120 more passes, yet the counter must stay at 200: it stops once the
    // jar is stranded.
    for (int i = 0; i < 30; ++i)
        stage.frame();
    EXPECT_EQ(contactSignals().stuckCounter, 200);
}

// Runs each of the JarScenes tests once for every screen layout, with layoutName supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Layouts, JarScenes, ::testing::ValuesIn(kLayouts), layoutName);

} // namespace

namespace {

// The counterpart of the diagonal drop: the same fall of 12 but no sideways speed. The solver
// takes away nearly all the motion, so the squared speed stays under its limit however hard the
// blow. All 120 frames are run, so a break after the landing would show too.
TEST(ContactRules, AStraightHighDropStopsTheJarAndLeavesItWhole) {
    ElementStage stage;
    stage.groundBox();
    b2Body* jar = stage.jar(460, 0);
    jar->SetLinearVelocity({0, -12});
    for (int i = 0; i < 120; ++i)
        stage.frame();
    EXPECT_EQ(contactSignals().jarBroken, 0);
    EXPECT_TRUE(stage.safeLanding());
}

} // namespace
