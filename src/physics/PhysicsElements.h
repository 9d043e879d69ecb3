#pragma once

#include "physics/ElementPlacement.h"

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
class ImageView;
} // namespace platform

/// The element factory: every game element is one body in the world and one image view in
/// the parent view, tied together (the body's user data is the view, the view's tag the
/// kind). The makers fix each kind's shapes, material and look; the order in which a maker
/// creates its fixtures is part of its contract, because the engine lists a body's fixtures
/// newest first and the rules name "the first-listed fixture" (the jar's bottom, a fixed
/// block's top strip). No state of its own: what it keeps goes into the shared records.
class PhysicsElements {
public:
    /// Every element but the jar is made with the engine's bullet flag (continuous collision
    /// against moving bodies) when this is on. It is off: with it, stacked levels creep
    /// during the level-start rest.
    static bool elementsAreBullets();
    /// For the level checker's comparison of both settings; the game never changes it.
    static void setElementsAreBullets(bool bullets);

    // The common core.
    b2Body* defineBody(const ElementPlacement& p);
    b2Body* defineBallBody(const ElementPlacement& p);
    /// The kind's catalogue image for the current layout; the block image for kinds without
    /// an entry.
    std::shared_ptr<const platform::Image> getImageWithTag(ElementKind kind);
    /// The file of an image stem on this layout ("@2x.png" on tablets, ".png" on phones).
    static std::string layoutImageName(const std::string& stem);
    /// The pictures the elements of a level start with on this layout, whatever the level
    /// (for asking for them before a build); not the machines' animation sheets.
    static std::vector<std::shared_ptr<const platform::Image>> startPictures();

    // Box makers.
    b2Body* addBlockWithWorld(const ElementPlacement& p);
    b2Body* addstaticBoxWithWorld(const ElementPlacement& p);
    b2Body* addIceWithWorld(const ElementPlacement& p);
    b2Body* addTeethWithWorld(const ElementPlacement& p);
    b2Body* addFlipTeethWithWorld(const ElementPlacement& p);
    b2Body* addFixBlockWithWorld(const ElementPlacement& p);
    b2Body* addGlueBlockWithWorld(const ElementPlacement& p);
    /// `p.extra` is the image number (1 or 2).
    b2Body* addTeleBoxWithWorld(const ElementPlacement& p);
    b2Body* addTeleBoxSWithWorld(const ElementPlacement& p);
    b2Body* addRocketWithWorld(const ElementPlacement& p);
    b2Body* addBombWithWorld(const ElementPlacement& p);
    b2Body* addVerticalBarWithWorld(const ElementPlacement& p);
    b2Body* addGunBoxWithWorld(const ElementPlacement& p);
    /// `p.extra` is the side: 1 slides right, 2 left and shows mirrored.
    b2Body* addClampBoxWithWorld(const ElementPlacement& p);
    b2Body* addMovingTeethWithWorld(const ElementPlacement& p);
    b2Body* addBulletWithWorld(const ElementPlacement& p);
    b2Body* addTitleBlock1WithWorld(const ElementPlacement& p);
    b2Body* addTitleBlock2WithWorld(const ElementPlacement& p);
    b2Body* addTitleBlock3WithWorld(const ElementPlacement& p);
    b2Body* addTitleBlock4WithWorld(const ElementPlacement& p);
    /// The jar: always `ElementKind::Jar` and 100 × 100 points on tablets (50 × 50 on phones)
    /// whatever the half sizes; it replaces the fish and water views of `JarScene` and starts
    /// the fish's idle loop when the fish is ready.
    b2Body* addJarWithWorld(const ElementPlacement& p);

    // Ball makers (`p.radius`).
    b2Body* addWineBottle(const ElementPlacement& p);
    b2Body* addBombParticleWithWorld(const ElementPlacement& p);
    b2Body* addRewardBody(const ElementPlacement& p);

    /// Turns flip teeth `index` over (by 3.14 rad, not π) and shows its other face.
    void flipTeeth(int index);

    // Joints.
    /// A block hinged 1 m above the jar's centre; needs the level's jar in `jarBody`.
    void createParachuteEffect(b2World* world, platform::View* parentView);
    b2Joint* createGlueEffect(b2Body* bodyA, b2Body* bodyB, b2World* world);
    /// A rope between the bodies' anchors, `sag` times as long as their distance now, with an
    /// anchor image on each body's view and a visual rope in the level's rope list.
    void createRopeWithBodyA(b2Body* bodyA, const b2Vec2& anchorA, b2Body* bodyB,
                             const b2Vec2& anchorB, float sag, b2World* world,
                             platform::View* parentView);

private:
    b2Body* makeBody(const ElementPlacement& p, const b2BodyDef& def,
                     std::shared_ptr<platform::ImageView> view, platform::Point centre);
    b2Body* makeTitleBlock(const ElementPlacement& p, int word);
};
