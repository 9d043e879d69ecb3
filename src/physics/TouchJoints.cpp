#include "physics/TouchJoints.h"

#include "physics/Box2DAdapter.h"
#include "physics/World.h"

#include <algorithm>

TouchJoints::TouchJoints(World& world, CanDrag canDrag)
    : world(world), canDrag(std::move(canDrag)) {
    // A joint that goes with its body (a tapped ice block under another finger) must not
    // stay in a record.
    // The callback stays with the world; it does nothing once this list is gone, whichever
    // of the two goes first.
    std::weak_ptr<bool> watching = alive;
    world.onJointGone.push_back([this, watching](b2Joint* joint) {
        if (watching.expired())
            return;
        for (auto& record : mouseJointArr)
            if (record->joint() == joint)
                record->setJoint(nullptr);
    });
}

TouchJoints::~TouchJoints() = default;

int TouchJoints::getIndexTouch(const platform::Touch* touch) const {
    for (std::size_t i = 0; i < mouseJointArr.size(); ++i)
        if (mouseJointArr[i]->touch() == touch)
            return static_cast<int>(i);
    return -1;
}

std::vector<b2Fixture*> TouchJoints::fixturesAt(const b2Vec2& point) const {
    struct Query : b2QueryCallback {
        b2Vec2 point;
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* fixture) override {
            if (fixture->TestPoint(point))
                found.push_back(fixture);
            return true;
        }
    } query;
    query.point = point;
    b2AABB box;
    b2Vec2 d(0.001f, 0.001f);
    box.lowerBound = point - d;
    box.upperBound = point + d;
    if (b2World* engine = world.world())
        engine->QueryAABB(&query, box);
    return query.found;
}

b2MouseJoint* TouchJoints::createMouseJointWithBody(b2Body* body, const b2Vec2& target) {
    b2World* engine = world.world();
    if (!engine || !body)
        return nullptr;
    b2MouseJointDef def =
        Box2DAdapter::mouseJointDef(world.getGroundBody(), body, target,
                                    kForcePerMass * body->GetMass(), kFrequencyHz, kDampingRatio);
    auto* joint = static_cast<b2MouseJoint*>(engine->CreateJoint(&def));
    body->SetAwake(true);
    return joint;
}

void TouchJoints::grab(Wrapper& record, const b2Vec2& point) {
    for (b2Fixture* fixture : fixturesAt(point)) {
        if (!canDrag || !canDrag(fixture))
            continue;
        record.setJoint(createMouseJointWithBody(fixture->GetBody(), point));
        record.setBeganMouseJointY(point.y);
        record.setTouchFirst(0);
        return;
    }
}

void TouchJoints::destroyJoint(Wrapper& record) {
    if (b2MouseJoint* joint = record.joint()) {
        record.setJoint(nullptr);
        if (b2World* engine = world.world())
            engine->DestroyJoint(joint);
    }
}

void TouchJoints::touchBegan(const platform::Touch* touch, const b2Vec2& point) {
    auto record = std::make_unique<Wrapper>();
    record->setTouch(touch);
    grab(*record, point);
    mouseJointArr.push_back(std::move(record));
}

void TouchJoints::touchMoved(const platform::Touch* touch, const b2Vec2& point,
                             bool recordIfMissing) {
    int index = getIndexTouch(touch);
    if (index < 0) {
        if (!recordIfMissing)
            return;
        auto record = std::make_unique<Wrapper>();
        record->setTouch(touch);
        mouseJointArr.push_back(std::move(record));
        index = static_cast<int>(mouseJointArr.size()) - 1;
    }
    Wrapper& record = *mouseJointArr[static_cast<std::size_t>(index)];
    if (!record.joint()) {
        grab(record, point);
        return;
    }
    if (record.touchFirst() < kMovesPerGrab) {
        record.joint()->SetTarget(b2Vec2(point.x, record.beganMouseJointY()));
        record.setTouchFirst(record.touchFirst() + 1);
    } else {
        destroyJoint(record);
    }
}

void TouchJoints::touchEnded(const platform::Touch* touch) {
    int index = getIndexTouch(touch);
    if (index < 0)
        return;
    destroyJoint(*mouseJointArr[static_cast<std::size_t>(index)]);
    mouseJointArr.erase(mouseJointArr.begin() + index);
}

void TouchJoints::dropAll() {
    for (auto& record : mouseJointArr)
        destroyJoint(*record);
    mouseJointArr.clear();
}
