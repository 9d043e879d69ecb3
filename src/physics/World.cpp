#include "physics/World.h"

#include "physics/Box2DAdapter.h"
#include "physics/VRope.h"
#include "platform/ui/View.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/PowerUpFlags.h"

World::World() = default;

World::~World() {
    if (engineWorld)
        destroyWorld();
}

b2World* World::createWorld() {
    engineWorld = Box2DAdapter::makeWorld(b2Vec2(0.0f, -10.0f));
    engineWorld->SetDestructionListener(&watcher);
    b2BodyDef ground;
    groundBody = engineWorld->CreateBody(&ground);
    return engineWorld.get();
}

void World::destroyBody(b2Body* body) {
    removeBody(body, true);
}

void World::destroyBodyLeavingView(b2Body* body) {
    removeBody(body, false);
}

void World::removeBody(b2Body* body, bool viewLeaves) {
    platform::View* view = Box2DAdapter::viewOf(body);
    if (!body || !view)
        return;
    // The parent view owned the element's view; keep it alive until the body is gone, so the
    // contact rules can still read its kind while the fixtures end their contacts.
    std::shared_ptr<platform::View> keepAlive = view->shared_from_this();
    for (auto& callback : onBodyGone)
        if (callback)
            callback(body);
    // A view taken out of the scene loses every animation of its layers: a clamp's sprite
    // would go with it.
    if (viewLeaves)
        Box2DAdapter::detachView(body);
    for (b2Fixture* fixture = body->GetFixtureList(); fixture;) {
        b2Fixture* next = fixture->GetNext();
        body->DestroyFixture(fixture);
        fixture = next;
    }
    Box2DAdapter::clearView(body);
    forgetHandles(body);
    body->GetWorld()->DestroyBody(body);
}

void World::destroyWorld() {
    if (!engineWorld)
        return;
    clearRecordHandles();
    for (b2Joint* joint = engineWorld->GetJointList(); joint;) {
        b2Joint* next = joint->GetNext();
        jointGone(joint);
        engineWorld->DestroyJoint(joint);
        joint = next;
    }
    for (b2Body* body = engineWorld->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        destroyBody(body);
        body = next;
    }
    engineWorld.reset();
    groundBody = nullptr;
}

// The shared records never keep a handle to a body that is gone: the machines' groups, the
// jar scene, the parachute and the bullet hits waiting for the next gun check.
void World::forgetHandles(const b2Body* body) {
    if (jarScene().jarBody == body)
        jarScene().jarBody = nullptr;
    if (jarScene().groundBoxBody == body)
        jarScene().groundBoxBody = nullptr;
    if (powerUpFlags().parachuteBody == body)
        powerUpFlags().parachuteBody = nullptr;
    auto& signals = contactSignals();
    if (signals.bulletHitBody == body) {
        signals.bulletHitBody = nullptr;
        signals.bulletHitFlag = 0;
    }
    if (signals.bulletHitIceBody == body) {
        signals.bulletHitIceBody = nullptr;
        signals.bulletHitIceFlag = 0;
    }
    levelState().forgetBody(body);
}

void World::jointGone(b2Joint* joint) {
    auto& state = levelState();
    for (auto& weld : state.glueJoint)
        if (weld == joint)
            weld = nullptr;
    for (auto& rope : state.ropes)
        if (rope && rope->joint() == joint)
            rope->jointGone();
    for (auto& callback : onJointGone)
        if (callback)
            callback(joint);
}

// Whatever the records still hold of this world is about to dangle; readers check for null.
void World::clearRecordHandles() {
    auto belongs = [this](b2Body* body) { return body && body->GetWorld() == engineWorld.get(); };
    auto& jar = jarScene();
    if (belongs(jar.jarBody))
        jar.jarBody = nullptr;
    if (belongs(jar.groundBoxBody))
        jar.groundBoxBody = nullptr;
    if (belongs(powerUpFlags().parachuteBody))
        powerUpFlags().parachuteBody = nullptr;
    auto& signals = contactSignals();
    if (belongs(signals.bulletHitBody)) {
        signals.bulletHitBody = nullptr;
        signals.bulletHitFlag = 0;
    }
    if (belongs(signals.bulletHitIceBody)) {
        signals.bulletHitIceBody = nullptr;
        signals.bulletHitIceFlag = 0;
    }
}
