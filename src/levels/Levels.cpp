/*
 * Turns a level layout into bodies, views and ropes, and enters its moving parts in the shared
 * level state. The entry points clear what the last build left, settle which device layout applies
 * and meet in buildLayout, which places the elements in file order, reorders the views and marks
 * the level as in play. Elements are known by their 1-based number, which is also their index in
 * the list of bodies, and ropes find their ends through it. loadResources must run before each
 * build, since a build needs the element maker and adds to the shared groups without emptying
 * them.
 */
#include "levels/Levels.h"

#include "physics/Box2DAdapter.h"
#include "physics/PhysicsElements.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "shared/AppStatus.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/Units.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using Maker = LevelElement::Maker;

// The heights the y values of the files are measured against; place subtracts from them to get a
// distance from the bottom of the screen.
constexpr float kTabletHeight = 768.0f;
constexpr float kPhoneHeight = 320.0f;
// Half of what a tall phone has beyond the 480 points of the phone layout: (568 - 480) / 2 = 44,
// which centres the layout on the wider screen.
constexpr int kTallPhoneOffset = 44;

} // namespace

Levels::Levels() = default;
Levels::~Levels() = default;

void Levels::loadResources() {
    objPhysicsElements = std::make_unique<PhysicsElements>();
    platform::Rect bounds = platform::Screen::main().bounds();
    // The sides are swapped because the screen reports its long side as the height, while levels
    // lie on their side: screenSize.height is the short one.
    screenSize = {bounds.size.height, bounds.size.width};
    // registerMachine adds each machine at the current count of its group, so the groups have to
    // be reset here; the build methods do not do it.
    levelState().resetForLevelLoad();
    // The previous level's jar went with its world; no reader may find it.
    jarScene().jarBody = nullptr;
    jarScene().groundBoxBody = nullptr;
}

// After this a build returns an error until loadResources has run again.
void Levels::destroyResources() {
    objPhysicsElements.reset();
}

// Clears the entry instead of erasing it, so that the later bodies keep their element numbers.
// Code that reads the list has to expect null entries.
void Levels::forgetBody(const b2Body* body) {
    for (auto& known : bodies)
        if (known == body)
            known = nullptr;
}

Levels::BuildResult Levels::createLevel(int level, b2World* world, platform::View* view) {
    return build(level, true, world, view);
}

Levels::BuildResult Levels::createLevelForIphone(int level, b2World* world, platform::View* view) {
    // Set anew for each build, so an offset from an earlier tall phone build does not carry over.
    // The tolerance is so small that in effect only a height of exactly 568 counts as tall.
    offset_iPhone5 = 0;
    if (std::fabs(platform::Screen::main().bounds().size.height - 568.0) < DBL_EPSILON)
        offset_iPhone5 = kTallPhoneOffset;
    return build(level, false, world, view);
}

Levels::BuildResult Levels::createLevelForDevice(int level, b2World* world, platform::View* view) {
    return appStatus().deviceIsPad ? createLevel(level, world, view)
                                   : createLevelForIphone(level, world, view);
}

// Everything kept from the last build is cleared before the first check, so a build that fails
// early leaves no bodies, an empty layout and no level in play.
Levels::BuildResult Levels::build(int level, bool pad, b2World* world, platform::View* view) {
    jarScene().levelInPlay = 0;
    bodies.clear();
    shellsMade = 0;
    verticalBarsMade = 0;
    built = LevelLayout{};
    // A level that does not exist builds nothing and is not in play.
    if (level < kFirstLevel || level > kLastLevel)
        return {false, "There is no level " + std::to_string(level)};
    if (!objPhysicsElements || !world)
        return {false, "The builder needs its resources and a world"};
    std::string error;
    auto layout = LevelLayout::load(pad ? "tablet" : "phone", level, error);
    if (!layout)
        return {false, error};
    return buildLayout(std::move(*layout), pad, world, view);
}

// Takes the same path as build but for reading the file. The layout's own name decides between pad
// and phone, and a layout that disagrees with the device flag is refused before anything is
// placed.
Levels::BuildResult Levels::createLevelFromLayout(LevelLayout layout, b2World* world,
                                                  platform::View* view) {
    jarScene().levelInPlay = 0;
    bodies.clear();
    shellsMade = 0;
    verticalBarsMade = 0;
    built = LevelLayout{};
    bool pad = layout.layout == "tablet";
    if (pad != appStatus().deviceIsPad)
        return {false, "A " + layout.layout + " layout cannot be built on this device"};
    offset_iPhone5 = 0;
    if (!pad && std::fabs(platform::Screen::main().bounds().size.height - 568.0) < DBL_EPSILON)
        offset_iPhone5 = kTallPhoneOffset;
    if (!objPhysicsElements || !world)
        return {false, "The builder needs its resources and a world"};
    return buildLayout(std::move(layout), pad, world, view);
}

// Stops at the first element that fails. What was placed before it stays in the world, and the
// level is not marked as in play because commonTail is not reached.
Levels::BuildResult Levels::buildLayout(LevelLayout layout, bool pad, b2World* world,
                                        platform::View* view) {
    built = std::move(layout);
    // One slot more than there are elements, as numbers start at 1: three elements give slots 0 to
    // 3, and slot 0 stays null.
    bodies.assign(built.elements.size() + 1, nullptr);
    for (std::size_t i = 0; i < built.elements.size(); ++i) {
        std::string error = place(built.elements[i], static_cast<int>(i) + 1, pad, world, view);
        if (!error.empty())
            return {false, error};
    }
    // Has to wait until all elements are placed, since it works on the finished order of the
    // views.
    drawFixedBlocksBehind(view);
    commonTail(pad);
    return {true, {}};
}

void Levels::drawFixedBlocksBehind(platform::View* view) {
    // Each maker puts its view in front of the earlier ones, so a fixed block made after the
    // pieces resting on it would draw its grass band over them. The pieces the player moves
    // lie in front of the ground they rest on: fixed blocks go behind every other element, in
    // their own order. Every other element keeps the order it was made in; a reward shell,
    // made after the ice that holds it, stays in front of it, where the player can see it.
    if (!view)
        return;
    const auto& views = view->subviews();
    // Gives the size of the list for a view that is not a direct child, an index the callers can
    // tell from a real one.
    auto indexOf = [&](const platform::View* v) {
        auto it = std::find_if(views.begin(), views.end(),
                               [v](const auto& child) { return child.get() == v; });
        return static_cast<std::size_t>(it - views.begin());
    };
    // Becomes the lowest index held by an element's view. Views below it that belong to no element
    // stay behind the fixed blocks.
    std::size_t back = views.size();
    for (b2Body* body : bodies)
        if (platform::View* v = body ? Box2DAdapter::viewOf(body) : nullptr)
            back = std::min(back, indexOf(v));
    // Element n is at n - 1 in the layout but at n in bodies. Ropes and forgotten bodies have a
    // null entry and are passed over.
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        Maker maker = built.elements[n - 1].maker;
        platform::View* v = bodies[n] ? Box2DAdapter::viewOf(bodies[n]) : nullptr;
        if (maker != Maker::FixedBlock || !v)
            continue;
        std::size_t at = indexOf(v);
        if (at >= views.size())
            continue;
        // A shared pointer of its own keeps the view alive while the list it was found in changes.
        std::shared_ptr<platform::View> keep = views[at];
        // Raising the index after each insert keeps the fixed blocks in order. With block, fixed
        // A, block, fixed B at 0 to 3, A goes to 0 and B to 1, and the two blocks follow.
        view->insertSubview(keep, back++);
    }
}

// Returns an empty string on success, or the text of the error. The number is the element's
// 1-based place in the file and the slot its body is stored in.
std::string Levels::place(const LevelElement& e, int number, bool pad, b2World* world,
                          platform::View* view) {
    PhysicsElements& f = *objPhysicsElements;
    float layoutHeight = pad ? kTabletHeight : kPhoneHeight;
    float H = static_cast<float>(screenSize.height);
    // Every y is the screen height less a constant of the level; x on phones moves with the
    // tall phone's offset.
    float y = e.absoluteY ? e.y : H - (layoutHeight - e.y);
    // On a tall phone an x of 100 becomes 144; the tablet ignores the offset.
    float x = pad ? e.x : static_cast<float>(offset_iPhone5) + e.x;
    // The element's own y is raised by its full height, so a half height of 20 moves it up 40
    // points. Bottles and shells are sized by their radius, so theirs is used instead.
    if (e.duplicateOf > 0) {
        // A repeat of an earlier placement stands in the free row just above it.
        y -=
            2 * (e.maker == Maker::WineBottle || e.maker == Maker::Shell ? e.radius : e.halfHeight);
    }

    ElementPlacement p;
    p.world = world;
    p.parentView = view;
    p.topLeft = {x, y};
    p.halfWidth = e.halfWidth;
    p.halfHeight = e.halfHeight;
    p.radius = e.radius;
    // The flag keeps an angle of 0 given in the file apart from no angle at all.
    if (e.angle) {
        p.setAngle = true;
        p.angle = *e.angle;
    }

    b2Body* body = nullptr;
    switch (e.maker) {
    case Maker::GroundBox:
        // The ground ignores the position and size in the file and spans the screen: 2 x 512 =
        // 1024 points on the tablet, 2 x 240 = 480 on a phone and 2 x (44 + 240) = 568 on a tall
        // phone.
        p.topLeft = {0, H - (layoutHeight - (pad ? 703.0f : 290.0f))};
        p.halfWidth = pad ? 512.0f : static_cast<float>(offset_iPhone5) + 240.0f;
        p.halfHeight = 25;
        p.isStatic = true;
        p.kind = ElementKind::StaticBox;
        body = f.addstaticBoxWithWorld(p);
        jarScene().groundBoxBody = body;
        break;
    case Maker::Block:
        // An ice block still goes through the block maker; only its kind changes.
        p.kind = e.iceKind ? ElementKind::Ice : ElementKind::Block;
        body = f.addBlockWithWorld(p);
        break;
    case Maker::Ice:
        p.kind = ElementKind::Ice;
        body = f.addIceWithWorld(p);
        break;
    case Maker::FixedBlock:
        p.kind = ElementKind::FixedBlock;
        p.isStatic = true;
        body = f.addFixBlockWithWorld(p);
        break;
    case Maker::Teeth:
        p.kind = ElementKind::Teeth;
        p.isStatic = true;
        body = f.addTeethWithWorld(p);
        break;
    case Maker::FlipTeeth:
        p.kind = ElementKind::FlipTeeth;
        body = f.addFlipTeethWithWorld(p);
        break;
    case Maker::TeleportExit:
        p.kind = ElementKind::TeleportBox;
        // The extra value depends on the maker: the image for both teleport ends, the side for a
        // clamp.
        p.extra = e.image;
        body = f.addTeleBoxWithWorld(p);
        break;
    case Maker::TeleportEntry:
        p.kind = ElementKind::TeleportBox;
        p.extra = e.image;
        body = f.addTeleBoxSWithWorld(p);
        break;
    case Maker::Rocket:
        p.kind = ElementKind::Rocket;
        body = f.addRocketWithWorld(p);
        break;
    case Maker::Bomb:
        p.kind = ElementKind::Bomb;
        body = f.addBombWithWorld(p);
        break;
    case Maker::VerticalBar:
        p.kind = ElementKind::VerticalBar;
        p.isStatic = true;
        body = f.addVerticalBarWithWorld(p);
        break;
    case Maker::Gun:
        p.kind = ElementKind::Gun;
        p.isStatic = true;
        body = f.addGunBoxWithWorld(p);
        break;
    case Maker::Clamp:
        p.kind = ElementKind::Clamp;
        p.isStatic = true;
        p.extra = e.side;
        body = f.addClampBoxWithWorld(p);
        break;
    case Maker::MovingTeeth:
        p.kind = ElementKind::MovingTeeth;
        p.isStatic = true;
        body = f.addMovingTeethWithWorld(p);
        break;
    case Maker::GlueBlock:
        p.kind = ElementKind::GlueBlock;
        body = f.addGlueBlockWithWorld(p);
        break;
    case Maker::Jar:
        // The size of a jar is fixed by the device, 100 points across on the tablet and 50 on
        // phones, whatever the file says.
        p.halfWidth = p.halfHeight = pad ? 50.0f : 25.0f;
        body = f.addJarWithWorld(p);
        jarScene().jarBody = body;
        break;
    case Maker::WineBottle:
        p.kind = ElementKind::WineBottle;
        body = f.addWineBottle(p);
        break;
    case Maker::Shell:
        p.kind = ElementKind::RewardShell;
        p.isStatic = true;
        body = f.addRewardBody(p);
        break;
    case Maker::Rope: {
        b2Body* a = bodies[static_cast<std::size_t>(e.bodyA)];
        b2Body* b = bodies[static_cast<std::size_t>(e.bodyB)];
        // An end without a body means no rope, but it is not an error: the level goes on building.
        // A rope has no body of its own, so its slot in bodies stays null.
        if (!a || !b)
            return {};
        // The drawn rope has a point every 12 points of its length; a rope longer than the
        // level can show would only cost time.
        float length = e.sag * kPointsPerMetre * b2Distance(a->GetPosition(), b->GetPosition());
        // Written as a negated comparison so that a length that is not a number is refused as
        // well.
        if (!(length / 12 <= LevelLayout::kMaxRopePoints))
            return built.layout + " level " + std::to_string(built.level) + ": element " +
                   std::to_string(number) + " (rope) would be " +
                   std::to_string(static_cast<long long>(length)) +
                   " points long; a rope may be at most " +
                   std::to_string(12 * LevelLayout::kMaxRopePoints);
        f.createRopeWithBodyA(a, b2Vec2(0, 0), b, b2Vec2(0, 0), e.sag, world, view);
        return {};
    }
    }
    bodies[static_cast<std::size_t>(number)] = body;
    registerMachine(e, body, pad);
    return {};
}

// Adds a placed machine to its group in the level state: the count is the next free index, and it
// goes up only once the entry is filled. A machine beyond the capacity keeps its body in the world
// but gets no entry.
void Levels::registerMachine(const LevelElement& e, b2Body* body, bool pad) {
    auto& s = levelState();
    // Returns the capacity itself when the group is full, which fails the test against
    // kGroupCapacity in each case below.
    auto slotOf = [](std::int32_t count, const char* group) {
        return groupIndexInRange(count, kGroupCapacity, group) ? static_cast<std::size_t>(count)
                                                               : kGroupCapacity;
    };
    std::size_t i = kGroupCapacity;
    switch (e.maker) {
    case Maker::Teeth:
        if ((i = slotOf(s.teethCount, "teeth")) < kGroupCapacity) {
            s.teethBody[i] = body;
            s.teethCount += 1;
        }
        break;
    case Maker::FlipTeeth:
        if ((i = slotOf(s.flipTeethCount, "flip teeth")) < kGroupCapacity) {
            s.flipTeethBody[i] = body;
            s.flipTeethTick[i] = e.phase;
            // Turned over while its own index is not yet counted.
            if (e.startFlipped)
                objPhysicsElements->flipTeeth(static_cast<int>(i));
            s.flipTeethCount += 1;
        }
        break;
    case Maker::Rocket:
        if ((i = slotOf(s.rocketCount, "rocket")) < kGroupCapacity) {
            s.rocketBody[i] = body;
            s.rocketGoesRight[i] = e.goesRight ? 1 : 0;
            s.rocketCount += 1;
        }
        break;
    case Maker::TeleportExit:
        // The count is left alone here, so the entry that follows lands on the same index and
        // completes the pair: the first exit and entry both take index 0, and then the count
        // becomes 1. An exit must therefore come directly before its entry.
        if ((i = slotOf(s.teleportCount, "teleport")) < kGroupCapacity)
            s.teleportExitBody[i] = body;
        break;
    case Maker::TeleportEntry:
        if ((i = slotOf(s.teleportCount, "teleport")) < kGroupCapacity) {
            s.teleportEntryBody[i] = body;
            s.teleportCount += 1;
        }
        break;
    case Maker::Bomb:
        if ((i = slotOf(s.bombCount, "bomb")) < kGroupCapacity) {
            s.bombBody[i] = body;
            s.bombCount += 1;
        }
        break;
    case Maker::VerticalBar:
        if ((i = slotOf(s.verticalMoverCount, "vertical mover")) < kGroupCapacity) {
            s.verticalMoverBody[i] = body;
            // Kept in points, although the body's position is in metres.
            s.verticalMoverBaseY[i] = kPointsPerMetre * body->GetPosition().y;
            // The first bar of a level and the later ones start with offsets and steps of opposite
            // sign.
            bool first = verticalBarsMade == 0;
            s.verticalMoverOffset[i] = first ? 0.02f : -0.04f;
            s.verticalMoverStep[i] = first ? 0.001f : -0.003f;
            s.verticalMoverCount += 1;
        }
        // Counts bars even when the group is full, so only the first one placed is treated as the
        // first.
        verticalBarsMade += 1;
        break;
    case Maker::Clamp:
        if ((i = slotOf(s.clampCount, "clamp")) < kGroupCapacity) {
            s.clampBody[i] = body;
            s.clampMovesRight[i] = e.side == 1 ? 1 : 0;
            s.clampCount += 1;
        }
        break;
    case Maker::Gun:
        if ((i = slotOf(s.gunCount, "gun")) < kGroupCapacity) {
            s.gunBody[i] = body;
            // The shift is subtracted from a body position, so it is in metres, and a positive one
            // moves the gun left. Position and angle are set together, after the maker has built
            // the body.
            b2Vec2 gunPos(body->GetPosition().x - e.shift, body->GetPosition().y);
            body->SetTransform(gunPos, e.gunAngle);
            s.gunTick[i] = 150;
            s.gunCount += 1;
        }
        break;
    case Maker::MovingTeeth:
        if ((i = slotOf(s.movingTeethCount, "moving teeth")) < kGroupCapacity) {
            s.movingTeethBody[i] = body;
            s.movingTeethRange[i] = pad ? 240 : 156;
            s.movingTeethTravel[i] = 0;
            s.movingTeethSpeed[i] = e.speed;
            s.movingTeethCount += 1;
        }
        break;
    case Maker::GlueBlock:
        if ((i = slotOf(s.glueBlockCount, "glue block")) < kGroupCapacity) {
            s.glueBlockBody[i] = body;
            s.glueBlockCount += 1;
        }
        break;
    case Maker::Shell: {
        // The slot is used up even by a shell without motion, so indexes follow the order of the
        // shells in the level: if the second of three has none, the third still takes index 2.
        int slot = shellsMade++;
        if (!e.motion || !groupIndexInRange(slot, kShellCapacity, "shell"))
            break;
        auto n = static_cast<std::size_t>(slot);
        using Mode = LevelElement::ShellMotionData::Mode;
        s.shellBody[n] = body;
        b2Vec2 at = body->GetPosition();
        const auto& m = *e.motion;
        if (m.mode == Mode::Vertical) {
            s.shellMode[n] = phaseValue(ShellMotion::Vertical);
            // Both ends are offsets in metres from where the shell stands: at y = 5, a = 3 and b =
            // -1 give ends at 8 and 4. Only the axis of travel is filled in; the 0 on the other
            // axis is not a position.
            s.shellTo[n] = b2Vec2(0, at.y + static_cast<float>(m.a));
            s.shellFrom[n] = b2Vec2(0, at.y + static_cast<float>(m.b));
            body->SetLinearVelocity(b2Vec2(0, m.velocity));
        } else if (m.mode == Mode::Horizontal) {
            s.shellMode[n] = phaseValue(ShellMotion::Horizontal);
            s.shellTo[n] = b2Vec2(at.x + static_cast<float>(m.a), 0);
            s.shellFrom[n] = b2Vec2(at.x + static_cast<float>(m.b), 0);
            body->SetLinearVelocity(b2Vec2(m.velocity, 0));
        } else {
            s.shellMode[n] = phaseValue(ShellMotion::Fixed);
        }
        break;
    }
    // The other makers have no group here. The jar and the ground are recorded in the jar scene by
    // place.
    default:
        break;
    }
}

void Levels::commonTail(bool pad) {
    auto& s = levelState();
    // Staggers the rockets by their order in the level: 40, 100, 160 on the tablet and 50, 70, 90
    // on phones. It runs after all elements are placed, when the rocket count is final.
    for (int i = 0; i < s.rocketCount && i < kGroupCapacity; ++i)
        s.rocketDelay[static_cast<std::size_t>(i)] = pad ? 40 + 60 * i : 50 + 20 * i;
    // Set last, so a level counts as in play only when the whole build has succeeded.
    jarScene().levelInPlay = 1;
}
