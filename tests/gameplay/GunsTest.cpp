/*
 * Runs level 55 on a simulated stage and follows the bullets of its single gun from the shot to
 * the way each one ends: against a block, against ice, past the screen edge or on the jar. A test
 * builds a MachineStage, lets the zoom pass, ticks until a named event is recorded, then compares
 * the event log with the shared level state, the Box2D world and the sound requests. Conditions
 * such as the shield, the bullet count or the position of a body are set after the zoom, directly
 * in the shared state or on the body, so each stage has to exist before them.
 */
#include "MachineStage.h"

#include "shared/ContactSignals.h"
#include "shared/MachinePhases.h"
#include "shared/PowerUpFlags.h"

#include <cmath>

namespace {

// The speed is compared with Box2D's linear velocity, in metres per second, while dx and dy are
// compared only after scaling by kPointsPerMetre.
struct GunCase {
    const char* name;
    platform::Screen screen;
    float bulletSpeed;
    /// Where a bullet starts, from the gun's centre, in points (y down).
    double dx, dy;
};

// On the phone a bullet has half the speed and starts 1.625 points left of the gun's centre and 2
// points above it. Box2D's y grows upwards, so the test negates the measured y offset before
// comparing it with -2.
const GunCase kGunCases[] = {
    {"tablet", platform::Screen::tablet(), 1.0f, 0, 0},
    {"phone", platform::Screen::phone(), 0.5f, -1.625, -2},
};

class Level55Gun : public ::testing::TestWithParam<GunCase> {};

// A bullet in flight of gun 0, the first one found.
b2Body* bulletInFlight() {
    const auto& s = levelState();
    // The count covers bullets fired, not bullets alive: a spent bullet leaves a null slot behind,
    // so nulls are skipped instead of ending the search. The second bound keeps the index inside
    // the slot array.
    for (int b = 0; b < s.gunBulletCount[0] && b < kBulletsPerGun; ++b)
        if (b2Body* bullet = s.gunBullets[0][static_cast<std::size_t>(b)])
            return bullet;
    return nullptr;
}

TEST_P(Level55Gun, FiresOnItsCadenceAndItsBulletLeavesTheGunAlongItsAngle) {
    const GunCase& c = GetParam();
    MachineStage stage(55, c.screen);
    int zoomEnd = stage.pastTheZoom();
    const auto& s = levelState();
    ASSERT_EQ(s.gunCount, 1);
    b2Body* gun = s.gunBody[0];
    b2Vec2 velocity{0, 0}, start{0, 0};
    // The limit of 500 ticks leaves room for both shots, which are due 51 and 251 ticks after the
    // zoom.
    ASSERT_TRUE(stage.tickUntil([&] { return stage.named("gun-fire").size() == 2; }, 500,
                                [&] {
                                    auto fired = stage.first("bullet-fired");
                                    // Velocity and position are copied in the very tick the bullet
                                    // appears. By the second shot, some 200 ticks later, it would
                                    // have moved away from its starting point.
                                    if (fired && fired->tick == stage.tick()) {
                                        b2Body* bullet = s.gunBullets[0][0];
                                        velocity = bullet->GetLinearVelocity();
                                        start = bullet->GetPosition();
                                    }
                                }));
    auto shots = stage.named("gun-fire");
    auto fired = stage.first("bullet-fired");
    ASSERT_TRUE(fired);
    // From its tick count of 150 the gun fires on its 51st check, then every 200.
    EXPECT_EQ(shots[0].tick, zoomEnd + 51);
    EXPECT_EQ(shots[1].tick, shots[0].tick + 200);
    EXPECT_EQ(shots[0].element, stage.numberOf(gun));
    // A shot is two events: the gun fires first, and the bullet appears only after a 0.1 s
    // animation, converted here to ticks.
    EXPECT_EQ(fired->tick, shots[0].tick + ticksAfterAnimation(0.1));
    float a = gun->GetAngle();
    EXPECT_NEAR(velocity.x, c.bulletSpeed * std::cos(a), 1e-5);
    EXPECT_NEAR(velocity.y, c.bulletSpeed * std::sin(a), 1e-5);
    b2Vec2 offset = start - gun->GetPosition();
    EXPECT_NEAR(offset.x * kPointsPerMetre, c.dx, 1e-3);
    EXPECT_NEAR(-offset.y * kPointsPerMetre, c.dy, 1e-3);
    EXPECT_GE(MachineStage::soundRequests(SoundId::GunFire, platform::SoundAction::PlayEffect), 2);
}

TEST_P(Level55Gun, ABulletThatHitsABlockBurstsWhileTheNextOneFliesOnWithItsSound) {
    const GunCase& c = GetParam();
    MachineStage stage(55, c.screen);
    stage.pastTheZoom();
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    // After the hit this body is out of the world, so the pointer may only be handed to inWorld()
    // and not dereferenced.
    b2Body* bullet = bulletInFlight();
    ASSERT_TRUE(bullet);
    EXPECT_EQ(MachineStage::lastSoundRequest(SoundId::BulletMove),
              platform::SoundAction::PlayEffect);
    // The stack stands in the bullet's way.
    ASSERT_TRUE(stage.tickUntilEvent("bullet-hit", 900));
    auto hit = stage.first("bullet-hit");
    EXPECT_EQ(hit->value("hit"), "block") << c.name;
    EXPECT_GT(hit->element, 0);
    EXPECT_FALSE(stage.inWorld(bullet));
    EXPECT_EQ(levelState().gunBullets[0][0], nullptr);
    // No hit signal may stay pending after it was handled, in keeping with the single blast sound
    // expected next.
    EXPECT_EQ(contactSignals().bulletHitFlag, 0);
    EXPECT_EQ(MachineStage::soundRequests(SoundId::BulletBlast, platform::SoundAction::PlayEffect),
              1);
    // The gun's next bullet left before the first one struck: the bullet sound goes on.
    ASSERT_TRUE(bulletInFlight());
    EXPECT_EQ(MachineStage::lastSoundRequest(SoundId::BulletMove),
              platform::SoundAction::PlayEffect);
}

TEST_P(Level55Gun, ABulletThatHitsIceBreaksItWithoutAScoreAndBurstsToo) {
    const GunCase& c = GetParam();
    MachineStage stage(55, c.screen);
    stage.pastTheZoom();
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    b2Body* bullet = bulletInFlight();
    b2Body* ice = nullptr;
    for (b2Body* body : stage.screen->elementBodies())
        if (Box2DAdapter::kindOf(body) == ElementKind::Ice)
            ice = body;
    ASSERT_TRUE(ice);
    // The number is taken while the ice still exists, because the later checks look it up after
    // the body is gone.
    int iceNumber = stage.numberOf(ice);
    // The ice hangs two metres ahead of the bullet, in its path.
    b2Vec2 ahead = bullet->GetPosition() + 2.0f * levelState().gunBody[0]->GetWorldVector({1, 0});
    int bonus = stage.screen->progress().bonusPoints;
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("bullet-ice").has_value(); }, 400,
                                [&] {
                                    // The ice is put back in place without speed before the hit,
                                    // so that neither gravity nor a push can move it out of the
                                    // path. Once the event is recorded the body is gone and must
                                    // not be touched again.
                                    if (!stage.first("bullet-ice")) {
                                        ice->SetTransform(ahead, 0);
                                        ice->SetLinearVelocity({0, 0});
                                        ice->SetAwake(true);
                                    }
                                }));
    auto broken = stage.first("bullet-ice");
    EXPECT_EQ(broken->element, iceNumber);
    EXPECT_EQ(stage.element(iceNumber), nullptr) << c.name;
    EXPECT_EQ(stage.screen->progress().bonusPoints, bonus);
    auto hit = stage.first("bullet-hit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->tick, broken->tick);
    EXPECT_FALSE(stage.inWorld(bullet));
    EXPECT_EQ(
        MachineStage::soundRequests(SoundId::IceBlockBreak, platform::SoundAction::PlayEffect), 1);
}

TEST_P(Level55Gun, ABulletThatLeavesTheScreenGivesUpItsSlotAndItsSound) {
    const GunCase& c = GetParam();
    MachineStage stage(55, c.screen);
    stage.pastTheZoom();
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    b2Body* bullet = bulletInFlight();
    // Sent past the top edge, clear of everything.
    bullet->SetTransform(b2Vec2(bullet->GetPosition().x, 40), bullet->GetAngle());
    // One tick is enough: the level notices the bullet outside the screen in the same tick and
    // frees slot 0.
    stage.ticks(1);
    auto gone = stage.first("bullet-gone");
    ASSERT_TRUE(gone) << c.name;
    EXPECT_EQ(gone->tick, stage.tick());
    EXPECT_FALSE(stage.inWorld(bullet));
    EXPECT_EQ(levelState().gunBullets[0][0], nullptr);
    // No other bullet is in flight here, so the moving sound stops. In the block test above a
    // second bullet keeps it going.
    EXPECT_EQ(MachineStage::lastSoundRequest(SoundId::BulletMove),
              platform::SoundAction::StopEffect);
    EXPECT_FALSE(stage.first("bullet-hit"));
}

TEST_P(Level55Gun, StopsFiringAfterItsHundredthBullet) {
    const GunCase& c = GetParam();
    MachineStage stage(55, c.screen);
    stage.pastTheZoom();
    // Ninety-nine bullets were fired and are gone.
    levelState().gunBulletCount[0] = 99;
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    // The count doubles as the index of the next slot: with 99 counted, the bullet goes into slot
    // 99, the last one, and the count reaches its limit.
    EXPECT_EQ(stage.first("bullet-fired")->number("slot"), 99);
    EXPECT_EQ(levelState().gunBulletCount[0], kBulletsPerGun);
    int shots = static_cast<int>(stage.named("gun-fire").size());
    // 220 ticks is longer than the 200 between two shots, so a gun that was still firing would add
    // a shot in this time.
    stage.ticks(220);
    EXPECT_EQ(static_cast<int>(stage.named("gun-fire").size()), shots) << c.name;
    EXPECT_EQ(levelState().gunBulletCount[0], kBulletsPerGun);
}

// A null loss means that the jar has to survive the hit; otherwise it is the reason the loss event
// must carry.
struct ShieldCase {
    const char* name;
    bool shield;
    const char* loss;
};

class Level55BulletOnTheJar : public ::testing::TestWithParam<ShieldCase> {};

TEST_P(Level55BulletOnTheJar, BreaksItUnlessTheShieldIsOn) {
    const ShieldCase& c = GetParam();
    MachineStage stage(55);
    stage.pastTheZoom();
    powerUpFlags().shieldActive = c.shield ? 1 : 0;
    ASSERT_TRUE(stage.tickUntilEvent("bullet-fired", 300));
    b2Body* bullet = bulletInFlight();
    b2Vec2 ahead = bullet->GetPosition() + 3.0f * levelState().gunBody[0]->GetWorldVector({1, 0});
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("bullet-hit").has_value(); }, 400,
                                [&] {
                                    // The jar is held in the bullet's path until the hit. Its body
                                    // is checked first because an unshielded jar is lost when it
                                    // is struck.
                                    if (jarScene().jarBody && !stage.first("bullet-hit"))
                                        MachineStage::placeJar(ahead);
                                }));
    EXPECT_EQ(stage.first("bullet-hit")->value("hit"), "jar");
    auto loss = stage.first("loss");
    if (c.loss) {
        ASSERT_TRUE(loss);
        EXPECT_EQ(loss->value("reason"), c.loss);
        EXPECT_EQ(loss->tick, stage.first("bullet-hit")->tick);
    } else {
        EXPECT_FALSE(loss);
        EXPECT_TRUE(jarScene().jarBody);
    }
    // The bullet is spent in both cases, whether or not the shield saved the jar.
    EXPECT_FALSE(stage.inWorld(bullet));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level55Gun, ::testing::ValuesIn(kGunCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Shield, Level55BulletOnTheJar,
                         ::testing::Values(ShieldCase{"unshielded", false, "shot"},
                                           ShieldCase{"shielded", true, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
