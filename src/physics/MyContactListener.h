#pragma once

#include "physics/MyContact.h"

#include <box2d/b2_world_callbacks.h>

#include <vector>

/// The game's contact rules. During a world step it only records: bullet hits, a jar hit
/// hard enough to break, reward shells knocked, the stuck counter of a jar resting on a
/// fixed block, impact sounds; and it keeps the list of touching pairs in the order they
/// began, which the screens scan after the step. It never changes the world.
///
/// The listener must outlive its world's teardown: destroying the bodies ends their contacts
/// through `EndContact`.
class MyContactListener : public b2ContactListener {
public:
    static constexpr int kStuckPasses = 200;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    /// Whether a new contact point meeting at `approachSpeed` (m/s, either sign) sounds.
    static bool impactIsAudible(float approachSpeed);
    /// Whether a contact of the jar with the largest normal impulse `impulse` breaks it while
    /// the jar moves at `speedSquared` (m²/s²). Tablets take more than phones.
    static bool impactBreaksJar(bool pad, float impulse, float speedSquared);

    /// The fixture pairs touching now, in the order their contacts began.
    const std::vector<MyContact>& contacts() const { return pairs; }

private:
    void resetStuckCounterIfJarOnFixedBlock(b2Contact* contact);
    void playImpactSound(b2Contact* contact, const b2Manifold* oldManifold);
    void countStuckPass(b2Contact* contact);

    std::vector<MyContact> pairs;
};
