/*
 * Takes each bomb of the level through a chain of phases, at most one link per pass of
 * checkBombConditions. An empty cap turns Armed into Triggered, the next pass starts the spark,
 * and blast and aftermath follow once the phase reads SparkDone and ExplodeDone; in between, a
 * pass leaves the bomb alone. Phase, body and balls of bomb u sit in the shared level state under
 * the same index u, while the class itself keeps just the pass count and the loaded marks.
 * levelStarted has to run before a level's first pass, because that count decides when an empty
 * cap may set a bomb off.
 */
#include "gameplay/machines/Bombs.h"

#include "app/AudioPlayerController.h"
#include "gameplay/machines/MachineContext.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/ElementPlacement.h"
#include "physics/JarAnimations.h"
#include "physics/PhysicsElements.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/JarScene.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

#include <box2d/box2d.h>

#include <string>

namespace {

// In this pack the spark and the aftermath leave fish and water alone; the bombs themselves work
// as elsewhere.
constexpr int kBombsRewardPack = 4;

bool bombsInRewardPack() {
    return navigationState().currentPack == kBombsRewardPack;
}

void stopFishSounds() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAllFishSounds();
}

// The element's own picture gives way to the animation that plays on its view.
void hideImage(platform::View* view) {
    // The cast gives null for a null view as well as for a view that is no ImageView, so both pass
    // without effect.
    if (auto* image = dynamic_cast<platform::ImageView*>(view))
        image->setImage(platform::Image::named("transparent.png"));
}

// Takes every sublayer off a view of the jar and clears its picture.
void clearJarView(platform::ImageView* view) {
    if (!view)
        return;
    view->layer()->removeAllAnimations();
    auto sublayers = view->layer()->sublayers();
    for (auto& layer : sublayers)
        layer->removeFromSuperlayer();
    view->setImage(platform::Image::named(""));
}

} // namespace

void Bombs::levelStarted() {
    // Back to 0, so that the new level gets its own first pass on which an empty cap is let off.
    bombActivateFlag = 0;
    // A mark left from the old level would swallow the "bomb-loaded" report of the bomb that now
    // has this index.
    loaded.fill(false);
}

bool Bombs::small(double width) const {
    // The limit itself is not small: a width of exactly 100 on a tablet, or 50 on a phone, gets
    // the full-sized spark and blast.
    return width < (context.pad() ? 100 : 50);
}

void Bombs::checkBombConditions() {
    bombActivateFlag += 1;
    auto& s = levelState();
    for (int u = 0; u < s.bombCount && u < kGroupCapacity; ++u) {
        auto slot = static_cast<std::size_t>(u);
        // One case runs per bomb and pass, so a bomb that turns Triggered here sparks on the next
        // pass. Sparking, Exploding and Done fall to the default and wait.
        switch (static_cast<BombPhase>(s.bombPhase[slot])) {
        case BombPhase::Armed: {
            b2Body* bomb = s.bombBody[slot];
            if (!bomb)
                break;
            // Box2D stops updating contacts between sleeping bodies; an awake bomb keeps the
            // touching state read below current.
            bomb->SetAwake(true);
            // Box2D puts each new fixture at the head of the list, so the cap has to be the last
            // fixture created on the bomb.
            b2Fixture* cap = bomb->GetFixtureList();
            bool carries = false;
            // A contact exists as soon as the bounding boxes overlap, hence the IsTouching test;
            // the cap may be on either side of the pair.
            for (b2ContactEdge* edge = bomb->GetContactList(); edge && !carries; edge = edge->next)
                carries = edge->contact->IsTouching() && (edge->contact->GetFixtureA() == cap ||
                                                          edge->contact->GetFixtureB() == cap);
            // Reported on the change from empty to carrying, not on each pass the load stays
            // there.
            if (carries && !loaded[slot])
                context.tell("bomb-loaded", bomb, GameEventValues().add("bomb", u));
            loaded[slot] = carries;
            // The first pass of a level counts 1 and spares an empty cap; from 2 on, emptiness
            // alone is enough, even for a bomb that never carried anything.
            if (!carries && bombActivateFlag >= 2) {
                s.bombPhase[slot] = phaseValue(BombPhase::Triggered);
                context.tell("bomb-triggered", bomb, GameEventValues().add("bomb", u));
            }
            break;
        }
        case BombPhase::Triggered:
            trigger(u);
            break;
        case BombPhase::SparkDone:
            explode(u);
            break;
        case BombPhase::ExplodeDone:
            aftermath(u);
            break;
        default:
            break;
        }
    }
}

void Bombs::trigger(int u) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(u);
    // Set before the effects start, so the next pass does not spark the bomb again.
    s.bombPhase[slot] = phaseValue(BombPhase::Sparking);
    bool pad = context.pad();
    if (!bombsInRewardPack() && MachineContext::liveJar()) {
        jarScene().fishMood = phaseValue(FishMood::BombScared);
        JarAnimations::restartFish(FishAnim::Scared, false);
        stopFishSounds();
        MachineContext::playSound(SoundId::FishScared);
        JarAnimations::restartWater("WaterStaticAnim");
    }
    b2Body* bomb = s.bombBody[slot];
    platform::View* view = Box2DAdapter::viewOf(bomb);
    if (view) {
        hideImage(view);
        bool little = small(view->frame().size.width);
        // The size shown, which also gives the centre of the animation. On tablets the sheet is
        // played at 320×160 and then shrunk by setBounds: a full-sized bomb shows 160×80 centred
        // on (80, 40) in its view, a small one 80×40 centred on (40, 20).
        platform::Size size = pad ? (little ? platform::Size{80, 40} : platform::Size{160, 80})
                                  : (little ? platform::Size{40, 26} : platform::Size{80, 52});
        if (auto* service = MachineContext::animations()) {
            auto spark = service->playAnimation(
                "BombSparkAnim.png", *view, pad ? platform::Size{320, 160} : platform::Size{80, 52},
                {size.width / 2, size.height / 2}, MachineContext::mediaNow(), 1, 15, 2.5f, 0,
                "bombSpark" + std::to_string(u),
                static_cast<std::int32_t>(AnimationSheet::BombSpark));
            if (spark)
                spark->setBounds(platform::Rect::make(0, 0, size.width, size.height));
        }
    }
    MachineContext::restartSound(SoundId::BombSpark);
    context.tell("bomb-spark", bomb, GameEventValues().add("bomb", u));
}

void Bombs::explode(int u) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(u);
    s.bombPhase[slot] = phaseValue(BombPhase::Exploding);
    bool pad = context.pad();
    b2Body* bomb = s.bombBody[slot];
    platform::View* view = Box2DAdapter::viewOf(bomb);
    if (!view) {
        // Nothing left to blow up; the bomb is finished.
        s.bombPhase[slot] = phaseValue(BombPhase::Done);
        return;
    }
    hideImage(view);
    // Centre and size are read while the body still exists; nothing after destroyBody uses the
    // view again.
    platform::Point centre = view->center();
    bool little = small(view->frame().size.width);
    addBlastParticles(centre, u);
    // The balls have just been added to restView and would cover the water. The base is raised
    // first and its animation second, which leaves the animation on top.
    if (context.restView) {
        if (context.waterBase)
            context.restView->bringSubviewToFront(context.waterBase);
        if (context.waterBaseAnim)
            context.restView->bringSubviewToFront(context.waterBaseAnim);
    }
    context.tell("bomb-blast", bomb,
                 GameEventValues().add("bomb", u).add("balls", s.bombParticleCount[slot]));
    if (context.world)
        context.world->destroyBody(bomb);
    // The body is gone, and later passes over the bombs must not follow the old pointer.
    s.bombBody[slot] = nullptr;
    // The blast plays on the shared animation view, because the bomb's own view is finished with
    // by now.
    if (auto* service = MachineContext::animations(); service && context.animationView) {
        auto blast = service->playAnimation(
            "BombExplodeAnim.png", *context.animationView,
            pad ? platform::Size{314, 296} : platform::Size{157, 148}, centre,
            MachineContext::mediaNow(), 3, 9, 0.6f, 0, "bombBlast" + std::to_string(u),
            static_cast<std::int32_t>(AnimationSheet::BombExplode));
        platform::Size size = pad ? (little ? platform::Size{157, 148} : platform::Size{314, 296})
                                  : (little ? platform::Size{78, 74} : platform::Size{157, 148});
        if (blast)
            blast->setBounds(platform::Rect::make(0, 0, size.width, size.height));
    }
    MachineContext::playSound(SoundId::BombBlast);
}

void Bombs::aftermath(int u) {
    auto& s = levelState();
    // Done is final here: no case of the pass leads out of it.
    s.bombPhase[static_cast<std::size_t>(u)] = phaseValue(BombPhase::Done);
    context.tell("bomb-done", nullptr, GameEventValues().add("bomb", u));
    if (bombsInRewardPack() || !MachineContext::liveJar())
        return;
    // The fish sweats off the fright; the end of the sweating calms it again.
    auto& jar = jarScene();
    clearJarView(jar.jarFishView.get());
    JarAnimations::restartFish(FishAnim::Sweating, false);
    // The stop comes before the new sound, which it could otherwise cut off as well.
    stopFishSounds();
    MachineContext::playSound(SoundId::FishSweating);
    clearJarView(jar.jarWaterView.get());
    JarAnimations::restartWater("WaterStaticAnim");
}

void Bombs::addBlastParticles(platform::Point centre, int u) {
    auto& s = levelState();
    auto slot = static_cast<std::size_t>(u);
    // Starts the list afresh, so that a second call for the same bomb does not append to the old
    // balls.
    s.bombParticleCount[slot] = 0;
    if (!context.elements || !context.engine)
        return;
    bool pad = context.pad();
    double d = pad ? 30 : 20;
    float radius = pad ? 10.0f : 2.0f;
    float J = pad ? 100.0f : 70.0f;
    // Centres in scene points (y down), impulses in world axes (y up).
    struct Ball {
        double dx, dy;
        float jx, jy;
    };
    // Left, right, up and the two upper diagonals; nothing is thrown downwards. The diagonals get
    // J on both axes, so they are pushed about 1.41 times as hard: roughly 99 against 70 on
    // phones.
    const Ball balls[] = {
        {-d, 0, -J, 0}, {d, 0, J, 0}, {0, -d, 0, J}, {-d, -d, -J, J}, {d, -d, J, J}};
    for (const Ball& ball : balls) {
        ElementPlacement p;
        p.world = context.engine;
        p.parentView = context.restView;
        p.radius = radius;
        // From the ball's centre to the corner of its box. On a phone the left ball of a blast at
        // (100, 200) is centred on (80, 200) and has its corner at (78, 198).
        p.topLeft = {centre.x + ball.dx - radius, centre.y + ball.dy - radius};
        p.kind = ElementKind::BombParticle;
        b2Body* body = context.elements->addBombParticleWithWorld(p);
        int n = s.bombParticleCount[slot];
        if (!body || n >= kParticlesPerBomb)
            continue;
        // The count rises only with a ball that was made, so the entries from 0 up to it have no
        // gaps.
        s.bombParticleBody[slot][static_cast<std::size_t>(n)] = body;
        s.bombParticleCount[slot] = n + 1;
        // Box2D applies impulses to dynamic bodies only.
        if (body->GetType() == b2_dynamicBody) {
            body->SetAwake(true);
            body->ApplyLinearImpulse(b2Vec2(ball.jx, ball.jy), body->GetPosition(), true);
        }
    }
}

void Bombs::removeBombAnimations() {
    auto& s = levelState();
    // Reaches what plays on the bombs' own views, such as the spark; a blast plays on the
    // animation view and is not touched.
    for (int u = 0; u < s.bombCount && u < kGroupCapacity; ++u)
        if (platform::View* view = Box2DAdapter::viewOf(s.bombBody[static_cast<std::size_t>(u)]))
            view->layer()->removeAllAnimations();
}
