/*
 * Fires the level's guns and follows each bullet until it bursts or leaves the screen. A gun first
 * plays its firing animation; the bullet is made on the pass that finds the phase at FireAnimDone.
 * Hits arrive through the shared contact signals, which hold one struck bullet and one struck
 * piece of ice, and are acted on and cleared in the next pass. The level state keeps a fixed row
 * of bullet slots per gun: a slot is filled once and becomes null when its bullet goes, so the
 * bullet count tells shots made, not bullets in flight.
 */
#include "gameplay/machines/Guns.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "gameplay/machines/MachineContext.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/ElementPlacement.h"
#include "physics/PhysicsElements.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/ContactSignals.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/SharedServices.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>

namespace {

void setImage(platform::View* view, const char* name) {
    if (auto* image = dynamic_cast<platform::ImageView*>(view))
        image->setImage(platform::Image::named(name));
}

void clearBulletHits() {
    // The signals hold raw body pointers, which must not outlast the level they came from.
    auto& signals = contactSignals();
    signals.bulletHitFlag = 0;
    signals.bulletHitBody = nullptr;
    signals.bulletHitKind = 0;
    signals.bulletHitIceFlag = 0;
    signals.bulletHitIceBody = nullptr;
}

// Where a bullet sits in the guns' slots: its gun and slot, or -1 for both.
struct Slot {
    int gun = -1;
    int slot = -1;
};

Slot slotOf(const b2Body* bullet) {
    auto& s = levelState();
    for (int g = 0; g < s.gunCount && g < kGroupCapacity; ++g) {
        auto gun = static_cast<std::size_t>(g);
        // The count includes slots already emptied, so null entries turn up in between.
        for (int b = 0; b < s.gunBulletCount[gun] && b < kBulletsPerGun; ++b)
            if (s.gunBullets[gun][static_cast<std::size_t>(b)] == bullet)
                return {g, b};
    }
    return {};
}

// The element a bullet touches now, whose number the report gives; none once it is gone.
b2Body* touchedBy(b2Body* bullet) {
    if (!bullet)
        return nullptr;
    // Takes the first touching neighbour that has a view; bodies without one are passed over.
    for (b2ContactEdge* edge = bullet->GetContactList(); edge; edge = edge->next)
        if (edge->contact->IsTouching() && Box2DAdapter::viewOf(edge->other))
            return edge->other;
    return nullptr;
}

const char* kindName(ElementKind kind) {
    // The words go into the "bullet-hit" report; kinds without a case of their own are reported as
    // "element".
    switch (kind) {
    case ElementKind::Jar:
        return "jar";
    case ElementKind::Block:
        return "block";
    case ElementKind::Ice:
        return "ice";
    case ElementKind::Bomb:
        return "bomb";
    case ElementKind::Rocket:
        return "rocket";
    case ElementKind::WineBottle:
    case ElementKind::CrackedBottle:
        return "bottle";
    case ElementKind::GlueBlock:
        return "glue block";
    case ElementKind::FlipTeeth:
        return "flip teeth";
    case ElementKind::TeleportBox:
        return "teleport box";
    case ElementKind::None:
        return "nothing";
    default:
        return "element";
    }
}

} // namespace

void Guns::levelStarted() {
    clearBulletHits();
}

void Guns::levelEnded() {
    clearBulletHits();
}

void Guns::checkGunConditions() {
    auto& s = levelState();
    bool pad = context.pad();
    for (int i = 0; i < s.gunCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        b2Body* gun = s.gunBody[slot];
        // Counted in passes: gun 0 fires every 200, gun 1 every 220, gun 2 every 240. Guns whose
        // ticks both start at 0 fire together, then at 200 and 220, and so drift apart. A tick of
        // 0 divides evenly, so it fires at once.
        int cadence = 200 + 20 * i;
        // A gun whose slots are all used stays quiet for the rest of the level.
        if (gun && s.gunTick[slot] % cadence == 0 && s.gunBulletCount[slot] < kBulletsPerGun) {
            s.gunPhase[slot] = phaseValue(GunPhase::Firing);
            platform::View* view = Box2DAdapter::viewOf(gun);
            // The gun's still picture would show through the firing animation; it is put back when
            // the animation is done.
            setImage(view, "transparent.png");
            if (auto* service = MachineContext::animations(); service && view) {
                auto fire = service->playAnimation(
                    "GunAnim.png", *view, pad ? platform::Size{85, 64} : platform::Size{42.5, 32},
                    pad ? platform::Point{33, 27} : platform::Point{16.75, 14},
                    MachineContext::mediaNow(), 1, 6, 0.1f, 0, "gunAnim" + std::to_string(i),
                    static_cast<std::int32_t>(AnimationSheet::Gun));
                if (fire)
                    fire->setBounds(pad ? platform::Rect::make(0, 0, 67, 55)
                                        : platform::Rect::make(0, 0, 33.5, 28));
            }
            MachineContext::playSound(SoundId::GunFire);
            context.tell("gun-fire", gun,
                         GameEventValues().add("gun", i).add("shot", s.gunBulletCount[slot] + 1));
        }
        // Counted after the test above, so the value 0 gets its turn, and counted on even when the
        // gun has no shots left.
        s.gunTick[slot] += 1;
        // Moving on to Fired makes this happen once per shot; the next shot sets the phase to
        // Firing again.
        if (s.gunPhase[slot] == phaseValue(GunPhase::FireAnimDone)) {
            setImage(Box2DAdapter::viewOf(gun), "Blazing Gun@2x.png");
            fireBullet(i);
            s.gunPhase[slot] = phaseValue(GunPhase::Fired);
        }
    }
    // The order matters: a bullet that bursts has left its slot before the screen check looks at
    // it, and the sound comes last so that it follows the bullets that are left after this pass.
    bulletHitIce();
    bulletHit();
    bulletsLeavingTheScreen();
    bulletSound();
}

// Ice a bullet touched breaks, without a score (the flag is still up while it breaks).
void Guns::bulletHitIce() {
    auto& signals = contactSignals();
    if (!signals.bulletHitIceFlag)
        return;
    b2Body* ice = signals.bulletHitIceBody;
    platform::View* view = Box2DAdapter::viewOf(ice);
    if (view) {
        context.tell("bullet-ice", ice);
        platform::Rect frame = view->frame();
        // The break is drawn larger than the ice: a piece of 40×40 gets an effect of 60×80.
        if (context.iceBreak)
            context.iceBreak(view->center(), {1.5 * frame.size.width, 2 * frame.size.height});
        if (context.world)
            context.world->destroyBody(ice);
    }
    // Lowered after the break and the removal, and also when the ice has no view any more, so that
    // a stale signal is not tried again on each pass.
    signals.bulletHitIceFlag = 0;
    signals.bulletHitIceBody = nullptr;
}

void Guns::bulletHit() {
    auto& signals = contactSignals();
    if (!signals.bulletHitFlag)
        return;
    b2Body* bullet = signals.bulletHitBody;
    // Looked up before the slots are emptied, since the report needs gun and slot. A null bullet
    // could match an emptied slot, but then the function returns before the result is used.
    Slot where = slotOf(bullet);
    // Every slot that holds the bullet is emptied.
    auto& s = levelState();
    for (int g = 0; g < s.gunCount && g < kGroupCapacity; ++g) {
        auto gun = static_cast<std::size_t>(g);
        for (int b = 0; b < s.gunBulletCount[gun] && b < kBulletsPerGun; ++b) {
            auto& entry = s.gunBullets[gun][static_cast<std::size_t>(b)];
            if (entry == bullet)
                entry = nullptr;
        }
    }
    // Copied out before the signals are cleared. Clearing precedes the return below, so a hit
    // whose bullet is already gone is used up too.
    auto kind = static_cast<ElementKind>(signals.bulletHitKind);
    signals.bulletHitFlag = 0;
    signals.bulletHitBody = nullptr;
    signals.bulletHitKind = 0;
    if (!bullet || !Box2DAdapter::viewOf(bullet))
        return;
    // What it struck may be gone already (a jar it broke): the contact rules kept its kind.
    context.tell(
        "bullet-hit", touchedBy(bullet),
        GameEventValues().add("gun", where.gun).add("slot", where.slot).add("hit", kindName(kind)));
    // Comes after the report, which reads the bullet's contacts and needs the body to exist.
    burst(bullet);
    MachineContext::playSound(SoundId::BulletBlast);
    if (auto* manager = sharedServices().achievementManager.get())
        manager->checkCanonAchievement();
}

// A bullet that has flown off the screen touches nothing any more: it goes, with its slot.
void Guns::bulletsLeavingTheScreen() {
    auto& s = levelState();
    double w = context.screenWidth(), h = context.screenHeight();
    for (int g = 0; g < s.gunCount && g < kGroupCapacity; ++g) {
        auto gun = static_cast<std::size_t>(g);
        for (int b = 0; b < s.gunBulletCount[gun] && b < kBulletsPerGun; ++b) {
            // A reference, so that setting it to null below empties the slot itself.
            b2Body*& bullet = s.gunBullets[gun][static_cast<std::size_t>(b)];
            platform::View* view = Box2DAdapter::viewOf(bullet);
            if (!view)
                continue;
            // Gone once no turn of the bullet's box can reach back onto the screen.
            platform::Point c = view->center();
            platform::Size size = view->bounds().size;
            // Half the diagonal, the farthest a corner can be from the centre at any angle. A box
            // of 30×40 reaches 25 points, so on a screen 320 wide it is gone at x ≤ −25 or x ≥
            // 345.
            double reach = std::hypot(size.width, size.height) / 2;
            if (c.x > -reach && c.x < w + reach && c.y > -reach && c.y < h + reach)
                continue;
            context.tell("bullet-gone", bullet, GameEventValues().add("gun", g).add("slot", b));
            // Removed without burst or blast sound, as nothing was hit.
            if (context.world)
                context.world->destroyBody(bullet);
            bullet = nullptr;
        }
    }
}

void Guns::bulletSound() {
    auto& s = levelState();
    bool moving = false;
    for (int g = 0; g < s.gunCount && g < kGroupCapacity && !moving; ++g) {
        auto gun = static_cast<std::size_t>(g);
        for (int b = 0; b < s.gunBulletCount[gun] && b < kBulletsPerGun && !moving; ++b) {
            b2Body* bullet = s.gunBullets[gun][static_cast<std::size_t>(b)];
            // A bullet that lies still in its slot makes no sound.
            moving = bullet && bullet->GetLinearVelocity().LengthSquared() > 0.0f;
        }
    }
    auto* player = sharedServices().audioPlayer.get();
    if (!player)
        return;
    // All bullets share one sound. It is started only when it is not playing, since starting it on
    // each pass would begin it anew all the time; if it runs out while a bullet moves, the next
    // pass starts it again.
    if (!moving)
        player->stopAudioWithID(SoundId::BulletMove);
    else if (!player->isPlaying(SoundId::BulletMove))
        player->playAudioWithID(SoundId::BulletMove);
}

// The bullet bursts where it is and leaves the world.
void Guns::burst(b2Body* bullet) {
    platform::View* view = Box2DAdapter::viewOf(bullet);
    if (!view)
        return;
    // Drawn on the animation view at the bullet's centre, because the body is destroyed right
    // after. The slot is not touched here: each caller has to empty it.
    if (auto* service = MachineContext::animations(); service && context.animationView)
        service->playAnimation("BulletBlastAnim.png", *context.animationView,
                               context.pad() ? platform::Size{90, 75} : platform::Size{45, 37.5},
                               view->center(), MachineContext::mediaNow(), 1, 8, 0.3f, 0,
                               "gunBlast", static_cast<std::int32_t>(AnimationSheet::BulletBlast));
    if (context.world)
        context.world->destroyBody(bullet);
}

void Guns::blastBulletsInFlight() {
    auto& s = levelState();
    for (int g = 0; g < s.gunCount && g < kGroupCapacity; ++g) {
        auto gun = static_cast<std::size_t>(g);
        for (int b = 0; b < s.gunBulletCount[gun] && b < kBulletsPerGun; ++b) {
            b2Body*& bullet = s.gunBullets[gun][static_cast<std::size_t>(b)];
            // Unlike a hit, this gives no sound, report or achievement check. The slot is emptied
            // even if the bullet has no view, and the shot count stays, so no gun gets shots back.
            if (bullet && Box2DAdapter::viewOf(bullet))
                burst(bullet);
            bullet = nullptr;
        }
    }
}

void Guns::fireBullet(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* gun = s.gunBody[slot];
    int n = s.gunBulletCount[slot];
    // A full row is refused before a bullet is made, so the index n below stays within the gun's
    // slots.
    if (!gun || !context.elements || !context.engine || n >= kBulletsPerGun)
        return;
    bool pad = context.pad();
    b2Vec2 at = gun->GetPosition();
    float a = gun->GetAngle();
    float H = static_cast<float>(context.screenHeight());
    ElementPlacement p;
    p.world = context.engine;
    p.parentView = context.restView;
    p.isStatic = true;
    p.setAngle = true;
    p.angle = a;
    // World metres with y up become points with y down, at 32 points to the metre. On a phone with
    // H = 480, a gun at (5, 10) m stands at (160, 160) and the bullet's corner at (150, 151). On
    // tablets the offsets equal the half sizes, which centres the bullet on the gun.
    p.topLeft = {32.0 * at.x + (pad ? -22 : -10), H - 32.0 * at.y + (pad ? -15 : -9)};
    p.halfWidth = pad ? 22.0f : 8.375f;
    p.halfHeight = pad ? 15.0f : 7.0f;
    p.kind = ElementKind::Bullet;
    b2Body* bullet = context.elements->addBulletWithWorld(p);
    if (!bullet)
        return;
    s.gunBullets[slot][static_cast<std::size_t>(n)] = bullet;
    float speed = pad ? 1.0f : 0.5f;
    // Box2D ignores a velocity given to a static body.
    if (bullet->GetType() != b2_staticBody) {
        bullet->SetAwake(true);
        // Along the gun's own angle, in world axes: on a phone angle 0 gives (0.5, 0), and a
        // quarter turn gives (0, 0.5), straight up.
        bullet->SetLinearVelocity(b2Vec2(speed * std::cos(a), speed * std::sin(a)));
    }
    platform::View* view = Box2DAdapter::viewOf(bullet);
    // The flight animation, repeated without end, takes the place of the bullet's own picture.
    setImage(view, "transparent.png");
    if (auto* service = MachineContext::animations(); service && view) {
        auto flight = service->playAnimation(
            "BulletAnim.png", *view, pad ? platform::Size{60, 40} : platform::Size{30, 20},
            pad ? platform::Point{22, 15} : platform::Point{8.375, 7}, MachineContext::mediaNow(),
            1, 3, 0.1f, Animation::kForever, "bulletAnim" + std::to_string(i),
            static_cast<std::int32_t>(AnimationSheet::Bullet));
        if (flight)
            flight->setBounds(pad ? platform::Rect::make(0, 0, 45, 30)
                                  : platform::Rect::make(0, 0, 16.75, 14));
    }
    // The bullet's view was added after the gun's and would lie over it; raising the gun lets the
    // bullet come out from behind.
    if (context.restView)
        if (platform::View* gunView = Box2DAdapter::viewOf(gun))
            context.restView->bringSubviewToFront(gunView);
    // Raised only once the bullet exists: a failed attempt uses up no slot, and the gun tries the
    // same one at its next turn.
    s.gunBulletCount[slot] = n + 1;
    context.tell("bullet-fired", bullet,
                 GameEventValues().add("gun", i).add("slot", n).add("speed", speed));
}
