#pragma once

#include "shared/ElementKind.h"

#include <box2d/box2d.h>

#include <memory>

namespace platform {
class View;
}

/// The one place where the game's physics meets the engine's interface. The game was laid
/// out for an older engine series; this maps each of its uses onto the installed engine:
///
/// - a world is made with gravity and then set to allow sleeping and continuous collision;
/// - a body's user data is the engine's pointer field and holds the element's view (not
///   owned); the view's tag is the element's kind;
/// - a rope joint (keep two anchors within a maximum length, otherwise slack) is a distance
///   joint with minimum length 0, length = maximum length = the rope's length, stiffness 0
///   and collide-connected on; the engine's own distance-joint initialiser would make a
///   rigid rod instead;
/// - a mouse joint's frequency and damping ratio become stiffness and damping through the
///   engine's linear-stiffness helper;
/// - a weld joint is filled by the engine's initialiser and has stiffness 0 (rigid).
class Box2DAdapter {
public:
    static std::unique_ptr<b2World> makeWorld(const b2Vec2& gravity);

    static platform::View* viewOf(const b2Body* body);
    static void setView(b2BodyDef& def, platform::View* view);
    static void clearView(b2Body* body);
    /// The element's kind from its view's tag; `ElementKind::None` without a view.
    static ElementKind kindOf(const b2Body* body);
    /// Removes the view from its superview, and for a blast particle also its animations.
    static void detachView(b2Body* body);

    static b2DistanceJointDef ropeJointDef(b2Body* bodyA, const b2Vec2& localAnchorA, b2Body* bodyB,
                                           const b2Vec2& localAnchorB, float maxLength);
    static b2MouseJointDef mouseJointDef(b2Body* ground, b2Body* body, const b2Vec2& target,
                                         float maxForce, float frequencyHz, float dampingRatio);
    static b2WeldJointDef weldJointDef(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    /// A rope joint as this adapter makes it: a distance joint whose spring is off and whose
    /// minimum is below its maximum.
    static bool isRopeJoint(const b2Joint* joint);
    static float ropeMaxLength(const b2Joint* joint);
};
