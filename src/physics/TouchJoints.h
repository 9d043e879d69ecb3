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

    TouchJoints(World& world, CanDrag canDrag);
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

    /// The fixtures whose shapes contain `point`, in the engine's query order.
    std::vector<b2Fixture*> fixturesAt(const b2Vec2& point) const;
    b2MouseJoint* createMouseJointWithBody(b2Body* body, const b2Vec2& target);

    const std::vector<std::unique_ptr<Wrapper>>& records() const { return mouseJointArr; }

private:
    void grab(Wrapper& record, const b2Vec2& point);
    void destroyJoint(Wrapper& record);

    World& world;
    CanDrag canDrag;
    std::vector<std::unique_ptr<Wrapper>> mouseJointArr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
