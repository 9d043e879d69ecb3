/*
 * Simulates and draws a rope joint as a chain of points joined by sticks, with one image segment
 * per stick. createRope builds the chain; each tick then runs beginStep, the contractions of
 * StickPasses and finishStep, in that order, for one rope or for several together. A rope that has
 * settled between unmoved anchors skips the step. Drawing is separate: updateSprites asks for a
 * placement and placeSprites moves the segments, both doing nothing while spritesPlaced holds.
 */
#include "physics/VRope.h"

#include "physics/Box2DAdapter.h"
#include "physics/ScreenHeight.h"
#include "physics/StickPasses.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/Units.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSegmentHeight = 5.0f;

platform::Point viewPoint(const b2Vec2& world) {
    ScreenPoint p = screenFromWorld(world, landscapeScreenHeight());
    return platform::Point{p.x, p.y};
}

float stickAngle(const VStick& stick) {
    // The direction runs from B to A. Two ends on the same spot give atan2(0, 0), which is 0, so
    // the segment lies flat.
    return std::atan2(stick.getPointA()->y() - stick.getPointB()->y(),
                      stick.getPointA()->x() - stick.getPointB()->x());
}

platform::Point midpoint(const VStick& stick) {
    return platform::Point{(stick.getPointA()->x() + stick.getPointB()->x()) / 2.0f,
                           (stick.getPointA()->y() + stick.getPointB()->y()) / 2.0f};
}

} // namespace

std::shared_ptr<VRope> VRope::initWithRopeJoint(b2Joint* joint,
                                                const std::shared_ptr<platform::View>& sheet) {
    auto rope = std::make_shared<VRope>(joint, sheet);
    // Built from the joint's maximum length, not the present distance of the anchors, so a slack
    // rope gets its full length. The joint must be live here, as the anchors are read from it.
    rope->createRope(rope->anchorA(), rope->anchorB(),
                     Box2DAdapter::ropeMaxLength(joint) * kPointsPerMetre);
    return rope;
}

VRope::VRope(b2Joint* joint, const std::shared_ptr<platform::View>& sheet)
    : spriteSheet(sheet), ropeJoint(joint) {
}

platform::Point VRope::anchorA() const {
    return viewPoint(ropeJoint->GetAnchorA());
}
platform::Point VRope::anchorB() const {
    return viewPoint(ropeJoint->GetAnchorB());
}

void VRope::createRope(platform::Point pointA, platform::Point pointB, float distance) {
    vPoints.clear();
    vSticks.clear();
    pointList.clear();
    restLengths.clear();
    ropeSprites.clear();
    antiSagHack = 0.1f;
    atRest = false;
    spritesPlaced = false;
    // One point per 12 points of length, rounded down: 120 gives 10 points and 9 sticks. Anything
    // under 24 gives fewer than two points and leaves the rope empty, which the update methods
    // test for.
    pointCount = static_cast<int>(distance / 12.0f);
    if (pointCount < 2) {
        platform::Log::write("A rope of " + std::to_string(distance) +
                             " points is too short to draw; it stays empty");
        pointCount = 0;
        return;
    }
    float spacing = distance / static_cast<float>(pointCount - 1);
    float dx = static_cast<float>(pointB.x - pointA.x);
    float dy = static_cast<float>(pointB.y - pointA.y);
    float length = std::hypot(dx, dy);
    // Anchors on top of each other give no direction; the points then start together.
    float ux = length > 0 ? dx / length : 0.0f;
    float uy = length > 0 ? dy / length : 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        // Points start 10% closer than the even spacing. For a distance of 120 the spacing is
        // 13.33 and the points lie 12 apart, the last one 108 from A. It need not meet B; the
        // first step puts it there.
        float along = (1.0f - antiSagHack) * spacing * static_cast<float>(i);
        auto point = std::make_unique<VPoint>();
        point->setPos(static_cast<float>(pointA.x) + ux * along,
                      static_cast<float>(pointA.y) + uy * along);
        vPoints.push_back(std::move(point));
    }
    vSticks.reserve(static_cast<std::size_t>(pointCount - 1));
    // The sticks are handed raw pointers to the points, which stay put because each point has its
    // own allocation.
    for (int k = 0; k + 1 < pointCount; ++k)
        vSticks.emplace_back(vPoints[static_cast<std::size_t>(k)].get(),
                             vPoints[static_cast<std::size_t>(k + 1)].get());
    for (const auto& point : vPoints)
        pointList.push_back(point.get());
    // Six zeros on either side let the passes read rest lengths beyond both ends of the chain:
    // with 9 sticks there are 21 entries, and stick 0 sits at index 6.
    restLengths.assign(vSticks.size() + 2 * StickPasses::kRestPadding, 0.0f);
    for (std::size_t k = 0; k < vSticks.size(); ++k)
        restLengths[k + StickPasses::kRestPadding] = vSticks[k].restLength();

    auto sheet = spriteSheet.lock();
    // Without a sheet the chain is complete and still moves; it just has no segments.
    if (!sheet)
        return;
    auto image = platform::Image::named("rope.png");
    // Segments are added in stick order, since placeSprites pairs the two lists by index.
    for (const VStick& stick : vSticks) {
        auto segment =
            platform::ImageView::make(platform::Rect::make(0, 0, spacing, kSegmentHeight), image);
        segment->setCenter(midpoint(stick));
        segment->setTransform(platform::AffineTransform::makeRotation(stickAngle(stick)));
        sheet->addSubview(segment);
        ropeSprites.push_back(std::move(segment));
    }
}

void VRope::update(float dt) {
    if (!ropeJoint || pointCount < 2)
        return;
    updateWithPoints(anchorA(), anchorB(), dt);
}

void VRope::updateAll(const std::vector<std::shared_ptr<VRope>>& ropes, float dt) {
    // The ropes share nothing, so their contractions are worked on together, as many at a
    // time as the contractions take together (no list is made for it, so a tick allocates
    // nothing).
    constexpr int kTogether = StickPasses::kChainsTogether;
    // Plain pointers are enough: the caller's list holds the ropes until the batch has run.
    VRope* moving[kTogether];
    StickPasses::Chain chains[kTogether];
    int count = 0;
    auto runMoving = [&] {
        // finishStep measures the motion left after the contractions, so it has to follow them.
        // Resetting the count frees the slots for the next batch.
        StickPasses::run(chains, count);
        for (int i = 0; i < count; ++i)
            moving[i]->finishStep();
        count = 0;
    };
    for (const auto& rope : ropes) {
        if (!rope || !rope->ropeJoint || rope->pointCount < 2)
            continue;
        // A resting rope takes no slot, so batches fill with moving ropes.
        if (!rope->beginStep(rope->anchorA(), rope->anchorB(), dt))
            continue;
        moving[count] = rope.get();
        chains[count] = rope->chain();
        if (++count == kTogether)
            runMoving();
    }
    // Runs the incomplete last batch: of five moving ropes, four ran in the loop and one is left.
    if (count > 0)
        runMoving();
}

void VRope::updateWithPoints(platform::Point pointA, platform::Point pointB, float dt) {
    if (pointCount < 2 || !beginStep(pointA, pointB, dt))
        return;
    StickPasses::Chain one = chain();
    StickPasses::run(&one, 1);
    finishStep();
}

bool VRope::beginStep(platform::Point pointA, platform::Point pointB, float dt) {
    float ax = static_cast<float>(pointA.x), ay = static_cast<float>(pointA.y);
    float bx = static_cast<float>(pointB.x), by = static_cast<float>(pointB.y);
    // Bodies at rest keep their anchors to the bit; a rope at rest between them stays put.
    if (atRest && ax == restA[0] && ay == restA[1] && bx == restB[0] && by == restB[1])
        return false;
    atRest = false;
    spritesPlaced = false;
    stepA[0] = ax, stepA[1] = ay, stepB[0] = bx, stepB[1] = by;
    // The same pull that applyGravity adds to y. finishStep subtracts it again, so the two must
    // stay equal.
    stepPull = 10.0f * dt;
    // The contractions move the end points too, so each step must put them back on the anchors.
    // setPos also clears their speed.
    vPoints.front()->setPos(ax, ay);
    vPoints.back()->setPos(bx, by);
    for (int i = 1; i + 1 < pointCount; ++i) {
        VPoint& point = *vPoints[static_cast<std::size_t>(i)];
        // Gravity goes first so that update turns it into speed. A still point at y 100 with dt
        // 0.1 is pulled to 101, and update leaves it at 102 with a previous position of 101.
        point.applyGravity(dt);
        point.update();
    }
    return true;
}

void VRope::finishStep() {
    // The step's motion of each point: its position now against the one it started from
    // (its previous position holds the pull of this step too).
    float motion = 0;
    // Taking the pull off the previous y recovers where the step began: 101 − 1 = 100 in the case
    // above, so a point the sticks brought back to 100 has not moved. The pinned ends are left
    // out; a rope of two points has no others and its motion stays 0.
    for (int i = 1; i + 1 < pointCount; ++i) {
        const VPoint& point = *vPoints[static_cast<std::size_t>(i)];
        motion = std::max({motion, std::fabs(point.x() - point.oldX()),
                           std::fabs(point.y() - (point.oldY() - stepPull))});
    }
    if (motion < kRestingMotion) {
        atRest = true;
        // Keeps the anchors this step was worked out for, which beginStep compares with the next
        // ones.
        restA[0] = stepA[0], restA[1] = stepA[1], restB[0] = stepB[0], restB[1] = stepB[1];
    }
}

StickPasses::Chain VRope::chain() {
    StickPasses::Chain c;
    c.points = pointList.data();
    c.stickList = vSticks.data();
    // Points past the padding, so that rest[0] belongs to stick 0 and indices down to −6 stay
    // inside the array. The pointers hold until createRope rebuilds the lists.
    c.rest = restLengths.data() + StickPasses::kRestPadding;
    c.sticks = static_cast<int>(vSticks.size());
    return c;
}

void VRope::updateSprites() {
    if (spritesPlaced || spriteSheet.expired() || pointCount < 2)
        return;
    // Moves nothing itself; spritesPlaced stays false until placeSprites has run.
    spritePlacement.ask();
}

void VRope::placeSprites() {
    if (spritesPlaced || spriteSheet.expired() || pointCount < 2)
        return;
    // Bounded by both lists, because a rope built without a sheet has sticks but no segments.
    for (std::size_t k = 0; k < vSticks.size() && k < ropeSprites.size(); ++k) {
        ropeSprites[k]->setCenter(midpoint(vSticks[k]));
        ropeSprites[k]->setTransform(
            platform::AffineTransform::makeRotation(stickAngle(vSticks[k])));
    }
    // Holds until a step really moves the rope, so one at rest costs no further view changes.
    spritesPlaced = true;
}
