/*
 * Catches the jar on a glue block, holds it there while the glue animation plays, and lets it go.
 * Each block goes from Idle to Glued in hold, waits until its phase reads GlueAnimDone, and ends
 * as Released; nothing here leads back to Idle. Phase, body and joint of block i share the index i
 * in the level state.
 */
#include "gameplay/machines/GlueBlocks.h"

#include "gameplay/machines/MachineContext.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/PhysicsElements.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/Units.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

double GlueBlocks::holdDistance() const {
    return context.pad() ? 70 : 39;
}

float GlueBlocks::holdDirection(float theta) {
    // φ = atan(−1 / atan θ), which for a level block (θ = 0) is −π/2 and is turned up by π.
    // The comparison is made on the single-precision value: a block tilted by a hair below
    // zero gives a φ that rounds to π/2 and must not be sent the other way.
    double t = std::atan(static_cast<double>(theta));
    // atan(−1 / ±0) is ∓π/2; written out so that nothing divides by zero.
    double exact = t == 0 ? (std::signbit(t) ? std::numbers::pi / 2 : -std::numbers::pi / 2)
                          : std::atan(-1.0 / t);
    auto phi = static_cast<float>(exact);
    // For θ = 0.3, t is about 0.2915 and the angle −1.287, which is turned to 1.854; for θ = −0.3
    // it is 1.287 and stays. Either way the jar ends up above the block, never below it.
    if (phi < 0.0f || phi > static_cast<float>(std::numbers::pi / 2))
        phi = static_cast<float>(static_cast<double>(phi) + std::numbers::pi);
    return phi;
}

void GlueBlocks::checkGlueBlockConditions() {
    // Also keeps release from running without a jar: Box2D destroys a body's joints along with the
    // body, so a stored joint must not be destroyed again afterwards.
    if (!MachineContext::liveJar())
        return;
    auto& s = levelState();
    for (int i = 0; i < s.glueBlockCount && i < kGroupCapacity; ++i) {
        switch (static_cast<GlueBlockPhase>(s.glueBlockPhase[static_cast<std::size_t>(i)])) {
        case GlueBlockPhase::Idle:
            hold(i);
            break;
        case GlueBlockPhase::GlueAnimDone:
            release(i);
            break;
        default:
            break;
        }
    }
}

void GlueBlocks::hold(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    b2Body* block = s.glueBlockBody[slot];
    b2Body* jar = MachineContext::liveJar();
    if (!block || !jar)
        return;
    block->SetAwake(true);
    // The head of Box2D's fixture list is the fixture created last, so the jar's bottom has to be
    // made after its other fixtures.
    b2Fixture* bottom = jar->GetFixtureList();
    bool arrived = false;
    for (b2ContactEdge* edge = block->GetContactList(); edge && !arrived; edge = edge->next)
        arrived = edge->contact->IsTouching() && (edge->contact->GetFixtureA() == bottom ||
                                                  edge->contact->GetFixtureB() == bottom);
    if (!arrived)
        return;
    // From here on the pass skips the block, which keeps the jar from being set and welded a
    // second time.
    s.glueBlockPhase[slot] = phaseValue(GlueBlockPhase::Glued);
    float theta = block->GetAngle();
    float phi = holdDirection(theta);
    double r = holdDistance() / kPointsPerMetre;
    b2Vec2 at = block->GetPosition();
    b2Vec2 place(static_cast<float>(at.x + std::cos(phi) * r),
                 static_cast<float>(at.y + std::sin(phi) * r));
    // The jar takes the block's tilt and is moved before the joint is made, so the two are joined
    // in the holding pose. Box2D forbids SetTransform during a world step, so this pass has to run
    // between steps.
    jar->SetTransform(place, static_cast<float>(static_cast<double>(theta)));
    if (context.elements && context.engine)
        s.glueJoint[slot] = context.elements->createGlueEffect(jar, block, context.engine);
    char line[48];
    std::snprintf(line, sizeof line, "print %f", static_cast<double>(phi) * 180 / std::numbers::pi);
    platform::Log::write(line);
    platform::View* view = Box2DAdapter::viewOf(block);
    if (auto* service = MachineContext::animations(); service && view) {
        platform::Size size = view->bounds().size;
        auto glue = service->playAnimation(
            "Glu Block animation.png", *view, {150, 38}, {size.width / 2, size.height / 2},
            MachineContext::mediaNow(), 1, 9, 8.0f, 0, "glueAnim" + std::to_string(i),
            static_cast<std::int32_t>(AnimationSheet::GlueBlock));
        // Stretches the glue over the whole block, whatever size the block has.
        if (glue)
            glue->setBounds(view->bounds());
    }
    context.tell("glue-hold", block,
                 GameEventValues().add("glue", i).add("direction", static_cast<double>(phi) * 180 /
                                                                       std::numbers::pi));
}

void GlueBlocks::release(int i) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(i);
    // The joint is null when none could be made in hold; the rest of the release still takes
    // place.
    if (b2Joint* weld = s.glueJoint[slot]; weld && context.engine)
        context.engine->DestroyJoint(weld);
    // The joint no longer exists, so its pointer must not stay behind in the level state.
    s.glueJoint[slot] = nullptr;
    b2Body* block = s.glueBlockBody[slot];
    if (auto* image = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(block)))
        image->setImage(platform::Image::named(context.pad() ? "Block@2x.png" : "Block.png"));
    s.glueBlockPhase[slot] = phaseValue(GlueBlockPhase::Released);
    context.tell("glue-release", block, GameEventValues().add("glue", i));
}
