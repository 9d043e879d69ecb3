/*
 * Turns Box2D's contact callbacks into shared records and impact sounds. The callbacks run inside
 * the world step, where bodies cannot be created or destroyed, so hits, collected shells and a
 * broken jar are only noted. BeginContact and EndContact maintain the list of touching pairs,
 * PreSolve handles sounds and the stuck count, and PostSolve judges whether a blow breaks the jar.
 * A full stuck count sets the fish mood that JarAnimations::step turns into crying.
 */
#include "physics/MyContactListener.h"

#include "app/AudioPlayerController.h"
#include "physics/Box2DAdapter.h"
#include "platform/ui/View.h"
#include "shared/AppStatus.h"
#include "shared/CollectedShells.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/PowerUpFlags.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kImpactSoundSpeed = 2.5f;
// In metres per second, so near zero that only a jar at rest stays below it.
constexpr float kStuckSpeed = 0.0002f;

// Off once the fish is Stuck or Crying, so a completed count neither runs on nor is reset.
bool stuckRulesRun() {
    auto mood = jarScene().fishMood;
    return mood != phaseValue(FishMood::Stuck) && mood != phaseValue(FishMood::Crying);
}

// Members are initialised in declaration order: bodies come from the fixtures and kinds from the
// bodies, so reordering the fields would read unset values.
struct Sides {
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Body* bodyA;
    b2Body* bodyB;
    ElementKind kindA;
    ElementKind kindB;

    explicit Sides(b2Contact* contact)
        : fixtureA(contact->GetFixtureA()), fixtureB(contact->GetFixtureB()),
          bodyA(fixtureA->GetBody()), bodyB(fixtureB->GetBody()),
          kindA(Box2DAdapter::kindOf(bodyA)), kindB(Box2DAdapter::kindOf(bodyB)) {}

    bool either(ElementKind kind) const { return kindA == kind || kindB == kind; }

    /// The jar and fixed block of a jar–fixed-block contact, with their fixtures.
    bool jarOnFixedBlock(b2Fixture*& jarFixture, b2Fixture*& blockFixture) const {
        // The engine decides which side is A, so both orders are tested.
        if (kindA == ElementKind::Jar && kindB == ElementKind::FixedBlock) {
            jarFixture = fixtureA;
            blockFixture = fixtureB;
            return true;
        }
        if (kindB == ElementKind::Jar && kindA == ElementKind::FixedBlock) {
            jarFixture = fixtureB;
            blockFixture = fixtureA;
            return true;
        }
        return false;
    }
};

// The engine lists a body's fixtures newest first: the jar's bottom and a fixed block's top
// strip are each made last, so each is its body's first-listed fixture.
bool isFirstListed(const b2Fixture* fixture) {
    return fixture && fixture->GetBody()->GetFixtureList() == fixture;
}

void playSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

// A hidden view marks a shell already taken, so touching it again does not count it twice. The
// arrays share one slot index, and the count goes up after the slot is filled.
void collectShell(b2Body* shell, ElementKind hitter) {
    platform::View* view = Box2DAdapter::viewOf(shell);
    if (!view || view->isHidden())
        return;
    view->setHidden(true);
    auto& shells = collectedShells();
    int n = shells.collectedShellCount;
    if (!groupIndexInRange(n, kShellCapacity, "collected shell"))
        return;
    auto slot = static_cast<std::size_t>(n);
    shells.collectedShellNew[slot] = 1;
    shells.collectedShellBody[slot] = shell;
    shells.collectedShellHitterKind[slot] = tagOf(hitter);
    shells.collectedShellCount = n + 1;
}

bool canCollect(ElementKind kind) {
    return kind == ElementKind::Block || kind == ElementKind::Teeth;
}

} // namespace

void MyContactListener::BeginContact(b2Contact* contact) {
    Sides s(contact);
    auto& signals = contactSignals();

    // Only the bullet signals depend on a level being in play; shells, the stuck counter and the
    // pair list are handled regardless.
    if (jarScene().levelInPlay == 1) {
        if (s.kindA == ElementKind::Bullet) {
            // The body noted is the bullet itself, while the kind is that of whatever it hit.
            signals.bulletHitBody = s.bodyA;
            signals.bulletHitFlag = 1;
            signals.bulletHitKind = tagOf(s.kindB);
        } else if (s.kindB == ElementKind::Bullet) {
            signals.bulletHitBody = s.bodyB;
            signals.bulletHitFlag = 1;
            signals.bulletHitKind = tagOf(s.kindA);
        }
        if (s.either(ElementKind::Bullet) && s.either(ElementKind::Jar) &&
            powerUpFlags().shieldActive == 0)
            signals.jarBroken = 1;
        if (s.kindA == ElementKind::Bullet && s.kindB == ElementKind::Ice) {
            signals.bulletHitIceBody = s.bodyB;
            signals.bulletHitIceFlag = 1;
        } else if (s.kindB == ElementKind::Bullet && s.kindA == ElementKind::Ice) {
            signals.bulletHitIceBody = s.bodyA;
            signals.bulletHitIceFlag = 1;
        }
    }

    if (canCollect(s.kindA) && s.kindB == ElementKind::RewardShell)
        collectShell(s.bodyB, s.kindA);
    else if (canCollect(s.kindB) && s.kindA == ElementKind::RewardShell)
        collectShell(s.bodyA, s.kindB);

    resetStuckCounterIfJarOnFixedBlock(contact);
    // A contact keeps its A and B order for life, so EndContact can find this entry by comparing
    // both pointers.
    pairs.push_back(MyContact{s.fixtureA, s.fixtureB});
}

void MyContactListener::EndContact(b2Contact* contact) {
    MyContact ended{contact->GetFixtureA(), contact->GetFixtureB()};
    auto it = std::find(pairs.begin(), pairs.end(), ended);
    if (it != pairs.end())
        pairs.erase(it);
    resetStuckCounterIfJarOnFixedBlock(contact);
}

// Runs when a touch begins and when it ends, so a jar that lands or lifts off starts counting
// afresh. Unlike countStuckPass it accepts any fixture of the block.
void MyContactListener::resetStuckCounterIfJarOnFixedBlock(b2Contact* contact) {
    Sides s(contact);
    b2Fixture* jarFixture = nullptr;
    b2Fixture* blockFixture = nullptr;
    if (s.jarOnFixedBlock(jarFixture, blockFixture) && isFirstListed(jarFixture) && stuckRulesRun())
        contactSignals().stuckCounter = 0;
}

void MyContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    playImpactSound(contact, oldManifold);
    countStuckPass(contact);
}

void MyContactListener::playImpactSound(b2Contact* contact, const b2Manifold* oldManifold) {
    const b2Manifold* manifold = contact->GetManifold();
    // With no points the world manifold read below would not be filled in.
    if (manifold->pointCount == 0)
        return;
    b2PointState oldStates[b2_maxManifoldPoints];
    b2PointState newStates[b2_maxManifoldPoints];
    b2GetPointStates(oldStates, newStates, oldManifold, manifold);
    // Only a point that is new in this pass can sound; a resting jar keeps its point and stays
    // silent.
    if (newStates[0] != b2_addState)
        return;

    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    Sides s(contact);
    b2Vec2 point = world.points[0];
    b2Vec2 vA = s.bodyA->GetLinearVelocityFromWorldPoint(point);
    b2Vec2 vB = s.bodyB->GetLinearVelocityFromWorldPoint(point);
    // Only the speed along the normal counts, so sliding past makes no sound.
    if (!impactIsAudible(b2Dot(vB - vA, world.normal)))
        return;
    if (s.either(ElementKind::Ice))
        playSound(SoundId::IceCollide);
    else if (s.either(ElementKind::WineBottle))
        playSound(SoundId::GlassRollerImpact);
    else
        playSound(SoundId::JarDropWood);
}

void MyContactListener::countStuckPass(b2Contact* contact) {
    Sides s(contact);
    b2Fixture* jarFixture = nullptr;
    b2Fixture* blockFixture = nullptr;
    if (!s.jarOnFixedBlock(jarFixture, blockFixture) || !isFirstListed(jarFixture) ||
        !isFirstListed(blockFixture) || !stuckRulesRun())
        return;
    b2Body* jar = jarFixture->GetBody();
    b2Body* block = blockFixture->GetBody();
    platform::View* blockView = Box2DAdapter::viewOf(block);
    if (!blockView)
        return;
    float width = static_cast<float>(blockView->bounds().size.width);
    // The jar's centre must lie over the block, at least one point inside its edge. For a view 96
    // points wide the limit is 47, or about 1.47 metres between the centres. Outside it the
    // counter is left as it is.
    if (std::fabs(block->GetPosition().x - jar->GetPosition().x) * 32.0f >= width / 2.0f - 1.0f)
        return;
    auto& signals = contactSignals();
    if (jar->GetLinearVelocity().Length() < kStuckSpeed) {
        signals.stuckCounter += 1;
        // Reached once per count, because the new mood switches off the stuck rules.
        if (signals.stuckCounter == kStuckPasses)
            jarScene().fishMood = phaseValue(FishMood::Stuck);
    } else {
        signals.stuckCounter = 0;
    }
}

void MyContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    Sides s(contact);
    b2Body* jar = s.kindA == ElementKind::Jar   ? s.bodyA
                  : s.kindB == ElementKind::Jar ? s.bodyB
                                                : nullptr;
    if (!jar)
        return;
    // A contact can have two points; the harder one decides.
    float largest = 0.0f;
    for (int i = 0; i < impulse->count; ++i)
        largest = std::max(largest, impulse->normalImpulses[i]);
    float speedSquared = jar->GetLinearVelocity().LengthSquared();
    if (impactBreaksJar(appStatus().deviceIsPad, largest, speedSquared))
        contactSignals().jarBroken = 1;
}

// The sign depends on which body is A, so both directions pass: -3 is audible, -2 is not.
bool MyContactListener::impactIsAudible(float approachSpeed) {
    return approachSpeed >= kImpactSoundSpeed || approachSpeed <= -kImpactSoundSpeed;
}

// Both limits must be exceeded. An impulse of 6 at a squared speed of 4.5, about 2.1 metres per
// second, breaks the jar on a phone but not on a tablet.
bool MyContactListener::impactBreaksJar(bool pad, float impulse, float speedSquared) {
    return pad ? (impulse > 30.0f && speedSquared > 13.0f)
               : (impulse > 5.0f && speedSquared > 4.0f);
}
