/*
 * Takes each rocket through a chain of phases kept in the shared level state. The check looks at a
 * rocket's phase once per call and runs at most one step for it; the step itself writes the next
 * phase, so it is not repeated on the following check. TimerRunning and Morphing have no case in
 * the switch: the rocket rests there until the phase is set to TimerDone or MorphDone from outside
 * this class. The count of checks belongs to this object and must be reset by levelStarted before
 * a level's first check.
 */
#include "gameplay/machines/Rockets.h"

#include "gameplay/machines/MachineContext.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/ImageView.h"
#include "shared/MachinePhases.h"

#include <box2d/box2d.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Size and position of one animation, chosen together so that tablet and phone values are not
// mixed.
struct Cell {
    platform::Size size;
    platform::Point position;
};

// A left-going rocket shows its animations mirrored about the vertical axis.
void mirrorUnlessRight(platform::SpriteSheetLayer* layer, bool goesRight) {
    // A half turn about the y axis maps x to -x and leaves y alone. A null layer, from an
    // animation that gave none, is skipped.
    if (layer && !goesRight)
        layer->setTransform(platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
}

} // namespace

void Rockets::levelStarted() {
    rocketCounter.fill(0);
}

float Rockets::impulse() const {
    return context.pad() ? 330.0f : 110.0f;
}

double Rockets::stopSpeed() const {
    return context.pad() ? 0.5 : 0.25;
}

void Rockets::checkRocketConditions() {
    auto& s = levelState();
    // Both limits are needed: rocketCounter has kGroupCapacity slots, whatever the count says.
    for (int i = 0; i < s.rocketCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        switch (static_cast<RocketPhase>(s.rocketPhase[slot])) {
        case RocketPhase::Waiting:
            // With a delay of 40, checks 1 to 40 raise the counter from 0 to 40, and check 41
            // starts the timer and leaves it at 41. There neither branch matches any more, so the
            // timer cannot start twice.
            if (rocketCounter[slot] == s.rocketDelay[slot]) {
                startRocketTimer(i);
                rocketCounter[slot] += 1;
            } else if (rocketCounter[slot] < s.rocketDelay[slot]) {
                rocketCounter[slot] += 1;
            }
            break;
        case RocketPhase::TimerDone:
            makeRocket(i);
            break;
        case RocketPhase::MorphDone:
            startRocket(i);
            break;
        case RocketPhase::Launched: {
            b2Body* body = s.rocketBody[slot];
            // A rocket without a body keeps speed 0, which is below either limit, so it goes
            // straight to Done.
            double speed = 0;
            if (body) {
                b2Vec2 v = body->GetLinearVelocity();
                speed = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
            }
            if (speed < stopSpeed()) {
                // Reported before the body is destroyed, because the listener receives the
                // pointer. The slot is cleared afterwards so that nothing reads a destroyed body
                // through it.
                context.tell("rocket-gone", body,
                             GameEventValues().add("rocket", i).add("speed", speed));
                if (body && context.world)
                    context.world->destroyBody(body);
                s.rocketBody[slot] = nullptr;
                s.rocketPhase[slot] = phaseValue(RocketPhase::Done);
            }
            break;
        }
        default:
            break;
        }
    }
}

void Rockets::startRocketTimer(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    s.rocketPhase[slot] = phaseValue(RocketPhase::TimerRunning);
    b2Body* body = s.rocketBody[slot];
    Cell cell = context.pad() ? Cell{{160, 40}, {80, 20}} : Cell{{80, 26}, {40, 13}};
    platform::View* view = Box2DAdapter::viewOf(body);
    if (auto* service = MachineContext::animations(); service && view)
        mirrorUnlessRight(
            service
                ->playAnimation("RockerTimerAnim.png", *view, cell.size, cell.position,
                                MachineContext::mediaNow(), 1, 24, 1.0f, 0,
                                "rocketTimer" + std::to_string(i),
                                static_cast<std::int32_t>(AnimationSheet::RocketTimer))
                .get(),
            s.rocketGoesRight[slot]);
    MachineContext::restartSound(SoundId::LaunchBarTimer);
    context.tell("rocket-timer", body, GameEventValues().add("rocket", i));
}

void Rockets::makeRocket(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    s.rocketPhase[slot] = phaseValue(RocketPhase::Morphing);
    b2Body* body = s.rocketBody[slot];
    platform::View* view = Box2DAdapter::viewOf(body);
    // Only the still picture is blanked. The view itself has to stay, since the morph is played on
    // it; a missing view makes the cast null and is skipped.
    if (auto* image = dynamic_cast<platform::ImageView*>(view))
        image->setImage(platform::Image::named("transparent.png"));
    Cell cell = context.pad() ? Cell{{128, 40}, {80, 20}} : Cell{{83.25, 26}, {40, 13}};
    if (auto* service = MachineContext::animations(); service && view)
        mirrorUnlessRight(
            service
                ->playAnimation("RocketMorphAnim.png", *view, cell.size, cell.position,
                                MachineContext::mediaNow(), 1, 12, 0.6f, 0,
                                "rocketMorph" + std::to_string(i),
                                static_cast<std::int32_t>(AnimationSheet::RocketMorph))
                .get(),
            s.rocketGoesRight[slot]);
    context.tell("rocket-morph", body, GameEventValues().add("rocket", i));
}

void Rockets::startRocket(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* body = s.rocketBody[slot];
    // The sign gives the direction: +330 for a tablet rocket going right, -110 for a phone rocket
    // going left.
    float push = s.rocketGoesRight[slot] ? impulse() : -impulse();
    // Box2D applies impulses to dynamic bodies only, so for any other body the event reports 0.
    // Such a rocket, if it is not moving, falls under the stop speed on its next check and is
    // removed.
    bool pushed = body && body->GetType() == b2_dynamicBody;
    if (pushed) {
        body->SetAwake(true);
        // At the body's reference point, which also turns a rocket whose centre of mass
        // lies elsewhere.
        body->ApplyLinearImpulse(b2Vec2(push, 0), body->GetPosition(), true);
    }
    s.rocketPhase[slot] = phaseValue(RocketPhase::Launched);
    MachineContext::playSound(SoundId::Rocket);
    context.tell("rocket-launch", body,
                 GameEventValues().add("rocket", i).add("impulse", pushed ? push : 0.0f));
}
