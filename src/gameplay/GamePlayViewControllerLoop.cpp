// The two 1/60 s timers of the gameplay screen: one world step in the game loop, and the
// tick that sub-steps the world, moves the views and runs every per-frame rule in order.
#include "gameplay/GamePlayViewController.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "app/WaterFrames.h"
#include "physics/Box2DAdapter.h"
#include "physics/PhysicsElements.h"
#include "physics/ScreenHeight.h"
#include "physics/TouchJoints.h"
#include "physics/VRope.h"
#include "physics/World.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/ImageView.h"
#include "shared/AnimationSignals.h"
#include "shared/AppStatus.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/NavigationState.h"
#include "shared/PowerUpFlags.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

bool onPad() {
    return appStatus().deviceIsPad;
}

// Whether two values hold the same bits (so that setting one over the other changes nothing;
// +0 and −0 differ).
template <class T> bool sameBits(const T& a, const T& b) {
    // memcmp compares raw bytes, which is only meaningful for trivially copyable types. Padding
    // that differs merely costs a needless set; it never hides a real change.
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Vertical movers travel 150 points on tablets, 75 on phones; horizontal ones 150.
struct MoverBounds {
    // Both limits are in points, not metres. The step is a magnitude: the mover code gives it a
    // minus sign at the high end and a plus sign at the low end.
    double low;
    double high;
    float step;
};

} // namespace

// During play the world advances here and again in updateWorldBodies, so a change to either time
// step alters the overall speed of the physics. The last argument is Box2D's position iteration
// count, lower in reward levels.
void GamePlayViewController::gameLoop() {
    GameState gameState = navigationState().gameState;
    if (!world)
        return;
    if (gameState == GameState::Playing)
        world->Step(1.0f / 60, 8, 100);
    else if (gameState == GameState::PlayingRewardLevel)
        world->Step(1.0f / 60, 8, 20);
    else
        return;
    // Reached only when a step was made, so the clock stands still in every other state. Sixty
    // steps add one to countTime.
    state.gameLoopTimeCount += 1;
    if (state.gameLoopTimeCount % 60 == 0)
        state.countTime += 1;
}

void GamePlayViewController::tick() {
    auto& nav = navigationState();
    state.tickCount += 1;
    int generation = levelGeneration;
    // A rule may rebuild the level (a restart); nothing after it may act on the new level.
    auto rebuilt = [&] { return generation != levelGeneration; };
    // The state is read once here, so a rule that changes it mid-tick takes effect on the next
    // tick, not in the rest of this case.
    switch (nav.gameState) {
    case GameState::Playing:
        // Bodies move before the rules run, so the checks below see this tick's positions.
        updateWorldBodies();
        if (jarScene().levelInPlay) {
            playJarAnimations();
            checkGameResetConditions();
            if (rebuilt())
                return;
            if (!nav.zoomInProgress) {
                checkRocketConditions();
                checkGunConditions();
            }
            checkClampConditions();
            checkBombConditions();
            checkTeleportingConditions();
            checkGlueBlockConditions();
            if (rebuilt())
                return;
        }
        cloudMove();
        waterFrameStep();
        ambienceStep();
        fastSlideStep();
        break;
    case GameState::JarLost:
        updateWorldBodies();
        // The flag is cleared before the reset so one finished animation triggers one reset. The
        // return keeps the clouds and water from stepping on the rebuilt level.
        if (animationSignals().resetAnimDone) {
            animationSignals().resetAnimDone = 0;
            reset();
            return;
        }
        cloudMove();
        waterFrameStep();
        break;
    case GameState::LevelWon:
        updateWorldBodies();
        if (animationSignals().winAnimDone) {
            animationSignals().winAnimDone = 0;
            levelComplete();
        }
        break;
    // Neither timer steps the world in these two states, so the physics is frozen while the jar,
    // clouds and water keep animating.
    case GameState::ShopOpen:
    case GameState::PromoPopupOpen:
        playJarAnimations();
        cloudMove();
        waterFrameStep();
        break;
    case GameState::PlayingRewardLevel:
        updateWorldBodies();
        cloudMove();
        checkBombConditions();
        if (!nav.zoomInProgress)
            checkGunConditions();
        checkRewardCompletionCondition();
        if (rebuilt())
            return;
        waterFrameStep();
        // Order matters: the animated water is raised last and so ends above the base.
        if (waterBase)
            restView->bringSubviewToFront(waterBase.get());
        if (waterBaseAnim)
            restView->bringSubviewToFront(waterBaseAnim.get());
        break;
    default:
        break;
    }
}

// Steps the world, copies body positions to views, then shifts the scripted movers. Those shifts
// come after the copy, so their views show them on the next tick.
void GamePlayViewController::updateWorldBodies() {
    if (!world)
        return;
    auto& s = levelState();
    auto& power = powerUpFlags();
    b2Body* jar = jarScene().jarBody;

    // Three steps of 1/180 s make up one 1/60 s tick. The parachute's force is applied inside the
    // loop because Box2D by default clears forces after each step.
    for (int i = 0; i < 3; ++i) {
        // Box2D does not simulate a sleeping body, so the jar is woken before each sub-step while
        // the stuck counter is running.
        if (contactSignals().stuckCounter > 0 && jar)
            jar->SetAwake(true);
        b2Body* parachute = power.parachuteBody;
        if (power.parachuteActive && parachute && parachute->GetType() == b2_dynamicBody) {
            // The force scales with the parachute and jar together, so the lift per unit of mass
            // stays the same whatever the jar weighs. The impulse below is fixed instead, and adds
            // up over the sub-steps: -0.45 per tick on phones, -1.8 on tablets.
            float mass = parachute->GetMass() + (jar ? jar->GetMass() : 0.0f);
            parachute->ApplyForce(b2Vec2(0, 40.0f * mass), parachute->GetPosition(), true);
            parachute->ApplyLinearImpulse(b2Vec2(0, onPad() ? -0.6f : -0.15f),
                                          parachute->GetPosition(), true);
        }
        world->Step(1.0f / 180, 8, 100);
    }

    float H = landscapeScreenHeight();
    std::size_t turned = 0;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        platform::View* view = Box2DAdapter::viewOf(body);
        if (!view || view->tag == tagOf(ElementKind::FixedBlock))
            continue;
        ScreenPoint c = screenFromWorld(body->GetPosition(), H);
        // A view that already stands where its body is, to the bit, is left as it is (a
        // resting body's view, most of them).
        const platform::Point centre{c.x, c.y};
        if (!sameBits(view->center(), centre))
            view->setCenter(centre);
        if (turned == bodyTurns.size())
            bodyTurns.emplace_back();
        // Slots follow the order of the walk, not the identity of a body. When bodies come or go
        // the slots shift, which is harmless because an entry depends on nothing but its angle and
        // is remade when the bits differ.
        BodyTurn& t = bodyTurns[turned++];
        const float angle = body->GetAngle();
        // The same angle to the bit gives the same transform to the bit.
        if (!t.made || t.angleBits != std::bit_cast<std::uint32_t>(angle)) {
            // Box2D angles grow counter-clockwise with y pointing up, so the sign is flipped for
            // the view.
            t.turn = platform::AffineTransform::makeRotation(-angle);
            t.shown = platform::Transform3D::fromAffine(t.turn);
            t.angleBits = std::bit_cast<std::uint32_t>(angle);
            t.made = true;
        }
        // The comparison is with the layer's present transform, not the cached one, so a change
        // made to the view elsewhere is overwritten too.
        if (!sameBits(view->layer()->transform(), t.shown))
            view->setTransform(t.turn);
    }

    if (!navigationState().zoomInProgress) {
        for (int i = 0; i < s.flipTeethCount && i < kGroupCapacity; ++i) {
            auto slot = static_cast<std::size_t>(i);
            int tickValue = s.flipTeethTick[slot];
            // Zero is excluded so teeth do not flip at once. A counter starting at 0 flips when it
            // reads 200, then 400, about every 3.3 seconds; zooming pauses the count.
            if (tickValue != 0 && tickValue % 200 == 0) {
                // A turning element would tear a finger's grab apart: every drag is dropped.
                if (mouseJointArr)
                    mouseJointArr->dropAll();
                objPhysicsElements->flipTeeth(i);
            }
            s.flipTeethTick[slot] = tickValue + 1;
        }
    }

    // Places the body directly and sets its angle to 0, so movers never keep a rotation. Empty
    // slots are tolerated.
    auto moveBody = [](b2Body* body, float dx, float dy) {
        if (body)
            body->SetTransform(body->GetPosition() + b2Vec2(dx, dy), 0);
    };
    for (int i = 0; i < s.horizontalMoverCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        b2Body* body = s.horizontalMoverBody[slot];
        moveBody(body, s.horizontalMoverOffset[slot], 0);
        // The offset is a distance per tick that itself grows, so a mover accelerates from rest.
        // With a step of 0.001 it gains 0.0035 m per tick: moves of 0, 0.0035, 0.007 and so on.
        s.horizontalMoverOffset[slot] =
            static_cast<float>(static_cast<double>(s.horizontalMoverOffset[slot]) +
                               3.5 * static_cast<double>(s.horizontalMoverStep[slot]));
        if (i > 2 || !body)
            continue;
        double base = s.horizontalMoverBaseX[slot];
        // Slot 0 travels right of its base and slots 1 and 2 left of it. With a base of 300, slot
        // 0 covers 300 to 450 and slot 1 covers 150 to 300.
        MoverBounds bounds = i == 0   ? MoverBounds{base, base + 150, 0.001f}
                             : i == 1 ? MoverBounds{base - 150, base, 0.001f}
                                      : MoverBounds{base - 150, base, 0.0007f};
        double x = kPointsPerMetre * body->GetPosition().x;
        // Past a limit the body is put back on it, and the offset is zeroed so the return trip
        // starts from rest instead of carrying the old speed.
        if (x > bounds.high) {
            body->SetTransform(
                b2Vec2(static_cast<float>(bounds.high / kPointsPerMetre), body->GetPosition().y),
                0);
            s.horizontalMoverOffset[slot] = 0;
            s.horizontalMoverStep[slot] = -bounds.step;
        } else if (x < bounds.low) {
            body->SetTransform(
                b2Vec2(static_cast<float>(bounds.low / kPointsPerMetre), body->GetPosition().y), 0);
            s.horizontalMoverOffset[slot] = 0;
            s.horizontalMoverStep[slot] = bounds.step;
        }
    }
    double travel = onPad() ? 150 : 75;
    for (int i = 0; i < s.verticalMoverCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        b2Body* body = s.verticalMoverBody[slot];
        moveBody(body, 0, s.verticalMoverOffset[slot]);
        s.verticalMoverOffset[slot] =
            static_cast<float>(static_cast<double>(s.verticalMoverOffset[slot]) +
                               3.5 * static_cast<double>(s.verticalMoverStep[slot]));
        if (i > 2 || !body)
            continue;
        double base = s.verticalMoverBaseY[slot];
        double y = kPointsPerMetre * body->GetPosition().y;
        // Unlike the horizontal movers, every bounded slot here travels from its base towards
        // larger y.
        if (y > base + travel) {
            body->SetTransform(b2Vec2(body->GetPosition().x,
                                      static_cast<float>((base + travel) / kPointsPerMetre)),
                               0);
            s.verticalMoverOffset[slot] = 0;
            s.verticalMoverStep[slot] = -0.001f;
        } else if (y < base) {
            body->SetTransform(
                b2Vec2(body->GetPosition().x, static_cast<float>(base / kPointsPerMetre)), 0);
            s.verticalMoverOffset[slot] = 0;
            s.verticalMoverStep[slot] = 0.001f;
        }
    }

    for (int i = 0; i < s.movingTeethCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        // The range is in points, while travel and speed are in metres. The test precedes the
        // move, so the last one may overshoot: at speed 0.03 and a range worth 0.1 m, four moves
        // end at 0.12.
        if (s.movingTeethTravel[slot] <
            static_cast<float>(s.movingTeethRange[slot]) / kPointsPerMetre) {
            moveBody(s.movingTeethBody[slot], 0, -s.movingTeethSpeed[slot]);
            s.movingTeethTravel[slot] += s.movingTeethSpeed[slot];
        }
    }

    // Adds a downward push while the jar is airborne. The cast drops the fraction, so vertical
    // speeds below 1 m/s either way count as still: 0.9 becomes 0, -1.2 becomes -1.
    if (navigationState().gameState == GameState::Playing && jar &&
        static_cast<int>(jar->GetLinearVelocity().y) != 0 && !checkBottomContactsWithJar() &&
        !power.parachuteActive)
        jar->ApplyLinearImpulseToCenter(b2Vec2(0, onPad() ? -5.0f : -1.0f), true);

    VRope::updateAll(s.ropes, 0.01f);
    for (auto& rope : s.ropes)
        rope->updateSprites();
}

bool GamePlayViewController::checkBottomContactsWithJar() const {
    b2Body* jar = jarScene().jarBody;
    if (!jar)
        return false;
    // Box2D puts new fixtures at the head of the list, so this is the one created last. The jar's
    // bottom must therefore stay the last fixture added. Contacts exist once bounding boxes
    // overlap, so near misses count as well.
    b2Fixture* bottom = jar->GetFixtureList();
    for (b2ContactEdge* edge = jar->GetContactList(); edge; edge = edge->next)
        if (edge->contact->GetFixtureA() == bottom || edge->contact->GetFixtureB() == bottom)
            return true;
    return false;
}

void GamePlayViewController::soundFishFromJar() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::FishJump);
}

// Plays no sound: it raises the animation view above its siblings in restView.
void GamePlayViewController::soundFishToWater() {
    if (restView && animationView)
        restView->bringSubviewToFront(animationView.get());
}

void GamePlayViewController::waterFrameStep() {
    waterTickCount += 1;
    if (waterTickCount % 6 != 0)
        return;
    // Frames run from 1 to 15 and wrap: 14 gives 15, 15 gives 1. At one frame per six calls, a
    // full cycle takes 90 ticks. The count advances even without a view to show it.
    waterCounter = waterCounter > 14 ? 1 : waterCounter + 1;
    if (!waterBaseAnim)
        return;
    // The frames are named once per layout and kept decoded while they cycle.
    const char* suffix = onPad() ? "~ipad.png" : "~iphone.png";
    if (!waterFrames || waterFrames->suffix() != suffix)
        waterFrames = std::make_unique<WaterFrames>(suffix);
    waterBaseAnim->setImage(waterFrames->show(waterCounter));
}

void GamePlayViewController::ambienceStep() {
    // Checks at count 0 and then every 400 calls. A sound still playing is left alone, so loops do
    // not overlap.
    if (ambienceSoundCounter % 400 == 0) {
        SoundId sound =
            navigationState().currentPack == 2 ? SoundId::AmbienceNight : SoundId::Ambience;
        if (auto* player = sharedServices().audioPlayer.get(); player && !player->isPlaying(sound))
            player->playAudioWithID(sound);
    }
    ambienceSoundCounter += 1;
}

void GamePlayViewController::fastSlideStep() {
    if (!slideBody || !firstTimeSlideFlag)
        return;
    float vx = slideBody->GetLinearVelocity().x;
    // Exactly 3 m/s in either direction is not yet fast. The one-shot flag stays set until the
    // limit is passed.
    if (vx <= 3.0f && vx >= -3.0f)
        return;
    firstTimeSlideFlag = 0;
    // Tested before the fields below are set, so a slide cannot count itself; the achievement
    // needs an earlier type 1 event whose flag is still up.
    if (iceBrkFlag && iceBrktype == 1)
        if (auto* manager = sharedServices().achievementManager.get())
            manager->checkSliderAchievement();
    iceBrkFlag = 1;
    iceBrkTimerCount = 0;
    iceBrktype = 1;
}

void GamePlayViewController::playJarAnimations() {
    // The step is handed only the fish record, so the current spill count must be copied in first.
    fish.spillCounter = state.spillCounter;
    JarAnimations::step(fish, false);
}
