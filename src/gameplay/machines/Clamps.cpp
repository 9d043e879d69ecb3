/*
 * Starts waiting clamps sliding when the jar comes level with them, and takes a clamp out of the
 * level when it is knocked away. Both work on the clamp entries of the shared level state, where
 * an emptied entry means the clamp is gone.
 */
#include "gameplay/machines/Clamps.h"

#include "gameplay/machines/MachineContext.h"
#include "physics/Box2DAdapter.h"
#include "physics/World.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/LevelState.h"

#include <box2d/box2d.h>

#include <cstdlib>

float Clamps::speed() const {
    return context.pad() ? 3.0f : 1.5f;
}

void Clamps::checkClampConditions() {
    b2Body* jar = MachineContext::liveJar();
    if (!jar)
        return;
    auto& s = levelState();
    for (int i = 0; i < s.clampCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        b2Body* clamp = s.clampBody[slot];
        if (!clamp)
            continue;
        // The cast cuts towards zero: heights 1.9 m apart give 1, which is level on tablets but
        // not on phones, and −0.9 m gives 0, level on both.
        int d = static_cast<int>(clamp->GetPosition().y - jar->GetPosition().y);
        bool level = context.pad() ? std::abs(d) <= 1 : d == 0;
        // A clamp that already moves sideways has been started and is left alone.
        if (!level || clamp->GetLinearVelocity().x != 0.0f)
            continue;
        float v = s.clampMovesRight[slot] ? speed() : -speed();
        if (clamp->GetType() != b2_staticBody) {
            clamp->SetAwake(true);
            clamp->SetLinearVelocity(b2Vec2(v, 0));
        }
        MachineContext::playSound(SoundId::Clamp);
        context.tell("clamp-slide", clamp,
                     GameEventValues().add("clamp", i).add("d", d).add("speed", v));
    }
}

void Clamps::knockAway(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* clamp = s.clampBody[slot];
    if (!clamp || !context.world)
        return;
    platform::View* view = Box2DAdapter::viewOf(clamp);
    // Shares ownership of the view, which keeps it alive without its body until the fade has
    // ended.
    std::shared_ptr<platform::View> look = view ? view->shared_from_this() : nullptr;
    context.tell("clamp-knocked", clamp, GameEventValues().add("clamp", i));
    // The body leaves the world now; its look stays where it was, still animated, and fades.
    // Taking the look out and putting it back would end its sprite's animation, and with it
    // the sprite.
    context.world->destroyBodyLeavingView(clamp);
    s.clampBody[slot] = nullptr;
    if (!look)
        return;
    platform::ViewAnimation::animate(
        1.0, [look] { look->setAlpha(0); }, [look](bool) { look->removeFromSuperview(); });
}
