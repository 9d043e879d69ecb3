/*
 * Carries the jar from a teleport's entry to its exit in three steps, each started by a phase in
 * the shared level state: fade out, move and fade in, then retire the pair. Each step plays its
 * part and writes the following phase; the waiting phases FadingOut and FadingIn have no case, so
 * nothing happens until the phase is advanced from outside this class. The steps use the live jar
 * without testing it again, which is why the check looks for it before the loop and after each
 * teleport.
 */
#include "gameplay/machines/Teleports.h"

#include "app/AchievementManager.h"
#include "gameplay/machines/MachineContext.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"

#include <box2d/box2d.h>

#include <string>

namespace {

// Every fade of the jar lasts half a second, as do the stars that go with it.
constexpr double kFadeSeconds = 0.5;

void fadeJar(platform::View* jar, double alpha) {
    if (!jar)
        return;
    // The block holds its own reference to the view, so the view stays alive for as long as the
    // block does, even if the level drops it meanwhile.
    auto keep = jar->shared_from_this();
    platform::ViewAnimation::animate(kFadeSeconds, [keep, alpha] { keep->setAlpha(alpha); });
}

} // namespace

float Teleports::heightAboveExit() const {
    return context.pad() ? 2.5f : 1.03125f;
}

bool Teleports::exitOnScreen(int i) const {
    b2Body* exit = levelState().teleportExitBody[static_cast<std::size_t>(i)];
    if (!exit)
        return false;
    // Only the centre's x counts, and the edges are excluded: on a tablet, 0 and 1024 points are
    // both off the screen, while a box half over the edge with its centre inside is on it.
    double x = kPointsPerMetre * exit->GetPosition().x;
    return x > 0 && x < context.screenWidth();
}

bool Teleports::checkTeleportingDConditions(int i) const {
    if (i < 0 || i >= kGroupCapacity || !exitOnScreen(i))
        return false;
    b2Body* exit = levelState().teleportExitBody[static_cast<std::size_t>(i)];
    // Box2D puts a new fixture at the head of the list, so this is the fixture added last to the
    // exit body. The sensor zone must therefore be created after the box's other fixtures.
    b2Fixture* zone = exit->GetFixtureList();
    for (b2ContactEdge* edge = exit->GetContactList(); edge; edge = edge->next) {
        b2Contact* c = edge->contact;
        // A contact exists as soon as two bounding boxes overlap, so IsTouching is needed to tell
        // real touches from near misses.
        if ((c->GetFixtureA() == zone || c->GetFixtureB() == zone) && c->IsTouching())
            return false;
    }
    return true;
}

void Teleports::checkTeleportingConditions() {
    if (!MachineContext::liveJar())
        return;
    auto& s = levelState();
    for (int i = 0; i < s.teleportCount && i < kGroupCapacity; ++i) {
        switch (static_cast<TeleportPhase>(s.teleportPhase[static_cast<std::size_t>(i)])) {
        case TeleportPhase::Entered:
            fadeOut(i);
            break;
        case TeleportPhase::FadeOutDone:
            moveJar(i);
            break;
        case TeleportPhase::FadeInDone:
            finish(i);
            break;
        default:
            break;
        }
        // A jar broken by a blocked exit is gone for the other teleports too.
        if (!MachineContext::liveJar())
            return;
    }
}

void Teleports::playStars(int i, bool arriving, double x, double y) const {
    auto* service = MachineContext::animations();
    if (!service || !context.animationView)
        return;
    // The name carries direction and index: teleport 2 leaves as teleporitngAnimS2 and arrives as
    // teleporitngAnimD2, so the two bursts have different names.
    std::string type =
        std::string(arriving ? "teleporitngAnimD" : "teleporitngAnimS") + std::to_string(i);
    // The stars are hosted by animationView and not by the jar's view, whose fading alpha would
    // dim them too.
    service->playAnimation("TeleportingStarsAnim.png", *context.animationView,
                           context.pad() ? platform::Size{160, 180} : platform::Size{80, 90},
                           {x, y}, MachineContext::mediaNow(), 1, 15, 0.5f, 0, type,
                           static_cast<std::int32_t>(AnimationSheet::TeleportingStars));
}

void Teleports::fadeOut(int i) {
    b2Body* jar = MachineContext::liveJar();
    platform::View* jarView = Box2DAdapter::viewOf(jar);
    platform::Point c = jarView ? jarView->center() : platform::Point{};
    playStars(i, false, c.x, c.y);
    levelState().teleportPhase[static_cast<std::size_t>(i)] = phaseValue(TeleportPhase::FadingOut);
    // The fading jar stays where it is and goes on taking part in the world.
    fadeJar(jarView, 0);
    MachineContext::playSound(SoundId::TeleportingStars);
    context.tell("teleport-out", jar, GameEventValues().add("teleport", i));
}

void Teleports::moveJar(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* jar = MachineContext::liveJar();
    b2Body* exit = s.teleportExitBody[slot];
    // This also catches a missing exit body, so the code below may use exit without a test.
    if (!exitOnScreen(i)) {
        // The exit went off the screen while the jar faded: it is blocked, and the jar
        // breaks as on a blocked exit (rather than fading out again and again).
        context.tell("teleport-blocked", exit, GameEventValues().add("teleport", i));
        if (context.loseJar)
            context.loseJar("blocked teleport");
        return;
    }
    // The entry is moved away and not destroyed, so the pointer in its slot stays valid.
    if (b2Body* entry = s.teleportEntryBody[slot])
        entry->SetTransform(b2Vec2(60, entry->GetPosition().y), 0);
    // The offset is along the world's y axis, whatever the exit's angle: an exit at (10, 3) on a
    // tablet puts the jar at (10, 5.5).
    b2Vec2 target = exit->GetPosition() + b2Vec2(0, heightAboveExit());
    jar->SetTransform(target, exit->GetAngle());
    if (jar->GetType() != b2_staticBody)
        jar->SetLinearVelocity(b2Vec2(0, 0));
    // SetTransform does not wake a body, so a sleeping jar would hang in the air above the exit.
    jar->SetEnabled(true);
    jar->SetAwake(true);
    platform::View* jarView = Box2DAdapter::viewOf(jar);
    ScreenPoint c = screenFromWorld(jar->GetPosition(), static_cast<float>(context.screenHeight()));
    // The view is placed here, outside the fade's animation block, so that block changes nothing
    // but the alpha.
    if (jarView) {
        jarView->setCenter({c.x, c.y});
        jarView->setTransform(
            platform::AffineTransform::makeRotation(viewRotationForBodyAngle(jar->GetAngle())));
    }
    playStars(i, true, c.x, c.y);
    s.teleportPhase[slot] = phaseValue(TeleportPhase::FadingIn);
    fadeJar(jarView, 1);
    MachineContext::playSound(SoundId::TeleportingStars);
    context.tell("teleport-in", jar,
                 GameEventValues().add("teleport", i).add("x", double(c.x)).add("y", double(c.y)));
}

void Teleports::finish(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* exit = s.teleportExitBody[slot];
    if (platform::View* view = Box2DAdapter::viewOf(exit)) {
        // Walks a local list, because removeFromSuperlayer changes the layer's own.
        auto sublayers = view->layer()->sublayers();
        for (auto& layer : sublayers)
            layer->removeFromSuperlayer();
        if (auto* image = dynamic_cast<platform::ImageView*>(view))
            image->setImage(platform::Image::named(context.pad() ? "Block@2x.png" : "Block.png"));
        // From now on the touch input takes it for a plain block.
        view->tag = tagOf(ElementKind::Block);
    }
    if (auto* manager = sharedServices().achievementManager.get())
        manager->checkTeleportingAchievement();
    // Done has no case in the check, so a pair is retired once.
    s.teleportPhase[slot] = phaseValue(TeleportPhase::Done);
    context.tell("teleport-done", exit, GameEventValues().add("teleport", i));
}
