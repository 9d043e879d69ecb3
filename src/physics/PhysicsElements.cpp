/*
 * Builds the physics bodies of a level's pieces together with the views that show them. A maker
 * takes a placement in screen points with y down, has `defineBody` or `defineBallBody` create view
 * and body, then adds fixtures in metres with y up around the body's centre. The jar and the title
 * words build their own views and go straight to `makeBody`, which ties view and body together.
 * Effects on existing bodies (flip, parachute, glue, rope) work through the shared level, jar and
 * power-up state. None of it may run inside a world step, because Box2D does not allow bodies,
 * fixtures or joints to be created while the world is locked.
 */
#include "physics/PhysicsElements.h"

#include "app/AudioPlayerController.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/ScreenHeight.h"
#include "physics/VRope.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "shared/AppStatus.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/PowerUpFlags.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

// Which elements are bullets is one decision of the whole game. With the engine's continuous
// collision between moving bodies on, stacks creep during the level-start rest (a teleport
// entry box works out from under its stack, a row of bottles rolls away); with it off, every
// level stands still. The ground and every static element still stop fast bodies.
bool elementsBullets = false;

// In points on both layouts; it is not halved on phones as many other sizes are.
constexpr float kStripHeight = 5.0f;
// Radians added to the body's angle at each flip; the angle accumulates instead of switching
// between two values.
constexpr float kFlipTurn = 3.14f;

// Makers fill this by position, as in `{0.15f, 1.0f, 0, true}`, so reordering the fields would
// silently change the materials.
struct Material {
    float friction = 0.2f;
    float density = 1.0f;
    float restitution = 0.0f;
    bool sensor = false;
};

// Asked afresh on each call, so the sizes follow the app status at the moment a piece is made.
bool pad() {
    return appStatus().deviceIsPad;
}

// A piece laid out turned starts turned on screen too: its view follows its body only from the
// first world step on, and the first picture of the level (and a tool's picture of the level
// as built) comes before it.
void turnToStartAngle(b2Body* body, const ElementPlacement& p) {
    // Without a set angle, body and view keep the unturned pose they were created with.
    if (!p.setAngle)
        return;
    // The turn is about the body's origin, so the position stays. The callers do this before
    // adding fixtures, which are then created in the turned pose.
    body->SetTransform(body->GetPosition(), p.angle);
    if (platform::View* view = Box2DAdapter::viewOf(body))
        view->setTransform(
            platform::AffineTransform::makeRotation(viewRotationForBodyAngle(p.angle)));
}

// Sizes written for the tablet are divided by this: a 160-point cell becomes 80 points on a phone.
float layoutDivisor() {
    return pad() ? 1.0f : 2.0f;
}

// The engine clones the shape, so callers can pass one from their own stack. Adding a fixture with
// a density also recomputes the body's mass.
void addFixture(b2Body* body, const b2Shape& shape, const Material& m) {
    b2FixtureDef def;
    def.shape = &shape;
    def.friction = m.friction;
    def.density = m.density;
    def.restitution = m.restitution;
    def.isSensor = m.sensor;
    body->CreateFixture(&def);
}

// Takes half sizes in points and centres the box on the body's origin.
void addBox(b2Body* body, float hw, float hh, const Material& m) {
    b2PolygonShape box;
    box.SetAsBox(hw / kPointsPerMetre, hh / kPointsPerMetre);
    addFixture(body, box, m);
}

// Vertices in points, body coordinates, y up, counter-clockwise.
void addPolygon(b2Body* body, std::initializer_list<b2Vec2> points, const Material& m,
                float scale = 1.0f) {
    // `scale` is applied before the change to metres. Box2D accepts at most eight vertices and
    // makes a convex hull of them, so a hollow outline has to be split over several calls.
    std::vector<b2Vec2> vertices;
    for (const b2Vec2& p : points)
        vertices.emplace_back(p.x * scale / kPointsPerMetre, p.y * scale / kPointsPerMetre);
    b2PolygonShape polygon;
    polygon.Set(vertices.data(), static_cast<int32>(vertices.size()));
    addFixture(body, polygon, m);
}

// The circle keeps its default centre, the body's origin, so a ball turns about its middle.
void addCircle(b2Body* body, float radius, const Material& m) {
    b2CircleShape circle;
    circle.m_radius = radius / kPointsPerMetre;
    addFixture(body, circle, m);
}

// The main part and the 5-point strip across the top; the strip is made last, so the
// engine lists it first.
void addMainAndStrip(b2Body* body, float hw, float hh, const Material& m) {
    // With a half height of 20, the main part runs from -20 to 15 and the strip from 15 to 20,
    // sharing an edge. The half height must be above 2.5, or the main part has no height left.
    addPolygon(body, {{-hw, -hh}, {hw, -hh}, {hw, hh - kStripHeight}, {-hw, hh - kStripHeight}}, m);
    addPolygon(body, {{-hw, hh - kStripHeight}, {hw, hh - kStripHeight}, {hw, hh}, {-hw, hh}}, m);
}

// Gives null both for a body without a view and for a view that is not an image view, so callers
// test the result.
platform::ImageView* viewOf(b2Body* body) {
    return dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(body));
}

void setImage(b2Body* body, std::shared_ptr<const platform::Image> image) {
    if (auto* view = viewOf(body))
        view->setImage(std::move(image));
}

std::shared_ptr<const platform::Image> noImage() {
    return platform::Image::named("");
}

// Without an audio player the sound is simply skipped.
void playElementSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

float elementsMediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

// Starts a sheet animation that repeats forever. The result is null when there is no animation
// player, so test it before changing the layer.
std::shared_ptr<platform::SpriteSheetLayer>
playEndless(platform::View& view, const char* name, platform::Size cell, platform::Point position,
            int frames, float duration, const char* type, AnimationSheet sheet) {
    auto* service = sharedServices().animationPlayer.get();
    if (!service)
        return nullptr;
    return service->playAnimation(name, view, cell, position, elementsMediaNow(), 1, frames,
                                  duration, Animation::kForever, type,
                                  static_cast<std::int32_t>(sheet));
}

// Half a turn about the y axis shows the layer from behind, which swaps left and right and leaves
// top and bottom alone.
void mirrorAboutVerticalAxis(platform::Layer& layer) {
    layer.setTransform(platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
}

// Takes every animation and sublayer off a view's layer, going over a copy of the list.
void clearAnimations(platform::View& view) {
    view.layer()->removeAllAnimations();
    // Detaching a layer changes the list it sits in, so the loop must not walk the live one.
    auto sublayers = view.layer()->sublayers();
    for (auto& layer : sublayers)
        layer->removeFromSuperlayer();
}

} // namespace

// Read while a body is being defined by `defineBody`, `defineBallBody` and `makeTitleBlock`; the
// jar ignores it.
bool PhysicsElements::elementsAreBullets() {
    return elementsBullets;
}

// Affects bodies made from now on. Those already in a world keep the flag they were created with,
// so set it before building a level.
void PhysicsElements::setElementsAreBullets(bool bullets) {
    elementsBullets = bullets;
}

std::string PhysicsElements::layoutImageName(const std::string& stem) {
    return stem + (pad() ? "@2x.png" : ".png");
}

// Collects the pictures level building asks for, so that a caller can have them loaded beforehand.
// A maker that starts choosing another file needs its stem added here too.
std::vector<std::shared_ptr<const platform::Image>> PhysicsElements::startPictures() {
    PhysicsElements elements;
    std::vector<std::shared_ptr<const platform::Image>> pictures;
    // The kinds that keep their catalogue picture when made...
    for (ElementKind kind :
         {ElementKind::StaticBox, ElementKind::Block, ElementKind::Ice, ElementKind::Teeth,
          ElementKind::FlipTeeth, ElementKind::HorizontalBar, ElementKind::Rocket,
          ElementKind::Bomb, ElementKind::VerticalBar, ElementKind::Gun, ElementKind::Clamp,
          ElementKind::MovingTeeth, ElementKind::BarHolder1, ElementKind::BarHolder2,
          ElementKind::WineBottle, ElementKind::GlueBlock})
        pictures.push_back(elements.getImageWithTag(kind));
    // ...and the pictures the makers choose instead by size or number.
    for (const char* stem : {"BlockDouble", "BlockLarge", "FixBlock1a", "FixBlock2a", "FixBlock3",
                             "TeleportingBlock1", "TeleportingBlock2", "JarTransparent", "Jar"})
        pictures.push_back(platform::Image::named(layoutImageName(stem)));
    // A rope's joints and its links (drawn by the rope itself), the same on every layout.
    for (const char* file : {"Rope Joint.png", "rope.png"})
        pictures.push_back(platform::Image::named(file));
    // The caller receives shared handles, which keep these images alive for as long as it holds
    // the list.
    return pictures;
}

// Turns a kind into a file stem and adds the layout's ending at the end. The picture is a starting
// point: several makers replace it once the body exists.
std::shared_ptr<const platform::Image> PhysicsElements::getImageWithTag(ElementKind kind) {
    const char* stem = nullptr;
    switch (kind) {
    case ElementKind::Block:
    case ElementKind::ParachuteBlock:
        stem = "Block";
        break;
    case ElementKind::StaticBox:
        stem = "no";
        break;
    case ElementKind::Ice:
        stem = "Ice";
        break;
    case ElementKind::Teeth:
        stem = "Teeth";
        break;
    case ElementKind::FlipTeeth:
        stem = "Flipteeth1";
        break;
    case ElementKind::FixedBlock:
        stem = "FixBlock";
        break;
    case ElementKind::HorizontalBar:
        stem = "Horizontal Moving Bars01";
        break;
    case ElementKind::TeleportBox:
        stem = "Teleportingno";
        break;
    case ElementKind::TeleportHidden:
        stem = "Teleportinghide";
        break;
    case ElementKind::Rocket:
        stem = "Rocket";
        break;
    case ElementKind::Bomb:
        stem = pad() ? "Bomb" : "BombIphone";
        break;
    case ElementKind::BombHidden:
        stem = "Bombhide";
        break;
    case ElementKind::VerticalBar:
        stem = "VerticalBar";
        break;
    case ElementKind::Gun:
        stem = "Blazing Gun";
        break;
    case ElementKind::Clamp:
        stem = "Clamp1";
        break;
    case ElementKind::DraggableTeeth:
    case ElementKind::MovingTeeth:
    case ElementKind::Bullet:
        stem = "Moving Teeth";
        break;
    case ElementKind::BombParticle:
        stem = "BombParticle";
        break;
    case ElementKind::TitleBlock1:
        stem = "TitleWord1";
        break;
    case ElementKind::TitleBlock2:
        stem = "TitleWord2";
        break;
    case ElementKind::TitleBlock3:
        stem = "TitleWord3";
        break;
    case ElementKind::TitleBlock4:
        stem = "TitleWord4";
        break;
    case ElementKind::BarHolder1:
        stem = "Horizontal Moving Bars1";
        break;
    case ElementKind::BarHolder2:
        stem = "Horizontal Moving Bars";
        break;
    case ElementKind::WineBottle:
        stem = "Wine bottle";
        break;
    case ElementKind::GlueBlock:
        // The one image whose file is the same on every layout.
        return platform::Image::named("Glue Block.png");
    case ElementKind::RewardShell:
        stem = "Shell panel";
        break;
    // A kind without a case, `Jar` for one, gets the plain block picture; the jar's maker
    // therefore names its own files.
    default:
        stem = "Block";
        break;
    }
    return platform::Image::named(layoutImageName(stem));
}

// The one place in this code that creates a body. It tags the view, puts it in the parent if there
// is one, and links it to the body. `centre` is in screen points and becomes the body's origin.
b2Body* PhysicsElements::makeBody(const ElementPlacement& p, const b2BodyDef& definition,
                                  std::shared_ptr<platform::ImageView> view,
                                  platform::Point centre) {
    view->tag = tagOf(p.kind);
    if (p.parentView)
        p.parentView->addSubview(view);
    // Works on a copy, because position and view are filled in here and the caller's definition is
    // const.
    b2BodyDef def = definition;
    // Screen y grows downwards and world y upwards, so the conversion needs the screen height.
    def.position = worldFromScreen(static_cast<float>(centre.x), static_cast<float>(centre.y),
                                   landscapeScreenHeight());
    // The definition gets a bare pointer, while the shared handle goes to the parent view.
    Box2DAdapter::setView(def, view.get());
    b2Body* body = p.world->CreateBody(&def);
    return body;
}

// Makes view and body without fixtures; the caller must add the shape. A top left of (100, 60)
// with half sizes 40 and 20 puts the body's centre at (140, 80).
b2Body* PhysicsElements::defineBody(const ElementPlacement& p) {
    b2BodyDef def;
    def.type = p.isStatic ? b2_staticBody : b2_dynamicBody;
    def.allowSleep = true;
    def.awake = true;
    // This is the engine's continuous collision flag and has nothing to do with
    // `ElementKind::Bullet`.
    def.bullet = elementsAreBullets();
    auto view = platform::ImageView::make(
        platform::Rect::make(p.topLeft.x, p.topLeft.y, 2 * p.halfWidth, 2 * p.halfHeight),
        getImageWithTag(p.kind));
    b2Body* body = makeBody(p, def, view, {p.topLeft.x + p.halfWidth, p.topLeft.y + p.halfHeight});
    turnToStartAngle(body, p);
    return body;
}

// The round counterpart of `defineBody`: it measures by `radius`, not by the half sizes, does not
// apply the placement's angle, and keeps the body from falling asleep.
b2Body* PhysicsElements::defineBallBody(const ElementPlacement& p) {
    b2BodyDef def;
    def.type = p.isStatic ? b2_staticBody : b2_dynamicBody;
    def.allowSleep = false;
    def.awake = true;
    def.bullet = elementsAreBullets();
    // Bottles are circles and would roll on and on. The engine divides the spin by 1 + step ×
    // damping, so with steps of 1/60 s a value of 15 leaves 1 / 1.25 = 80% of it after each step.
    def.angularDamping = p.kind == ElementKind::WineBottle ? 15.0f : 0.0f;
    auto view = platform::ImageView::make(
        platform::Rect::make(p.topLeft.x, p.topLeft.y, 2 * p.radius, 2 * p.radius),
        getImageWithTag(p.kind));
    return makeBody(p, def, view, {p.topLeft.x + p.radius, p.topLeft.y + p.radius});
}

b2Body* PhysicsElements::addBlockWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // Height is tested first: half sizes of 100 by 40 give "BlockDouble", 100 by 20 give
    // "BlockLarge", and 40 by 20 keep the picture from `defineBody`.
    if (p.halfHeight > 20)
        setImage(body, platform::Image::named(layoutImageName("BlockDouble")));
    else if (p.halfWidth >= 100)
        setImage(body, platform::Image::named(layoutImageName("BlockLarge")));
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f});
    return body;
}

// Whether the body is really static depends on `isStatic` in the placement, not on this method.
b2Body* PhysicsElements::addstaticBoxWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addIceWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // The engine takes the geometric mean of the two frictions in a contact: ice on a block slides
    // with √(0.2 × 0.15), about 0.17.
    addBox(body, p.halfWidth, p.halfHeight, {0.2f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addTeethWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    addBox(body, p.halfWidth, p.halfHeight, {0.2f, 1.0f});
    // The same box again with the engine's default material: the teeth carry two fixtures.
    b2PolygonShape box;
    // Both boxes have density 1, so a dynamic piece weighs twice what its size suggests. Whatever
    // touches it can form a contact with each fixture, so one touch may appear as two pairs.
    box.SetAsBox(p.halfWidth / kPointsPerMetre, p.halfHeight / kPointsPerMetre);
    body->CreateFixture(&box, 1.0f);
    return body;
}

b2Body* PhysicsElements::addFlipTeethWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // The strip belongs to the body's own top edge, so it turns along with the body in
    // `flipTeeth`.
    addMainAndStrip(body, p.halfWidth, p.halfHeight, {0.1f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addFixBlockWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // Bar holders are built here too, but keep the frame and picture that `defineBody` gave them.
    bool holder = p.kind == ElementKind::BarHolder1 || p.kind == ElementKind::BarHolder2;
    if (auto* view = viewOf(body); view && !holder) {
        // The view grows upwards over the block; the screens never move a fixed block's view,
        // so the band stays above it.
        float band = pad() ? 24.0f : 12.0f;
        // The view's centre no longer matches the body's. On a phone, a top at 100 and a half
        // height of 20 give a view from 88 to 140, centred on 114, while the body sits at 120.
        view->setFrame(platform::Rect::make(p.topLeft.x, p.topLeft.y - band, 2 * p.halfWidth,
                                            2 * p.halfHeight + band));
        const char* stem = "FixBlock1a";
        // Width matters just for tall blocks: half sizes of 30 by 60 give "FixBlock3", 80 by 60
        // give "FixBlock2a", and a half height up to 40 gives "FixBlock1a" at any width.
        if (p.halfHeight > 40)
            stem = p.halfWidth < 40 ? "FixBlock3" : "FixBlock2a";
        view->setImage(platform::Image::named(layoutImageName(stem)));
    }
    addMainAndStrip(body, p.halfWidth, p.halfHeight, {0.1f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addGlueBlockWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    if (p.kind != ElementKind::BarHolder1 && p.kind != ElementKind::BarHolder2)
        setImage(body, platform::Image::named("Glue Block.png"));
    addMainAndStrip(body, p.halfWidth, p.halfHeight, {0.1f, 1.0f});
    return body;
}

namespace {
// `imageNumber` comes from the placement's `extra` and becomes part of the file name, so it must
// match an existing picture; `startPictures` lists 1 and 2.
void startTeleportLook(b2Body* body, std::int32_t imageNumber) {
    auto* view = viewOf(body);
    if (!view)
        return;
    view->setImage(platform::Image::named(
        PhysicsElements::layoutImageName("TeleportingBlock" + std::to_string(imageNumber))));
    // The cell and its centre shrink together: 160 by 40 around (80, 20) becomes 80 by 20 around
    // (40, 10).
    float d = layoutDivisor();
    playEndless(*view, "TeleportingBlockAnim.png", {160 / d, 40 / d}, {80 / d, 20 / d}, 12, 0.7f,
                "teleporting block", AnimationSheet::TeleportingBlock);
}
} // namespace

b2Body* PhysicsElements::addTeleBoxWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    startTeleportLook(body, p.extra);
    float hw = p.halfWidth, hh = p.halfHeight;
    // Half the width of the top: a half width of 70 gives 70 - 20 = 50, so the solid part narrows
    // from 140 points at the bottom to 100 at the top.
    float t = hw - hw / 3.5f;
    float zone = pad() ? 100.0f : 50.0f;
    addPolygon(body, {{-hw, -hh}, {hw, -hh}, {t, hh}, {-t, hh}}, {0.1f, 1.0f});
    // The zone above the box notices pieces without stopping them. Its density of 0 keeps it from
    // adding weight or raising the centre of mass.
    addPolygon(body, {{-t, hh}, {t, hh}, {t, hh + zone}, {-t, hh + zone}}, {0.1f, 0.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addTeleBoxSWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    startTeleportLook(body, p.extra);
    float hw = p.halfWidth, hh = p.halfHeight;
    float t = hw - hw / 3.5f;
    // Unlike `addTeleBoxWithWorld`, this shape stays within the piece's own height: a full-width
    // base with a narrower solid cap and no sensor. The half height must exceed half the cap, or
    // the base vanishes.
    float cap = pad() ? 20.0f : 8.0f;
    addPolygon(body, {{-hw, -hh}, {hw, -hh}, {hw, hh - cap}, {-hw, hh - cap}}, {0.1f, 1.0f});
    addPolygon(body, {{-t, hh - cap}, {t, hh - cap}, {t, hh}, {-t, hh}}, {0.1f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addRocketWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addBombWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    float hw = p.halfWidth, hh = p.halfHeight;
    // A half width of 30 gives a sensor cap reaching 20 to either side. The 10 points left free at
    // each end keep a taller neighbour standing against the bomb from counting as something on
    // top.
    float u = hw - hw / 3.0f;
    addPolygon(body, {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}, {0.1f, 1.0f});
    // The sensor cap tells the bomb whether something still rests on it.
    addPolygon(body, {{-u, hh}, {u, hh}, {u, hh + 10}, {-u, hh + 10}}, {0.1f, 1.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addVerticalBarWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f});
    return body;
}

b2Body* PhysicsElements::addGunBoxWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // The top left stays and the view grows downwards, so the picture hangs below the sensor box,
    // whose size is unchanged.
    if (auto* view = viewOf(body))
        view->setFrame(platform::Rect::make(p.topLeft.x, p.topLeft.y, 2 * p.halfWidth,
                                            2 * p.halfHeight + (pad() ? 40 : 22)));
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addClampBoxWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // Overrides the type chosen from `isStatic`. A kinematic body moves by its velocity and
    // ignores gravity and pushes; the engine pairs it with dynamic bodies, not with static or
    // other kinematic ones.
    body->SetType(b2_kinematicBody);
    auto* view = viewOf(body);
    // An `extra` of 1 plays the animation as drawn and 2 plays it mirrored; with other values the
    // still clamp picture stays.
    if (view && (p.extra == 1 || p.extra == 2)) {
        view->setImage(noImage());
        platform::Size cell = pad() ? platform::Size{128, 40} : platform::Size{64, 26};
        auto layer = playEndless(*view, "ClampAnim.png", cell, {cell.width / 2, cell.height / 2}, 3,
                                 0.2f, "ClampAnim", AnimationSheet::Clamp);
        if (layer && p.extra == 2)
            mirrorAboutVerticalAxis(*layer);
    }
    addBox(body, p.halfWidth, p.halfHeight, {0.15f, 1.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addMovingTeethWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // As a sensor it reaches the listener through `BeginContact` and `EndContact`; the engine does
    // not call `PreSolve` or `PostSolve` for sensors.
    addBox(body, p.halfWidth, p.halfHeight, {0.2f, 1.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addBulletWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBody(p);
    // Kinematic, so gravity does not bend its path, and with a sensor shape it passes through what
    // it hits; the hit is known from the contact alone.
    body->SetType(b2_kinematicBody);
    addBox(body, p.halfWidth, p.halfHeight, {0.2f, 1.0f, 0, true});
    return body;
}

b2Body* PhysicsElements::addWineBottle(const ElementPlacement& p) {
    b2Body* body = defineBallBody(p);
    // The engine uses the larger restitution of the two fixtures, so a bottle keeps its slight
    // bounce of 0.1 even on pieces that have none.
    addCircle(body, p.radius, {0.2f, 1.0f, 0.1f});
    return body;
}

b2Body* PhysicsElements::addBombParticleWithWorld(const ElementPlacement& p) {
    b2Body* body = defineBallBody(p);
    addCircle(body, p.radius, {0.2f, 1.0f, 0.2f});
    return body;
}

b2Body* PhysicsElements::addRewardBody(const ElementPlacement& p) {
    b2Body* body = defineBallBody(p);
    body->SetType(b2_kinematicBody);
    if (auto* view = viewOf(body)) {
        view->setImage(noImage());
        platform::Size cell = pad() ? platform::Size{45, 45} : platform::Size{30, 30};
        // The cell size is fixed per layout and does not follow the radius; the position (radius,
        // radius) keeps it in the middle of the view.
        playEndless(*view, "ShellRotateAnim.png", cell, {p.radius, p.radius}, 20, 1.0f,
                    "ShellRotateAnim", AnimationSheet::ShellRotate);
    }
    addCircle(body, p.radius, {0.2f, 1.0f, 0, true});
    return body;
}

// `word` must be 1 to 4, as it indexes the table below without a check. The collision outlines
// have fixed sizes; the placement's half sizes affect the view and the body's centre.
b2Body* PhysicsElements::makeTitleBlock(const ElementPlacement& p, int word) {
    struct Word {
        float eTablet, fTablet, ePhone, fPhone;
    };
    static const Word words[] = {
        {30, 30, 15, 15}, {15, 15, 7, 7.5f}, {20, 20, 10, 10}, {30, 30, 15, 15}};
    const Word& w = words[word - 1];
    float e = pad() ? w.eTablet : w.ePhone;
    float f = pad() ? w.fTablet : w.fPhone;
    float width = 2 * p.halfWidth + e;
    // The extra height is scaled by the piece's proportions. On a tablet, word 1 with half sizes
    // 120 and 60 becomes 270 wide and 120 + 30 × 60 / 120 = 135 high, still two to one.
    // `halfWidth` must not be zero.
    float height = 2 * p.halfHeight + f * p.halfHeight / p.halfWidth;
    auto view = platform::ImageView::make(
        platform::Rect::make(p.topLeft.x, p.topLeft.y, width, height),
        platform::Image::named(layoutImageName("TitleWord" + std::to_string(word))));
    b2BodyDef def;
    def.type = p.isStatic ? b2_staticBody : b2_dynamicBody;
    def.allowSleep = true;
    def.bullet = elementsAreBullets();
    // Centred on the enlarged view, so the extra margin is spread evenly around the outline.
    b2Body* body = makeBody(p, def, view, {p.topLeft.x + width / 2.0, p.topLeft.y + height / 2.0});
    turnToStartAngle(body, p);
    // The outlines below are in tablet points; on a phone, 122 becomes 48.8.
    float s = pad() ? 1.0f : 0.4f;
    Material m{0.1f, 1.0f};
    switch (word) {
    case 1:
        addPolygon(body, {{-122, -60}, {122, -60}, {122, 40}, {60, 60}, {-100, 60}}, m, s);
        break;
    case 2:
        addPolygon(body, {{-70, -40}, {80, -40}, {80, 20}, {50, 40}, {-70, 40}, {-80, 0}}, m, s);
        break;
    case 3:
        addPolygon(body, {{-42, -40}, {42, -40}, {15, 40}, {-15, 40}}, m, s);
        break;
    default:
        // The fourth outline has a notch in its top, which a single convex polygon would fill. Two
        // polygons meeting at (-30, -60) leave it open.
        addPolygon(body, {{-30, -60}, {152, -60}, {152, 40}, {80, 60}, {0, 60}}, m, s);
        addPolygon(body, {{-110, -60}, {-30, -60}, {-30, 20}, {-90, 60}, {-152, 40}}, m, s);
        break;
    }
    return body;
}

b2Body* PhysicsElements::addTitleBlock1WithWorld(const ElementPlacement& p) {
    return makeTitleBlock(p, 1);
}
b2Body* PhysicsElements::addTitleBlock2WithWorld(const ElementPlacement& p) {
    return makeTitleBlock(p, 2);
}
b2Body* PhysicsElements::addTitleBlock3WithWorld(const ElementPlacement& p) {
    return makeTitleBlock(p, 3);
}
b2Body* PhysicsElements::addTitleBlock4WithWorld(const ElementPlacement& p) {
    return makeTitleBlock(p, 4);
}

// Builds the jar as a stack of views on one body and stores the fish and water views in the shared
// jar scene, where other code can animate them. It does not store the body there; the caller gets
// it back.
b2Body* PhysicsElements::addJarWithWorld(const ElementPlacement& p) {
    float d = layoutDivisor();
    auto& jar = jarScene();
    auto jarView = platform::ImageView::make(
        platform::Rect::make(p.topLeft.x, p.topLeft.y, 2 * p.halfWidth, 2 * p.halfHeight),
        platform::Image::named(layoutImageName("JarTransparent")));
    jarView->tag = tagOf(ElementKind::Jar);
    if (p.parentView)
        p.parentView->addSubview(jarView);

    // The scene has room for one fish and one water view, so those of an earlier jar are stopped
    // and detached before the handles are replaced.
    for (auto* old : {&jar.jarFishView, &jar.jarWaterView}) {
        if (*old) {
            (*old)->layer()->removeAllAnimations();
            (*old)->removeFromSuperview();
            old->reset();
        }
    }
    // In the jar view's own coordinates, hence the origin of zero.
    platform::Rect inside = platform::Rect::make(0, 0, 2 * p.halfWidth, 2 * p.halfHeight);
    jar.jarFishView = platform::ImageView::make(inside, noImage());
    jarView->addSubview(jar.jarFishView);
    jar.jarWaterView = platform::ImageView::make(inside, noImage());
    // Moves the water vertically, to 36 points on a tablet and 18 on a phone, and leaves it
    // centred from side to side.
    jar.jarWaterView->setCenter({jar.jarWaterView->center().x, 36 / d});
    jarView->addSubview(jar.jarWaterView);
    // Added last, so the glass is drawn over fish and water.
    jarView->addSubview(
        platform::ImageView::make(inside, platform::Image::named(layoutImageName("Jar"))));

    auto* service = sharedServices().animationPlayer.get();
    // Ready acts as a one-time start signal: the block below sets Idle, so a jar built later
    // starts no fish or water here until the state is Ready again.
    if (jar.fishAnimState == phaseValue(FishAnim::Ready) && service) {
        clearAnimations(*jar.jarFishView);
        std::uint32_t coin = platform::Random::arc4random();
        auto fish = service->playAnimation("Fish_Idle_LeftAnim.png", *jar.jarFishView,
                                           {200 / d, 200 / d}, {50 / d, 50 / d}, elementsMediaNow(),
                                           1, 17, 0.7f, Animation::kForever,
                                           "Fish_Anim" + std::to_string(phaseValue(FishAnim::Idle)),
                                           static_cast<std::int32_t>(AnimationSheet::FishIdleLeft));
        if (fish) {
            // An even draw turns the fish to face the other way, so jars do not all start alike.
            if (coin % 2 == 0)
                mirrorAboutVerticalAxis(*fish);
            // The layer is made half as wide and high as its sheet cell, 100 against 200 points on
            // a tablet.
            fish->setBounds(platform::Rect::make(0, 0, 100 / d, 100 / d));
        }
        jar.fishAnimState = phaseValue(FishAnim::Idle);
        if (auto* player = sharedServices().audioPlayer.get()) {
            // Silences earlier fish sounds first, so that the idle sound, started about half the
            // time, does not overlap them.
            player->stopAllFishSounds();
            if (platform::Random::random() % 2 == 0)
                player->playAudioWithID(SoundId::FishIdle);
        }
        clearAnimations(*jar.jarWaterView);
        service->playAnimation("StaticWaterAnim.png", *jar.jarWaterView, {100 / d, 100 / d},
                               {50 / d, 50 / d}, elementsMediaNow(), 1, 9, 1.0f,
                               Animation::kForever, "WaterStaticAnim",
                               static_cast<std::int32_t>(AnimationSheet::StaticWater));
    }

    b2BodyDef def;
    def.type = p.isStatic ? b2_staticBody : b2_dynamicBody;
    def.allowSleep = true;
    def.awake = true;
    // The jar stays out of continuous collision with moving bodies whatever `elementsAreBullets`
    // says.
    def.bullet = false;
    // `makeBody` tags the view from the placement's kind, so a copy marked as a jar keeps the tag
    // right whatever kind the caller passed.
    ElementPlacement asJar = p;
    asJar.kind = ElementKind::Jar;
    b2Body* body =
        makeBody(asJar, def, jarView, {p.topLeft.x + p.halfWidth, p.topLeft.y + p.halfHeight});
    turnToStartAngle(body, p);
    // Lighter than the blocks, which have density 1.
    Material glass{0.1f, 0.3f};
    // The shape has a fixed size, 100 points square on a tablet and 50 on a phone, and does not
    // follow the placement's half sizes.
    addPolygon(body, {{-50 / d, -48 / d}, {50 / d, -48 / d}, {50 / d, 50 / d}, {-50 / d, 50 / d}},
               glass);
    // The bottom is made last so that the engine lists it first.
    addPolygon(body, {{-45 / d, -50 / d}, {45 / d, -50 / d}, {50 / d, -48 / d}, {-50 / d, -48 / d}},
               glass);
    return body;
}

// Turns one set of teeth over in place: state, picture, sound, then body. An index out of range or
// an empty slot changes nothing.
void PhysicsElements::flipTeeth(int index) {
    auto& state = levelState();
    if (!groupIndexInRange(index, kGroupCapacity, "flip teeth"))
        return;
    // Converted after the range check, because a negative index would turn into a huge one.
    auto slot = static_cast<std::size_t>(index);
    b2Body* body = state.flipTeethBody[slot];
    if (!body)
        return;
    state.flipTeethTurn[slot] = kFlipTurn;
    // Zero means not flipped, so calls alternate between the two pictures and sounds.
    bool nowFlipped = state.flipTeethFlipped[slot] == 0;
    state.flipTeethFlipped[slot] = nowFlipped ? 1 : 0;
    if (auto* view = viewOf(body)) {
        view->setImage(
            platform::Image::named(layoutImageName(nowFlipped ? "Flipteeth2" : "Flipteeth1")));
        // Teeth beyond the left or right edge of the screen flip silently; the limit is the
        // layout's landscape width in points.
        float limit = pad() ? 1024.0f : 480.0f;
        double x = view->center().x;
        if (x > 0 && x < limit)
            playElementSound(nowFlipped ? SoundId::FlipTeethOpen : SoundId::FlipTeethClose);
    }
    // The body's origin is the middle of the box, so the teeth turn on the spot and the strip
    // moves to the opposite side.
    body->SetTransform(body->GetPosition(), body->GetAngle() + state.flipTeethTurn[slot]);
    // Setting the transform does not wake a sleeping body, which would otherwise take no part in
    // the next step.
    body->SetAwake(true);
}

// Hangs a small block above the jar on a hinge. Nothing happens without a jar or when the jar
// belongs to another world, since a joint must connect bodies of the world that creates it.
void PhysicsElements::createParachuteEffect(b2World* world, platform::View* parentView) {
    b2Body* jar = jarScene().jarBody;
    if (!jar || jar->GetWorld() != world)
        return;
    float H = landscapeScreenHeight();
    b2Vec2 j = jar->GetPosition();
    // Back from metres with y up to screen points with y down, the form a placement needs.
    float cx = kPointsPerMetre * j.x;
    float cy = H - kPointsPerMetre * j.y;
    ElementPlacement block;
    block.world = world;
    block.parentView = parentView;
    block.kind = ElementKind::ParachuteBlock;
    if (pad()) {
        // On a tablet the 40-point block is centred 30 points above the jar's centre (-50 + 20);
        // on a phone the 20-point block is 20 above it (-30 + 10).
        block.topLeft = {cx - 20, cy - 50};
        block.halfWidth = block.halfHeight = 20;
    } else {
        block.topLeft = {cx - 10, cy - 30};
        block.halfWidth = block.halfHeight = 10;
    }
    b2Body* parachute = addBlockWithWorld(block);
    // Kept so that other code can find the block; a second call replaces the stored pointer.
    powerUpFlags().parachuteBody = parachute;
    b2RevoluteJointDef hinge;
    hinge.bodyA = jar;
    hinge.bodyB = parachute;
    // Anchors are in metres in each body's own axes: one metre above the jar's centre, and the
    // block's centre. A tilted jar carries its anchor round with it.
    hinge.localAnchorA.Set(0.0f, 1.0f);
    hinge.localAnchorB.Set(0.0f, 0.0f);
    hinge.referenceAngle = 0.0f;
    // The block starts out overlapping the jar's shape, and collisions between the two would push
    // them apart against the hinge.
    hinge.collideConnected = false;
    world->CreateJoint(&hinge);
}

// Welds the bodies at the origin of `bodyA`. The world owns the returned joint and destroys it
// when either body is destroyed, so a stored pointer must not outlive them.
b2Joint* PhysicsElements::createGlueEffect(b2Body* bodyA, b2Body* bodyB, b2World* world) {
    b2WeldJointDef def = Box2DAdapter::weldJointDef(bodyA, bodyB, bodyA->GetPosition());
    return world->CreateJoint(&def);
}

void PhysicsElements::createRopeWithBodyA(b2Body* bodyA, const b2Vec2& anchorA, b2Body* bodyB,
                                          const b2Vec2& anchorB, float sag, b2World* world,
                                          platform::View* parentView) {
    // Measured between the anchors in world coordinates, so the bodies must already be in place. A
    // distance of 4 m with a `sag` of 1.1 hands the joint definition a length of 4.4 m.
    float distance = (bodyB->GetWorldPoint(anchorB) - bodyA->GetWorldPoint(anchorA)).Length();
    b2DistanceJointDef def =
        Box2DAdapter::ropeJointDef(bodyA, anchorA, bodyB, anchorB, sag * distance);
    b2Joint* joint = world->CreateJoint(&def);
    for (b2Body* body : {bodyA, bodyB}) {
        platform::View* view = Box2DAdapter::viewOf(body);
        // An end without a view, such as a bare anchor body, gets no knot but still holds the
        // rope.
        if (!view)
            continue;
        auto knot = platform::ImageView::make(platform::Rect::make(0, 0, 17, 17),
                                              platform::Image::named("Rope Joint.png"));
        // The knot sits at the middle of the view whatever the anchor is, and as a subview it
        // moves and turns with its piece.
        knot->setCenter({view->bounds().size.width / 2, view->bounds().size.height / 2});
        view->addSubview(knot);
    }
    // Gets a shared handle from the bare pointer without creating a second owner. A parent view
    // passed in must already be held by a shared pointer.
    std::shared_ptr<platform::View> sheet =
        parentView ? parentView->shared_from_this() : std::shared_ptr<platform::View>();
    // The level's list keeps the rope after this method returns; the joint itself belongs to the
    // world.
    levelState().ropes.push_back(VRope::initWithRopeJoint(joint, sheet));
}
