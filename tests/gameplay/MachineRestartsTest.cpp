// Restarts and taps that meet a machine halfway: nothing of the old level may be read once
// it is gone (run under AddressSanitizer by the test script).
#include "MachineStage.h"

#include "physics/Box2DAdapter.h"

#include "shared/ContactSignals.h"
#include "shared/MachinePhases.h"

namespace {

std::filesystem::path machineLevels() {
    return testsupport::TestHost::fixture("levels/machines");
}

// One blast, then the level restarted fifty times in a row as the game restarts it after a
// lost jar's blast; each restart takes the animations off the level's bombs first.
TEST(BombRestarts, FiftyRestartsAfterABlastFindEachTimeTheNewBombAndNoneOfTheOld) {
    MachineStage stage(39, platform::Screen::tablet(), machineLevels());
    b2Body* blown = levelState().bombBody[0];
    // A new world may well place a new body where an old one was; the old bomb is told
    // apart by its view, which goes with it.
    std::weak_ptr<platform::View> blownView = Box2DAdapter::viewOf(blown)->weak_from_this();
    // With nothing on it the bomb goes off on the second check, whatever the zoom does.
    ASSERT_TRUE(stage.tickUntilEvent("bomb-blast", 200));
    EXPECT_EQ(stage.first("bomb-triggered")->tick, 2);
    EXPECT_EQ(levelState().bombBody[0], nullptr);
    for (int i = 0; i < 50; ++i) {
        stage.screen->reset();
        b2Body* bomb = levelState().bombBody[0];
        ASSERT_TRUE(bomb) << "restart " << i;
        ASSERT_TRUE(stage.inWorld(bomb));
        EXPECT_NE(Box2DAdapter::viewOf(bomb), blownView.lock().get());
        EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Armed));
    }
    EXPECT_EQ(stage.screen->progress().levelStarts, 51);
    // The last start plays on: its bomb goes off on its own second check.
    ASSERT_TRUE(stage.tickUntilEvent("bomb-triggered", 5));
    EXPECT_EQ(stage.named("bomb-triggered").back().tick, 2);
}

// Level 55 past its first shot, the bullet set down inside `body` and the world stepped once
// by hand: the contact rules have recorded a hit that no gun check has seen yet.
struct PendingHit : MachineStage {
    explicit PendingHit(ElementKind target) : MachineStage(55) {
        pastTheZoom();
        EXPECT_TRUE(tickUntilEvent("bullet-fired", 300));
        bullet = levelState().gunBullets[0][0];
        // The one of its kind farthest from the jar, so the bullet strikes it alone.
        b2Vec2 jar = jarScene().jarBody->GetPosition();
        for (b2Body* body : screen->elementBodies())
            if (Box2DAdapter::kindOf(body) == target &&
                (!struck ||
                 (body->GetPosition() - jar).Length() > (struck->GetPosition() - jar).Length()))
                struck = body;
        EXPECT_TRUE(bullet && struck);
        bullet->SetTransform(struck->GetPosition(), bullet->GetAngle());
        screen->physicsWorld()->Step(1.0f / 180, 8, 100);
        EXPECT_EQ(contactSignals().bulletHitFlag, 1);
        EXPECT_EQ(contactSignals().bulletHitBody, bullet);
    }
    b2Body* bullet = nullptr;
    b2Body* struck = nullptr;
};

TEST(BulletHitsAndRestarts, ARetryBetweenAHitAndTheNextGunCheckLeavesNoHitWaiting) {
    PendingHit stage(ElementKind::Block);
    stage.screen->resetBtnTapped();
    const auto& signals = contactSignals();
    EXPECT_EQ(signals.bulletHitFlag, 0);
    EXPECT_EQ(signals.bulletHitBody, nullptr);
    EXPECT_EQ(signals.bulletHitIceFlag, 0);
    EXPECT_EQ(signals.bulletHitIceBody, nullptr);
    // The new level's gun goes on as on any start, and nothing bursts from the old one.
    stage.ticks(220);
    EXPECT_FALSE(stage.first("bullet-hit"));
    EXPECT_EQ(stage.named("bullet-fired").size(), 2u);
}

TEST(BulletHitsAndRestarts, ATapThatBreaksTheIceABulletJustHitLeavesItToTheTapAlone) {
    PendingHit stage(ElementKind::Ice);
    EXPECT_EQ(contactSignals().bulletHitIceBody, stage.struck);
    int number = stage.numberOf(stage.struck);
    platform::View* ice = Box2DAdapter::viewOf(stage.struck);
    int finger = stage.host.newFinger();
    platform::Point at = testsupport::TestHost::centerInWindow(*ice);
    stage.host.window().touchDown(finger, at);
    // The tap broke the ice: the hit the gun check would have acted on went with it.
    EXPECT_EQ(stage.element(number), nullptr);
    EXPECT_EQ(contactSignals().bulletHitIceFlag, 0);
    EXPECT_EQ(contactSignals().bulletHitIceBody, nullptr);
    stage.ticks(1);
    stage.host.window().touchUp(finger, at);
    EXPECT_FALSE(stage.first("bullet-ice"));
    // The bullet that struck it bursts as usual.
    EXPECT_TRUE(stage.first("bullet-hit"));
    EXPECT_FALSE(stage.inWorld(stage.bullet));
    EXPECT_EQ(
        MachineStage::soundRequests(SoundId::IceBlockBreak, platform::SoundAction::PlayEffect), 1);
}

TEST(BulletHitsAndRestarts, AWinInTheTickOfAHitBurstsTheBulletOnce) {
    PendingHit stage(ElementKind::Block);
    // The jar set down on the ground: the judgement wins before the gun check runs.
    b2Body* jar = jarScene().jarBody;
    platform::View* view = Box2DAdapter::viewOf(jar);
    float ground = jarScene().groundBoxBody->GetPosition().y;
    float lift = static_cast<float>((25 + view->bounds().size.height / 2) / kPointsPerMetre);
    MachineStage::placeJar(b2Vec2(jar->GetPosition().x + 8, ground + lift));
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("win").has_value(); }, 60));
    for (auto& e : stage.events)
        printf("%s\n", e.line().c_str());
    EXPECT_EQ(contactSignals().bulletHitFlag, 0);
    EXPECT_EQ(contactSignals().bulletHitBody, nullptr);
    EXPECT_FALSE(stage.inWorld(stage.bullet));
    // The win burst it; the gun check of the same tick found no hit left to act on.
    stage.ticks(5);
    EXPECT_FALSE(stage.first("bullet-hit"));
    EXPECT_EQ(MachineStage::soundRequests(SoundId::BulletBlast, platform::SoundAction::PlayEffect),
              0);
}

} // namespace
