/*
 * Drives the pictures and sounds of the fish and water from the jar body's angle and fall speed. A
 * constant table gives each fish animation its sheet, frames, timing and two layouts; restartFish
 * plays an entry through the shared animation service and records it in the jar record. On later
 * calls step reads that record back: fishMood decides which rules run, and fishAnimState tells
 * whether a new idle loop is due. MyContactListener writes the Stuck mood that step picks up.
 */
#include "physics/JarAnimations.h"

#include "app/AudioPlayerController.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/ImageView.h"
#include "shared/AppStatus.h"
#include "shared/JarScene.h"
#include "shared/SharedServices.h"

#include <box2d/box2d.h>

#include <numbers>
#include <optional>

namespace {

// Places one sprite layer for one device class. Without bounds the layer keeps the size
// playAnimation gave it; with bounds it is resized afterwards, so the phone's happy fish takes a
// 100 by 119 cell and shows it at 50 by 59.5.
struct Geometry {
    platform::Size cell;
    platform::Point centre;
    std::optional<platform::Size> bounds;
};

// Frames run from 1 to lastFrame, since restartFish passes 1 as the first frame. The cycle is the
// length of one pass in seconds: the idle loop shows 17 frames in 0.7, about 24 a second. The
// repeat count applies when the caller gives none.
struct FishAnimation {
    AnimationSheet sheet;
    const char* name;
    int lastFrame;
    float cycle;
    int repeat;
    std::optional<SoundId> sound;
    Geometry tablet;
    Geometry phone;
};

// Returns null for a value without a row, such as Ready, which is a state and not a picture. The
// rows are function statics, so the returned pointer stays valid.
const FishAnimation* fishAnimation(FishAnim anim) {
    using S = AnimationSheet;
    static const FishAnimation idle{S::FishIdleLeft,
                                    "Fish_Idle_LeftAnim.png",
                                    17,
                                    0.7f,
                                    Animation::kForever,
                                    SoundId::FishIdle,
                                    {{200, 200}, {50, 50}, platform::Size{100, 100}},
                                    {{100, 100}, {25, 25}, platform::Size{50, 50}}};
    static const FishAnimation hitDown{S::FishHitDown,
                                       "Fish_Hit DownAnim.png",
                                       24,
                                       1.0f,
                                       0,
                                       SoundId::FishHitDown,
                                       {{100, 119}, {50, 40}, std::nullopt},
                                       {{100, 119}, {25, 20}, platform::Size{50, 59.5}}};
    static const FishAnimation roundSwim{S::RoundFish,
                                         "Round_FishAnim.png",
                                         27,
                                         1.1f,
                                         2,
                                         std::nullopt,
                                         {{100, 100}, {50, 50}, std::nullopt},
                                         {{100, 100}, {25, 25}, platform::Size{50, 50}}};
    static const FishAnimation waterSpill{S::FishWaterSpill,
                                          "Water_SpillAnim.png",
                                          27,
                                          1.2f,
                                          0,
                                          std::nullopt,
                                          {{100, 100}, {50, 50}, std::nullopt},
                                          {{100, 100}, {25, 25}, platform::Size{50, 50}}};
    static const FishAnimation breathing{S::BreathingHard,
                                         "Breathing_HardAnim.png",
                                         18,
                                         0.8f,
                                         1,
                                         std::nullopt,
                                         {{100, 150}, {50, 25}, std::nullopt},
                                         {{100, 150}, {25, 12.5}, platform::Size{50, 75}}};
    static const FishAnimation happy{S::Happy,
                                     "HappyAnim.png",
                                     24,
                                     1.0f,
                                     0,
                                     SoundId::FishHappy,
                                     {{100, 119}, {50, 40}, std::nullopt},
                                     {{100, 119}, {25, 20}, platform::Size{50, 59.5}}};
    static const FishAnimation scared{S::Scared,
                                      "ScaredAnim.png",
                                      9,
                                      0.7f,
                                      1,
                                      SoundId::FishScared,
                                      {{100, 110}, {50, 45}, std::nullopt},
                                      {{100, 110}, {25, 25}, platform::Size{50, 55}}};
    static const FishAnimation crying{S::Crying,
                                      "CryingAnim.png",
                                      18,
                                      0.8f,
                                      0,
                                      SoundId::FishCrying,
                                      {{100, 103}, {50, 49}, std::nullopt},
                                      {{100, 103.32}, {25, 24.5}, platform::Size{50, 51.66}}};
    static const FishAnimation swim{S::FishRightLeft,
                                    "FishRightLeftAnim.png",
                                    17,
                                    0.7f,
                                    2,
                                    std::nullopt,
                                    {{100, 100}, {50, 50}, std::nullopt},
                                    {{100, 100}, {25, 25}, platform::Size{50, 50}}};
    // The fish sweats once after a bomb's blast.
    static const FishAnimation sweating{S::Sweating,
                                        "SwatingAnim.png",
                                        21,
                                        1.0f,
                                        1,
                                        SoundId::FishSweating,
                                        {{100, 100}, {50, 50}, std::nullopt},
                                        {{100, 100}, {25, 25}, platform::Size{50, 50}}};
    switch (anim) {
    case FishAnim::Sweating:
        return &sweating;
    case FishAnim::Idle:
        return &idle;
    case FishAnim::HitDown:
        return &hitDown;
    case FishAnim::RoundSwim:
        return &roundSwim;
    case FishAnim::WaterSpill:
        return &waterSpill;
    case FishAnim::BreathingHard:
        return &breathing;
    case FishAnim::Happy:
        return &happy;
    case FishAnim::Scared:
        return &scared;
    case FishAnim::Crying:
        return &crying;
    case FishAnim::SwimRightLeft:
        return &swim;
    default:
        return nullptr;
    }
}

AudioPlayerController* audio() {
    return sharedServices().audioPlayer.get();
}

void stopFishSounds() {
    if (auto* player = audio())
        player->stopAllFishSounds();
}

void play(SoundId sound) {
    if (auto* player = audio())
        player->playAudioWithID(sound);
}

void clearLayers(platform::View& view) {
    view.layer()->removeAllAnimations();
    // The loop runs over a list of its own, because each removal takes an entry out of the layer's
    // list.
    auto sublayers = view.layer()->sublayers();
    for (auto& layer : sublayers)
        layer->removeFromSuperlayer();
}

float mediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

// The jar of the scene, if it is still alive (a lost jar's handle is cleared).
b2Body* liveJar() {
    return jarScene().jarBody;
}

} // namespace

// Without a fish view, a table row or the service it returns early and leaves fishAnimState as it
// was. It starts no sound; step does that after the call.
void JarAnimations::restartFish(FishAnim anim, bool mirrored, bool titleScene, int repeatCount) {
    auto& jar = jarScene();
    const FishAnimation* fish = fishAnimation(anim);
    auto* service = sharedServices().animationPlayer.get();
    if (!jar.jarFishView || !fish || !service)
        return;
    clearLayers(*jar.jarFishView);
    bool pad = appStatus().deviceIsPad;
    const Geometry& g = pad ? fish->tablet : fish->phone;
    // A negative count selects the row's own; 0 is a real count, so a caller can ask for no
    // repeats.
    int repeat = repeatCount >= 0 ? repeatCount : fish->repeat;
    // Crying overrides both the row and the caller's count.
    if (anim == FishAnim::Crying)
        repeat = pad && !titleScene ? 2 : 0;
    // The type string ends in the number of the FishAnim value, so renumbering that enum also
    // changes the strings the service receives.
    auto layer = service->playAnimation(fish->name, *jar.jarFishView, g.cell, g.centre, mediaNow(),
                                        1, fish->lastFrame, fish->cycle, repeat,
                                        "Fish_Anim" + std::to_string(phaseValue(anim)),
                                        static_cast<std::int32_t>(fish->sheet));
    if (layer) {
        // A half turn about the vertical axis shows the picture from behind, which is its mirror
        // image, so one sheet serves both directions.
        if (mirrored)
            layer->setTransform(platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
        if (g.bounds)
            layer->setBounds(platform::Rect::make(0, 0, g.bounds->width, g.bounds->height));
    }
    // Written after the old layers are gone, so the new kind replaces any state set while they
    // were removed. It is recorded even when playAnimation returned null.
    jar.fishAnimState = phaseValue(anim);
}

// Has to list each kind that step can start; Sweating is absent because step does not play it. The
// row is used without a null test, so a kind listed here needs its case in fishAnimation.
std::vector<AnimationSheet> JarAnimations::stepSheets() {
    std::vector<AnimationSheet> sheets = {AnimationSheet::StaticWater, AnimationSheet::WaterBounce};
    for (FishAnim anim : {FishAnim::Idle, FishAnim::Scared, FishAnim::Crying, FishAnim::HitDown,
                          FishAnim::Happy, FishAnim::RoundSwim, FishAnim::SwimRightLeft,
                          FishAnim::WaterSpill, FishAnim::BreathingHard})
        sheets.push_back(fishAnimation(anim)->sheet);
    return sheets;
}

// Only the exact text "WaterBounceAnim" selects the bounce; any other type shows still water. Both
// loops are endless, so the water bounces until step starts the next idle loop and asks for still
// water.
void JarAnimations::restartWater(const std::string& type) {
    auto& jar = jarScene();
    auto* service = sharedServices().animationPlayer.get();
    if (!jar.jarWaterView || !service)
        return;
    clearLayers(*jar.jarWaterView);
    bool pad = appStatus().deviceIsPad;
    bool bounce = type == "WaterBounceAnim";
    platform::Size cell = pad ? platform::Size{100, 100} : platform::Size{50, 50};
    // Half the cell, which puts the layer's top-left corner at the view's origin.
    platform::Point centre = pad ? platform::Point{50, 50} : platform::Point{25, 25};
    service->playAnimation(bounce ? "Water_BounceAnim.png" : "StaticWaterAnim.png",
                           *jar.jarWaterView, cell, centre, mediaNow(), 1, bounce ? 13 : 9,
                           bounce ? 1.4f : 1.0f, Animation::kForever, type,
                           static_cast<std::int32_t>(bounce ? AnimationSheet::WaterBounce
                                                            : AnimationSheet::StaticWater));
}

// The order of the checks matters: stuck, tilted, level again, falling, then the periodic
// variation. A later check may replace an animation started by an earlier one in the same call.
// Any mood but Calm returns before the last two.
void JarAnimations::step(Counters& counters, bool titleScene) {
    auto& jar = jarScene();
    b2Body* body = liveJar();
    if (!body)
        return;
    // The water keeps its level on screen: the jar view turns by minus the body's angle.
    if (jar.jarWaterView)
        jar.jarWaterView->setTransform(platform::AffineTransform::makeRotation(body->GetAngle()));
    float angle = body->GetAngle();
    float vy = body->GetLinearVelocity().y;
    // Counted before the mood checks, so ticks also pass while the fish is scared or crying.
    counters.tickCount += 1;

    // Stuck lasts until this check turns it into Crying, which keeps the animation and sound from
    // starting again on each tick. Nothing in step leads out of Crying.
    if (jar.fishMood == phaseValue(FishMood::Stuck)) {
        jar.fishMood = phaseValue(FishMood::Crying);
        restartFish(FishAnim::Crying, false, titleScene);
        // Old sounds stop before the new one starts; in the other order the new one would be cut
        // off too.
        stopFishSounds();
        play(SoundId::FishCrying);
    }
    double a = angle;
    // The limit of 0.1 radians is about 5.7 degrees. At 0.15 a Calm fish becomes Tilted and is
    // scared once, since the mood no longer matches on the next tick. Back at 0.05 the check below
    // makes it Calm again and starts the idle loop.
    if (jar.fishMood == phaseValue(FishMood::Calm) && (a < -0.1 || a > 0.1)) {
        jar.fishMood = phaseValue(FishMood::Tilted);
        restartFish(FishAnim::Scared, false, titleScene);
        stopFishSounds();
        play(SoundId::FishScared);
    }
    bool startIdle = false;
    if (a > -0.1 && a < 0.1 && jar.fishMood == phaseValue(FishMood::Tilted)) {
        jar.fishMood = phaseValue(FishMood::Calm);
        // If restartFish cannot play, the state stays Ready and the idle loop is tried again on
        // the next call.
        jar.fishAnimState = phaseValue(FishAnim::Ready);
        startIdle = true;
    } else {
        if (jar.fishMood != phaseValue(FishMood::Calm))
            return;
        // A calm fish needs a new idle loop only when its state has gone back to Ready.
        startIdle = jar.fishAnimState == phaseValue(FishAnim::Ready);
    }

    if (startIdle) {
        // Variations are timed from the start of the idle loop.
        counters.tickCount = 0;
        bool mirrored = (platform::Random::arc4random() & 1u) == 0;
        restartFish(FishAnim::Idle, mirrored, titleScene);
        stopFishSounds();
        // The sound goes with about half of the starts, drawn separately from the mirroring.
        if ((platform::Random::random() & 1) == 0)
            play(SoundId::FishIdle);
        restartWater("WaterStaticAnim");
    }

    // World y points up, so a negative speed is a fall. The two state tests keep one long fall
    // from restarting its animation on each tick.
    if (vy < -2.0f && jar.fishAnimState != phaseValue(FishAnim::HitDown) &&
        jar.fishAnimState != phaseValue(FishAnim::Happy)) {
        platform::View* view = Box2DAdapter::viewOf(body);
        double threshold = appStatus().deviceIsPad ? 533 : 203;
        // Screen y grows downwards, so on a phone a centre at 250 is low and gives Happy, while
        // 150 gives HitDown. A jar without a view counts as high.
        bool low = view && view->center().y > threshold;
        restartFish(low ? FishAnim::Happy : FishAnim::HitDown, false, titleScene);
        stopFishSounds();
        play(low ? SoundId::FishHappy : SoundId::FishHitDown);
        restartWater("WaterBounceAnim");
    }

    // The zero test is needed because 0 % 200 is also 0, and a variation would replace the idle
    // loop started just above. The count is not reset here, so without a new idle loop the next
    // variation falls due at 400.
    if (counters.tickCount % 200 == 0 && counters.tickCount != 0) {
        if (jar.jarFishView)
            clearLayers(*jar.jarFishView);
        std::uint32_t r = platform::Random::arc4random();
        int choice;
        // The flag is used up by one variation and forces the choice: 5 for a spill counter of 1,
        // otherwise 6. Without it, a counter of 1 draws from 1 to 5, a higher one gives 6, and the
        // rest draw from 1 to 4, which leaves out WaterSpill and BreathingHard.
        if (counters.spillAnimFlag) {
            counters.spillAnimFlag = 0;
            choice = counters.spillCounter == 1 ? 5 : 6;
        } else if (counters.spillCounter == 1) {
            choice = static_cast<int>(platform::Random::arc4random() % 5) + 1;
        } else if (counters.spillCounter > 1) {
            choice = 6;
        } else {
            choice = static_cast<int>(r & 3u) + 1;
        }
        switch (choice) {
        case 1:
            restartFish(FishAnim::RoundSwim, false, titleScene);
            break;
        case 2:
            restartFish(FishAnim::SwimRightLeft, true, titleScene);
            break;
        case 3:
            restartFish(FishAnim::SwimRightLeft, false, titleScene);
            break;
        case 4:
            restartFish(FishAnim::RoundSwim, true, titleScene);
            break;
        case 5:
            restartFish(FishAnim::WaterSpill, false, titleScene);
            break;
        default:
            // Draws a repeat count from 1 to 4 in place of the row's own.
            restartFish(FishAnim::BreathingHard, false, titleScene,
                        static_cast<int>(platform::Random::arc4random() & 3u) + 1);
            break;
        }
        // Variations are silent, and this also ends an idle sound that is still playing.
        stopFishSounds();
    }
}
