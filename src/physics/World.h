#pragma once

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

/// The physics world of one screen (a level, or the title scene): the engine's world with
/// the game's settings and a fixture-less ground body, the removal of single elements with
/// their views, and the teardown of everything. The screens step the world themselves.
///
/// Joints that go with a destroyed body never leave a handle behind: the world clears the
/// glue welds of the level state, stops the visual rope of a rope joint, and tells every
/// registered `onJointGone` callback (the screens' touch records).
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Makes the engine's world (gravity (0, −10), sleeping allowed, continuous collision
    /// on) and the ground body at the origin. Once per `World`.
    b2World* createWorld();
    b2World* world() const { return engineWorld.get(); }
    /// The fixed end of every touch joint.
    b2Body* getGroundBody() const { return groundBody; }

    /// Removes one element: its view leaves its superview (a blast particle also loses its
    /// animations), its fixtures go one by one (each ending its contacts through the contact
    /// listener), then the body; just before the body goes, every handle of the shared
    /// records to it is cleared (the level's groups, the jar, the parachute, a pending bullet
    /// hit). A body without a view stays in the world.
    void destroyBody(b2Body* body);
    /// Removes one element as `destroyBody` does, but its view stays in its superview, with
    /// its animations and sublayers: a look that fades out once its body has gone.
    void destroyBodyLeavingView(b2Body* body);
    /// Destroys every joint, then every element body in the world's order, then the world.
    /// Shared handles of the level records that point into this world are cleared.
    void destroyWorld();

    /// Called for every joint that goes (explicitly in the teardown, or with its body).
    std::vector<std::function<void(b2Joint*)>> onJointGone;
    /// Called for every element body just before `destroyBody` destroys it.
    std::vector<std::function<void(b2Body*)>> onBodyGone;

private:
    class JointWatcher : public b2DestructionListener {
    public:
        explicit JointWatcher(World& owner) : owner(owner) {}
        void SayGoodbye(b2Joint* joint) override { owner.jointGone(joint); }
        void SayGoodbye(b2Fixture*) override {}

    private:
        World& owner;
    };

    void removeBody(b2Body* body, bool viewLeaves);
    void jointGone(b2Joint* joint);
    static void forgetHandles(const b2Body* body);
    void clearRecordHandles();

    std::unique_ptr<b2World> engineWorld;
    b2Body* groundBody = nullptr;
    JointWatcher watcher{*this};
};
