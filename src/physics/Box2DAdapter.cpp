/*
 * Translates the game's needs into Box2D worlds, user data and joint definitions. The joint
 * functions only fill and return a definition; the caller creates the joint from it. A body stores
 * its view as a bare address, so clearView has to run before a view dies ahead of its body, or
 * viewOf returns a dangling pointer.
 */
#include "physics/Box2DAdapter.h"

#include "platform/animation/Layer.h"
#include "platform/ui/View.h"

std::unique_ptr<b2World> Box2DAdapter::makeWorld(const b2Vec2& gravity) {
    auto world = std::make_unique<b2World>(gravity);
    world->SetAllowSleeping(true);
    world->SetContinuousPhysics(true);
    return world;
}

void Box2DAdapter::setView(b2BodyDef& def, platform::View* view) {
    def.userData.pointer = reinterpret_cast<uintptr_t>(view);
}

platform::View* Box2DAdapter::viewOf(const b2Body* body) {
    if (!body)
        return nullptr;
    return reinterpret_cast<platform::View*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

void Box2DAdapter::clearView(b2Body* body) {
    if (body)
        body->GetUserData().pointer = 0;
}

b2DistanceJointDef Box2DAdapter::ropeJointDef(b2Body* bodyA, const b2Vec2& localAnchorA,
                                              b2Body* bodyB, const b2Vec2& localAnchorB,
                                              float maxLength) {
    b2DistanceJointDef def;
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.localAnchorA = localAnchorA;
    def.localAnchorB = localAnchorB;
    def.minLength = 0.0f;
    def.length = maxLength;
    def.maxLength = maxLength;
    // With no stiffness the spring is off, and only the length limits act: for maxLength 3 the
    // anchors move freely until they are 3 apart.
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = true;
    return def;
}

b2MouseJointDef Box2DAdapter::mouseJointDef(b2Body* ground, b2Body* body, const b2Vec2& target,
                                            float maxForce, float frequencyHz, float dampingRatio) {
    b2MouseJointDef def;
    def.bodyA = ground;
    def.bodyB = body;
    def.target = target;
    def.maxForce = maxForce;
    // The helper scales both results by mass; a static ground has none, so the dragged body's mass
    // alone counts.
    b2LinearStiffness(def.stiffness, def.damping, frequencyHz, dampingRatio, ground, body);
    return def;
}

b2WeldJointDef Box2DAdapter::weldJointDef(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor) {
    b2WeldJointDef def;
    def.Initialize(bodyA, bodyB, anchor);
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = false;
    return def;
}

bool Box2DAdapter::isRopeJoint(const b2Joint* joint) {
    if (!joint || joint->GetType() != e_distanceJoint)
        return false;
    // The type test above has to come first, because static_cast checks nothing.
    auto* distance = static_cast<const b2DistanceJoint*>(joint);
    return distance->GetStiffness() == 0.0f && distance->GetMinLength() < distance->GetMaxLength();
}

float Box2DAdapter::ropeMaxLength(const b2Joint* joint) {
    return isRopeJoint(joint) ? static_cast<const b2DistanceJoint*>(joint)->GetMaxLength() : 0.0f;
}

ElementKind Box2DAdapter::kindOf(const b2Body* body) {
    platform::View* view = viewOf(body);
    return view ? static_cast<ElementKind>(view->tag) : ElementKind::None;
}

// The body keeps its stored pointer; clearView is a separate call.
void Box2DAdapter::detachView(b2Body* body) {
    platform::View* view = viewOf(body);
    if (!view)
        return;
    if (view->tag == tagOf(ElementKind::BombParticle))
        view->layer()->removeAllAnimations();
    view->removeFromSuperview();
}
