/*
 * Turns finger events into Box2D mouse joints, with one record per touch in mouseJointArr. A new
 * touch gets a record and tries to grab the first draggable fixture under it; later moves either
 * steer that joint, drop it or try another grab, depending on the record's joint and move count.
 * Ending the touch destroys the joint before the record goes. Joints destroyed elsewhere are
 * cleared from the records through the world's onJointGone list, so a record's joint is either
 * live or null.
 */
#include "physics/TouchJoints.h"

#include "physics/Box2DAdapter.h"
#include "physics/World.h"

#include <algorithm>

TouchJoints::TouchJoints(World& world, CanDrag canDrag, float forcePerMass)
    : world(world), canDrag(std::move(canDrag)), forcePerMass(forcePerMass) {
    // A joint that goes with its body (a tapped ice block under another finger) must not
    // stay in a record.
    // The callback stays with the world; it does nothing once this list is gone, whichever
    // of the two goes first.
    std::weak_ptr<bool> watching = alive;
    world.onJointGone.push_back([this, watching](b2Joint* joint) {
        if (watching.expired())
            return;
        // A cleared record counts as holding nothing, so the finger's next move looks for a new
        // grab instead of steering a destroyed joint.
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
    std::vector<b2Fixture*> found;
    b2World* engine = world.world();
    if (!engine)
        return found;
    // A body with two fixtures over the point is listed twice, once for each.
    for (b2Body* body = engine->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            if (fixture->TestPoint(point))
                found.push_back(fixture);
    return found;
}

b2MouseJoint* TouchJoints::createMouseJointWithBody(b2Body* body, const b2Vec2& target) {
    b2World* engine = world.world();
    if (!engine || !body)
        return nullptr;
    // Scaling the force limit by mass lets light and heavy bodies be pulled with the same
    // acceleration: at 400, a body of mass 0.5 gets at most 200.
    b2MouseJointDef def =
        Box2DAdapter::mouseJointDef(world.getGroundBody(), body, target,
                                    forcePerMass * body->GetMass(), kFrequencyHz, kDampingRatio);
    auto* joint = static_cast<b2MouseJoint*>(engine->CreateJoint(&def));
    // Creating a joint does not wake a sleeping body, which would otherwise ignore the pull.
    body->SetAwake(true);
    return joint;
}

void TouchJoints::grab(Wrapper& record, const b2Vec2& point) {
    // The first fixture that canDrag accepts decides. When none is accepted the record stays
    // without a joint, and touchMoved tries again.
    for (b2Fixture* fixture : fixturesAt(point)) {
        if (!canDrag || !canDrag(fixture))
            continue;
        grabBody(record, fixture->GetBody(), point);
        return;
    }
}

void TouchJoints::grabBody(Wrapper& record, b2Body* body, const b2Vec2& point) {
    // One grab per touch: a record that already pulls something keeps it.
    if (record.joint())
        return;
    record.setJoint(createMouseJointWithBody(body, point));
    record.setBeganMouseJointY(point.y);
    record.setTouchFirst(0);
}

void TouchJoints::steer(Wrapper& record, float fingerX) {
    if (!record.joint())
        return;
    // The count runs from 0: moves one to four find 0 to 3 and steer, the fifth finds 4 and
    // releases. The target's height stays that of the grab, so the finger pulls sideways.
    if (record.touchFirst() < kMovesPerGrab) {
        record.joint()->SetTarget(b2Vec2(fingerX, record.beganMouseJointY()));
        record.setTouchFirst(record.touchFirst() + 1);
    } else {
        releaseJoint(record);
    }
}

bool TouchJoints::releaseJoint(Wrapper& record) {
    b2MouseJoint* joint = record.joint();
    if (!joint)
        return false;
    // Cleared first, so the record does not hold the pointer while the joint is destroyed.
    record.setJoint(nullptr);
    if (b2World* engine = world.world())
        engine->DestroyJoint(joint);
    return true;
}

Wrapper& TouchJoints::addRecord(const platform::Touch* touch) {
    auto record = std::make_unique<Wrapper>();
    record->setTouch(touch);
    mouseJointArr.push_back(std::move(record));
    // The record is on the heap, so this reference survives growth of the list, until the record
    // is removed.
    return *mouseJointArr.back();
}

Wrapper* TouchJoints::recordAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= mouseJointArr.size())
        return nullptr;
    return mouseJointArr[static_cast<std::size_t>(index)].get();
}

void TouchJoints::removeRecords(std::vector<int> indices) {
    // Sorted, without duplicates and erased from the back, no removal shifts an index still to
    // come: {2, 0, 2} becomes {0, 2}, then 2 goes before 0. A duplicate would take a neighbour as
    // well.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (*it >= 0 && static_cast<std::size_t>(*it) < mouseJointArr.size())
            mouseJointArr.erase(mouseJointArr.begin() + *it);
}

void TouchJoints::touchBegan(const platform::Touch* touch, const b2Vec2& point) {
    grab(addRecord(touch), point);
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
    // The move that grabs does not steer, so it is not one of the four.
    if (!record.joint()) {
        grab(record, point);
        return;
    }
    steer(record, point.x);
}

void TouchJoints::touchEnded(const platform::Touch* touch) {
    int index = getIndexTouch(touch);
    if (index < 0)
        return;
    // Released before the erase; a joint without a record would go on pulling with nothing left to
    // drop it.
    releaseJoint(*mouseJointArr[static_cast<std::size_t>(index)]);
    mouseJointArr.erase(mouseJointArr.begin() + index);
}

void TouchJoints::dropAll() {
    for (auto& record : mouseJointArr)
        releaseJoint(*record);
    mouseJointArr.clear();
}
