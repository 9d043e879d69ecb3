#pragma once

#include "physics/Wrapper.h"

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

class World;

/// A screen's list of touch records ("mouseJointArr"): each finger drives its own mouse
/// joint from the world's ground body to the element it holds. A grab pulls for four moves
/// at the finger's height of the moment of the grab, lets go at the fifth, and grabs again at
/// the next move; lifting or cancelling the finger drops its joint and its record. One grab
/// per touch: a finger over two draggable elements holds one of them. The screen keeps the
/// world alive while it uses the list.
class TouchJoints {
public:
    /// The screen's rule for what a finger may drag.
    using CanDrag = std::function<bool(b2Fixture*)>;

    static constexpr float kFrequencyHz = 5.0f;
    static constexpr float kDampingRatio = 0.7f;
    static constexpr float kForcePerMass = 400.0f;
    static constexpr std::int32_t kMovesPerGrab = 4;

    /// `forcePerMass`: the joint's maximum force is this times the grabbed body's mass.
    TouchJoints(World& world, CanDrag canDrag, float forcePerMass = kForcePerMass);
    ~TouchJoints();
    TouchJoints(const TouchJoints&) = delete;
    TouchJoints& operator=(const TouchJoints&) = delete;

    /// The record of `touch`, or −1.
    int getIndexTouch(const platform::Touch* touch) const;
    /// A new record for the touch, which grabs what lies under `point` (world metres).
    void touchBegan(const platform::Touch* touch, const b2Vec2& point);
    /// Pulls, lets go or grabs again. A touch without a record gets one when
    /// `recordIfMissing` (the gameplay screen), else the move is ignored.
    void touchMoved(const platform::Touch* touch, const b2Vec2& point, bool recordIfMissing);
    /// Drops the finger's joint and its record (lifted or cancelled).
    void touchEnded(const platform::Touch* touch);
    /// Drops every joint and every record (before flip teeth turn over, at a restart).
    void dropAll();

    /// The fixtures whose shapes contain `point`: every body in the world's order (the newest
    /// first), each body's fixtures in their order.
    std::vector<b2Fixture*> fixturesAt(const b2Vec2& point) const;
    b2MouseJoint* createMouseJointWithBody(b2Body* body, const b2Vec2& target);

    // The steps the lists above are made of, for screens with rules of their own.

    /// A new record for `touch`, at the end of the list.
    Wrapper& addRecord(const platform::Touch* touch);
    Wrapper* recordAt(int index);
    /// The finger grabs `body` at `point`: a joint, the height of the grab, no moves yet.
    void grabBody(Wrapper& record, b2Body* body, const b2Vec2& point);
    /// One move of a finger holding a joint: the first four steer the target sideways at
    /// the grab's height, the fifth drops the joint.
    void steer(Wrapper& record, float fingerX);
    /// Destroys the record's joint, if any; true when there was one.
    bool releaseJoint(Wrapper& record);
    /// Removes the records at these indices (each joint already released).
    void removeRecords(std::vector<int> indices);

    const std::vector<std::unique_ptr<Wrapper>>& records() const { return mouseJointArr; }

private:
    void grab(Wrapper& record, const b2Vec2& point);

    World& world;
    CanDrag canDrag;
    float forcePerMass = kForcePerMass;
    std::vector<std::unique_ptr<Wrapper>> mouseJointArr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
