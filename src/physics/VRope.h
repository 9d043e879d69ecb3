#pragma once

#include "physics/StickPasses.h"
#include "physics/VPoint.h"
#include "physics/VStick.h"
#include "platform/graphics/Point.h"
#include "platform/ui/DisplayPass.h"

#include <memory>
#include <vector>

class b2Joint;
namespace platform {
class ImageView;
class View;
} // namespace platform

/// What the player sees of a rope joint: a chain of Verlet points joined by sticks, pinned at
/// both ends to the joint's anchors, sagging under its own pull and drawn as thin segments
/// ("rope.png") in the level's view. It follows the bodies and never acts on them. Positions
/// are view points (y down).
class VRope {
public:
    /// Lays out a rope along the joint's anchors, as long as its maximum length.
    static std::shared_ptr<VRope> initWithRopeJoint(b2Joint* joint,
                                                    const std::shared_ptr<platform::View>& sheet);
    VRope(b2Joint* joint, const std::shared_ptr<platform::View>& spriteSheet);

    /// One point per whole 12 points of `distance`; the points lie on the line from pointA
    /// toward pointB, 0.9 × spacing apart (10 % of the length is left out as slack taken up).
    /// A rope shorter than 24 points has fewer than two points and stays empty (no points,
    /// sticks or segments): it has no two ends to pin.
    void createRope(platform::Point pointA, platform::Point pointB, float distance);
    /// Pins the ends to the joint's current anchors and advances one step; nothing once the
    /// joint is gone.
    void update(float dt);
    /// One step with the ends pinned at `pointA` and `pointB`. A rope that has come to rest
    /// (no point moved more than `kRestingMotion` in a step) with its ends where they were
    /// when it did stays as it is without stepping, until an end moves.
    void updateWithPoints(platform::Point pointA, platform::Point pointB, float dt);
    /// `update` on every rope of a level, to the bit the same as one rope after another; the
    /// ropes that move have their contractions worked on together, which takes less time.
    static void updateAll(const std::vector<std::shared_ptr<VRope>>& ropes, float dt);
    /// Has every segment view put back on its stick before the next frame is drawn (the
    /// segments are only seen, so a tick without a frame places none); nothing when no point
    /// moved since they were last placed.
    void updateSprites();
    /// Puts every segment view back on its stick now (the display pass calls it).
    void placeSprites();

    /// Less than a hundredth of a pixel: a rope moving less than this a step looks still.
    static constexpr float kRestingMotion = 0.002f;
    /// Whether the rope has come to rest with its ends where they are.
    bool resting() const { return atRest; }

    b2Joint* joint() const { return ropeJoint; }
    /// The joint went with its bodies or its world: the rope stops following it.
    void jointGone() { ropeJoint = nullptr; }

    int numPoints() const { return pointCount; }
    const std::vector<std::unique_ptr<VPoint>>& points() const { return vPoints; }
    const std::vector<VStick>& sticks() const { return vSticks; }
    const std::vector<std::shared_ptr<platform::ImageView>>& sprites() const { return ropeSprites; }

private:
    platform::Point anchorA() const;
    platform::Point anchorB() const;
    // One step in three parts: the ends pinned and the inner points moved (false, and
    // nothing done, for a rope at rest between unmoved anchors), the contractions, and the
    // check for rest.
    bool beginStep(platform::Point pointA, platform::Point pointB, float dt);
    StickPasses::Chain chain();
    void finishStep();

    int pointCount = 0;
    std::vector<std::unique_ptr<VPoint>> vPoints;
    std::vector<VStick> vSticks;
    // The points in order, and the sticks' rest lengths with room before and after, as the
    // contractions read them.
    std::vector<VPoint*> pointList;
    std::vector<float> restLengths;
    std::vector<std::shared_ptr<platform::ImageView>> ropeSprites;
    std::weak_ptr<platform::View> spriteSheet;
    float antiSagHack = 0.1f;
    b2Joint* ropeJoint = nullptr;
    bool atRest = false;
    bool spritesPlaced = false;
    float restA[2] = {0, 0};
    float restB[2] = {0, 0};
    float stepA[2] = {0, 0};
    float stepB[2] = {0, 0};
    float stepPull = 0;
    platform::DisplayPass::Placement spritePlacement{[this] { placeSprites(); }};
};
