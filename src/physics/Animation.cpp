/*
 * Loads the sprite sheets, plays them as frame animations on layers of their own, and turns the
 * end of an animation into changes of the game's state. loadAllImage fills the sheet slots that
 * playAnimation and prefetchSheet draw on. playAnimation tags the animation with its type, the
 * current level load and its layer; animationDidStop reads these tags back to decide which phase
 * moves on and whether the layer goes. Animations that stop while the app is in the background are
 * parked in the app status instead, and resumeFrozenAnimations puts them back.
 */
#include "physics/Animation.h"

#include "app/AudioPlayerController.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "shared/AnimationSignals.h"
#include "shared/AppStatus.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/SharedServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

// One row of the table below. A row's index is the value of its AnimationSheet, so the rows must
// keep the order of that enum.
struct SheetFiles {
    const char* tablet;
    const char* phone;
};

// Where a phone loads the tablet's file, both columns name it.
constexpr std::array<SheetFiles, kAnimationSheetCount> kSheetFiles{{
    {"Fish_Idle_LeftAnim~ipad.png", "Fish_Idle_LeftAnim~iphone.png"},
    {"Fish_Idle_LeftAnim~ipad.png", "Fish_Idle_LeftAnim~iphone.png"},
    {"Fish_Hit DownAnim~ipad.png", "Fish_Hit DownAnim~ipad.png"},
    {"Round_FishAnim~ipad.png", "Round_FishAnim~ipad.png"},
    {"HappyAnim~ipad.png", "HappyAnim~ipad.png"},
    {"Water_SpillAnim~ipad.png", "Water_SpillAnim~ipad.png"},
    {"Breathing_HardAnim~ipad.png", "Breathing_HardAnim~ipad.png"},
    {"ScaredAnim~ipad.png", "ScaredAnim~ipad.png"},
    {"CryingAnim~ipad.png", "CryingAnim~ipad.png"},
    {"StaticWaterAnim~ipad.png", "StaticWaterAnim~iphone.png"},
    {"Water_BounceAnim~ipad.png", "Water_BounceAnim~iphone.png"},
    {"JarBlastAnim~ipad.png", "JarBlastAnim~iphone.png"},
    {"FishJumpAnim1~ipad.png", "FishJumpAnim1~ipad.png"},
    {"FishJumpAnim2~ipad.png", "FishJumpAnim2~iphone.png"},
    {"IceBreakAnim~ipad.png", "IceBreakAnim~iphone.png"},
    {"PackAnim~ipad.png", "PackAnim~iphone.png"},
    {"StarsAnim~ipad.png", "StarsAnim~iphone.png"},
    {"WaterSpillAnim~ipad.png", "WaterSpillAnim~iphone.png"},
    {"BonusPointsAnim_100~ipad.png", "BonusPointsAnim_100~iphone.png"},
    {"TeleportingBlockAnim~ipad.png", "TeleportingBlockAnim~iphone.png"},
    {"TeleportingStarsAnim~ipad.png", "TeleportingStarsAnim~iphone.png"},
    {"GunAnim~ipad.png", "GunAnim~iphone.png"},
    {"BulletAnim~ipad.png", "BulletAnim~iphone.png"},
    {"BulletBlastAnim~ipad.png", "BulletBlastAnim~iphone.png"},
    {"RockerTimerAnim~ipad.png", "RockerTimerAnim~iphone.png"},
    {"RocketMorphAnim~ipad.png", "RocketMorphAnim~iphone.png"},
    {"BombSparkAnim~ipad.png", "BombSparkAnim~iphone.png"},
    {"BombExplodeAnim~ipad.png", "BombExplodeAnim~iphone.png"},
    {"Star_Animation~ipad.png", "Star_Animation~iphone.png"},
    {"FishRightLeftAnim~ipad.png", "FishRightLeftAnim~ipad.png"},
    {"StarStaticAnim~ipad.png", "StarStaticAnim~iphone.png"},
    {"WingAnim~ipad.png", "WingAnim~iphone.png"},
    {"ShieldAnim~ipad.png", "ShieldAnim~iphone.png"},
    {"HoliWaterAnim~ipad.png", "HoliWaterAnim~iphone.png"},
    {"StarsFullAnim~ipad.png", "StarsFullAnim~iphone.png"},
    {"StarsHalfAnim~ipad.png", "StarsHalfAnim~iphone.png"},
    {"ShellAnim~ipad.png", "ShellAnim~iphone.png"},
    {"ShellRotateAnim~ipad.png", "ShellRotateAnim~iphone.png"},
    {"WineBottleAnim~ipad.png", "WineBottleAnim~iphone.png"},
    {"LoadingAnim~ipad.png", "LoadingAnim~iphone.png"},
    {"ClampAnim~ipad.png", "ClampAnim~iphone.png"},
    {"SwatingAnim~ipad.png", "SwatingAnim~ipad.png"},
    {"Clock~ipad.png", "Clock~iphone.png"},
    {"Glu Block animation.png", "Glu Block animation.png"},
}};

// playAnimation stores values under the first three keys and the delegate methods read them back,
// as they receive nothing but the animation.
constexpr const char* kTypeKey = "animationType";
constexpr const char* kLevelLoadKey = "levelLoad";
constexpr const char* kParentLayerKey = "parentLayer";
constexpr const char* kSheetTable = "images/sheets.json";

// The sizes of the sheets, for the ones whose art the bundle lacks.
std::map<std::string, platform::Size> readSheetSizes() {
    std::map<std::string, platform::Size> sizes;
    std::ifstream in(platform::Paths::bundle() / kSheetTable);
    if (!in) {
        platform::Log::once("sheet table", std::string("The bundle has no ") + kSheetTable +
                                               "; missing sheets show one cell");
        return sizes;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which the next check
    // catches before the table is used.
    auto table = nlohmann::json::parse(in, nullptr, false);
    if (table.is_discarded() || !table.contains("sheets") || !table["sheets"].is_array()) {
        platform::Log::write(std::string("Cannot read the sheet table ") + kSheetTable);
        return sizes;
    }
    // An entry that lacks a field or has one of the wrong type is skipped and the rest still
    // count. If a file is listed twice, the later size wins.
    for (const auto& entry : table["sheets"]) {
        if (entry.contains("file") && entry.contains("width") && entry.contains("height") &&
            entry["file"].is_string() && entry["width"].is_number() && entry["height"].is_number())
            sizes[entry["file"].get<std::string>()] =
                platform::Size{entry["width"].get<double>(), entry["height"].get<double>()};
    }
    return sizes;
}

void stopSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAudioWithID(sound);
}

std::string numbered(const char* stem, int index) {
    return stem + std::to_string(index);
}

// Keeps the loops over a group within its capacity, whatever the level state says; a negative
// count gives no passes.
int groupCount(std::int32_t count) {
    return std::clamp(count, 0, kGroupCapacity);
}

// Whether the layer still hangs in the key window's layer tree.
bool inKeyWindow(const platform::Layer& layer) {
    // Climbs to the topmost ancestor and compares it with the key window's own layer, so a layer
    // that was removed, or whose ancestor was, fails the test. Without a key window the answer is
    // no.
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window)
        return false;
    const platform::Layer* root = &layer;
    while (root->superlayer())
        root = root->superlayer();
    return root == window->layer().get();
}

} // namespace

const char* Animation::sheetFileName(AnimationSheet sheet, bool pad) {
    // The unsigned cast turns a negative value into a huge one, so the single comparison below
    // covers both ends of the range.
    auto slot = static_cast<std::size_t>(sheet);
    if (slot >= kSheetFiles.size())
        return "";
    return pad ? kSheetFiles[slot].tablet : kSheetFiles[slot].phone;
}

void Animation::loadAllImage() {
    bool pad = appStatus().deviceIsPad;
    std::map<std::string, platform::Size> sizes;
    for (int slot = 0; slot < kAnimationSheetCount; ++slot) {
        const char* file = sheetFileName(static_cast<AnimationSheet>(slot), pad);
        auto image = platform::Image::named(file);
        // Missing art is replaced by a placeholder of the sheet's listed size. The table is read
        // at the first missing sheet, so a complete bundle never opens it; a sheet the table does
        // not list keeps the missing image.
        if (image->isMissing()) {
            if (sizes.empty())
                sizes = readSheetSizes();
            auto known = sizes.find(file);
            if (known != sizes.end())
                image = platform::Image::placeholder(file, known->second);
        }
        img[static_cast<std::size_t>(slot)] = std::move(image);
    }
}

void Animation::unloadAllImage() {
    // Gives up only this object's references, so an image held elsewhere lives on. The slots stay
    // but are null, which makes prefetchSheet do nothing until the sheets are loaded again.
    img.fill(nullptr);
}

const std::shared_ptr<const platform::Image>& Animation::sheetImage(AnimationSheet sheet) const {
    // The result is a reference, so the null returned for an unknown sheet needs an object that
    // outlives the call.
    static const std::shared_ptr<const platform::Image> none;
    auto slot = static_cast<std::size_t>(sheet);
    return slot < img.size() ? img[slot] : none;
}

void Animation::prefetchSheet(AnimationSheet sheet, double keepSeconds) const {
    const auto& image = sheetImage(sheet);
    if (!image)
        return;
    // The phone's file name is looked up on any device, as its ending shows whether a phone
    // borrows the tablet's art: "HappyAnim~ipad.png" sets the flag on a phone, "Clock~iphone.png"
    // does not.
    std::string_view file = sheetFileName(sheet, false);
    bool tabletsOnAPhone = !appStatus().deviceIsPad && file.ends_with("~ipad.png");
    platform::Image::prefetch(image, keepSeconds, tabletsOnAPhone);
}

// Builds a layer showing one cell of the sheet and animates its sample index from fromFrame to
// toFrame. The layer is added to the view and returned; a sheet number out of range gives null and
// leaves the view alone.
std::shared_ptr<platform::SpriteSheetLayer>
Animation::playAnimation(std::string_view /*name*/, platform::View& view, platform::Size cellSize,
                         platform::Point position, float beginTime, std::int32_t fromFrame,
                         std::int32_t toFrame, float duration, std::int32_t repeatCount,
                         std::string_view type, std::int32_t sheet) {
    if (!groupIndexInRange(sheet, kAnimationSheetCount, "animation sheet"))
        return nullptr;
    auto layer = platform::SpriteSheetLayer::make(img[static_cast<std::size_t>(sheet)], cellSize);
    layer->setPosition(position);

    auto animation = platform::BasicAnimation::make(platform::SpriteSheetLayer::kSampleIndexKey);
    animation->setValue(kTypeKey, std::string(type));
    // Records which level load the animation belongs to, so that a stop arriving after the next
    // load can be told apart.
    animation->setValue(kLevelLoadKey, static_cast<long long>(levelState().levelLoads));
    animation->fromValue = static_cast<double>(fromFrame);
    animation->toValue = static_cast<double>(toFrame);
    animation->duration = static_cast<double>(duration);
    // The count goes through a 32-bit float, as the layer's own property does: the endless
    // count 2147483647 becomes 2147483648.
    animation->repeatCount = static_cast<double>(static_cast<float>(repeatCount));
    // This object must be owned by a shared_ptr, or shared_from_this throws.
    animation->delegate = shared_from_this();
    // The teleporting block runs forwards and then backwards. beginTime is used for the Stars
    // sheet only; for the others the argument has no effect.
    if (sheet == static_cast<std::int32_t>(AnimationSheet::TeleportingBlock))
        animation->autoreverses = true;
    else if (sheet == static_cast<std::int32_t>(AnimationSheet::Stars))
        animation->beginTime = static_cast<double>(beginTime);
    // animationDidStop finds the layer through this entry; without it the layer could be neither
    // parked nor removed.
    animation->setLayer(kParentLayerKey, layer);
    layer->addAnimation(*animation, kAnimationKey);
    // Holds only the animation started last, as the next call overwrites it.
    anim = layer->animationForKey(kAnimationKey);
    view.layer()->addSublayer(layer);
    return layer;
}

void Animation::pauseAnimation(platform::Layer& layer) {
    // The layer's local time has to be read while it still runs. At speed 0 the time offset alone
    // sets the local time, so storing the reading there holds the current frame.
    double pausedTime = layer.convertTime(platform::Clock::current().mediaTime(), nullptr);
    layer.setSpeed(0);
    layer.setTimeOffset(pausedTime);
}

void Animation::resumeAnimation(platform::Layer& layer) {
    // The offset is read before it is cleared, and the begin time is zeroed before converting so
    // that an earlier pause does not count twice. Paused at 40 and resumed at media time 100, the
    // layer gets begin time 60 and carries on from 100 - 60 = 40.
    double pausedTime = layer.timeOffset();
    layer.setSpeed(1.0);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    double timeSincePause =
        layer.convertTime(platform::Clock::current().mediaTime(), nullptr) - pausedTime;
    layer.setBeginTime(timeSincePause);
}

void Animation::resumeFrozenAnimations() {
    auto& frozen = appStatus().pausedAnimations;
    // Resuming re-adds animations whose stops may freeze new entries; take the list first.
    std::vector<PausedAnimation> entries;
    entries.swap(frozen);
    for (auto& entry : entries) {
        // The shared list is already empty here, so an entry skipped because its layer has left
        // the window is dropped for good.
        if (!entry.parentLayer || !entry.animation || !inKeyWindow(*entry.parentLayer))
            continue;
        entry.parentLayer->addAnimation(*entry.animation, kAnimationKey);
        resumeAnimation(*entry.parentLayer);
    }
}

void Animation::animationDidStart(const std::shared_ptr<const platform::Animation>& animation) {
    if (animation->value(kTypeKey).stringValue() != "StarAnim")
        return;
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::Star);
}

void Animation::animationDidStop(const std::shared_ptr<const platform::Animation>& animation,
                                 bool finished) {
    std::string type = animation->value(kTypeKey).stringValue();
    std::shared_ptr<platform::Layer> layer = animation->layer(kParentLayerKey);

    // In the background a stop is not treated as an end: the layer is held at its current time and
    // parked together with its animation. Returning here skips the checks, so no phase moves on
    // and the layer stays in its tree.
    if (appStatus().appState == AppState::Background) {
        if (!layer)
            return;
        double stoppedAt = layer->convertTime(platform::Clock::current().mediaTime(), nullptr);
        layer->setSpeed(0);
        layer->setTimeOffset(stoppedAt);
        appStatus().pausedAnimations.push_back(PausedAnimation{layer, animation});
        layer->removeAnimation(kAnimationKey);
        return;
    }

    Stop stop = finished ? Stop::Finished : Stop::TakenOff;
    // A stamp from another load overrides finished: stamped 4 while the count is now 5, the stop
    // belongs to an earlier level. The checks that take a Stop then leave the new level's phases
    // alone. An animation without a stamp reads as -1.
    if (animation->value(kLevelLoadKey).integerValue(-1) !=
        static_cast<std::int64_t>(levelState().levelLoads))
        stop = Stop::OfEarlierLevel;
    // The check stands first because it also updates phases and stops sounds, which has to happen
    // even when there is no layer.
    if (checkForLayerRemove(type, stop) && layer) {
        layer->removeAllAnimations();
        layer->removeFromSuperlayer();
    }
    // The done flags for "reset" and "levelComplete2" go by finished alone, not by the level
    // stamp. The jar's sound is stopped even when the reset was cut short.
    if (type == "reset") {
        if (finished)
            animationSignals().resetAnimDone = 1;
        stopSound(SoundId::JarBreak);
        return;
    }
    if (type == "levelComplete2" && finished)
        animationSignals().winAnimDone = 1;
}

bool Animation::checkForLayerRemove(const std::string& type, Stop stop) {
    // These two keep their layers and skip all the checks below.
    if (type == "levelComplete2" || type == "StarAnim")
        return false;
    // Spilling is allowed again however the animation ended, cut short or not.
    if (type == "WaterSpillLeft" || type == "WaterSpillRight" || type == "WaterSpillCenter")
        animationSignals().spillAllowed = 1;
    // Every check runs, whatever the others answer.
    std::int32_t answers[] = {
        checkRocketAnimConditions(type, stop),
        checkGunAnimConditions(type, stop),
        checkBombAnimConditions(type, stop),
        checkTeleportingAnimConditions(type, stop),
        checkJarAnimConditions(type),
        checkWaterAnimConditions(type),
        checkGlueBlockAnimConditions(type, stop),
    };
    // One kKeepLayer is enough to keep the layer. A type that no check claims, such as "reset",
    // gets kNotMine throughout and its layer goes.
    return std::none_of(std::begin(answers), std::end(answers),
                        [](std::int32_t answer) { return answer == kKeepLayer; });
}

std::int32_t Animation::checkRocketAnimConditions(const std::string& type, Stop stop) {
    auto& state = levelState();
    // A rocket moves on even when its animation was taken off early; only a stop from an earlier
    // level is ignored. The timer's layer may go, while the morph's layer stays.
    bool moveOn = stop != Stop::OfEarlierLevel;
    for (int i = 0; i < groupCount(state.rocketCount); ++i) {
        auto slot = static_cast<std::size_t>(i);
        if (type == numbered("rocketTimer", i)) {
            if (moveOn)
                state.rocketPhase[slot] = phaseValue(RocketPhase::TimerDone);
            return kLayerMayGo;
        }
        if (type == numbered("rocketMorph", i)) {
            if (moveOn)
                state.rocketPhase[slot] = phaseValue(RocketPhase::MorphDone);
            return kKeepLayer;
        }
    }
    return kNotMine;
}

// The gun's phase moves on only after a complete run, but its sound stops in any case. An index at
// or above the gun count is not matched: with two guns, "gunAnim2" is left unclaimed.
std::int32_t Animation::checkGunAnimConditions(const std::string& type, Stop stop) {
    auto& state = levelState();
    for (int i = 0; i < groupCount(state.gunCount); ++i) {
        if (type == numbered("gunAnim", i)) {
            if (stop == Stop::Finished)
                state.gunPhase[static_cast<std::size_t>(i)] = phaseValue(GunPhase::FireAnimDone);
            stopSound(SoundId::GunFire);
            return kLayerMayGo;
        }
    }
    return kNotMine;
}

// Spark and blast follow one pattern: the phase moves on only after a complete run, while the
// sound is stopped and the layer released however the animation ended.
std::int32_t Animation::checkBombAnimConditions(const std::string& type, Stop stop) {
    auto& state = levelState();
    bool finished = stop == Stop::Finished;
    for (int i = 0; i < groupCount(state.bombCount); ++i) {
        auto slot = static_cast<std::size_t>(i);
        if (type == numbered("bombSpark", i)) {
            if (finished)
                state.bombPhase[slot] = phaseValue(BombPhase::SparkDone);
            stopSound(SoundId::BombSpark);
            return kLayerMayGo;
        }
        if (type == numbered("bombBlast", i)) {
            if (finished)
                state.bombPhase[slot] = phaseValue(BombPhase::ExplodeDone);
            stopSound(SoundId::BombBlast);
            return kLayerMayGo;
        }
    }
    return kNotMine;
}

std::int32_t Animation::checkTeleportingAnimConditions(const std::string& type, Stop stop) {
    auto& state = levelState();
    bool finished = stop == Stop::Finished;
    for (int i = 0; i < groupCount(state.teleportCount); ++i) {
        auto slot = static_cast<std::size_t>(i);
        // The type names are spelt this way by every screen that starts them.
        if (type == numbered("teleporitngAnimS", i)) {
            // The S animation ends the fade-out and the D animation the fade-in. If either is cut
            // short the phase stays where it was, though the layer still goes.
            if (finished)
                state.teleportPhase[slot] = phaseValue(TeleportPhase::FadeOutDone);
            return kLayerMayGo;
        }
        if (type == numbered("teleporitngAnimD", i)) {
            if (finished)
                state.teleportPhase[slot] = phaseValue(TeleportPhase::FadeInDone);
            return kLayerMayGo;
        }
    }
    return kNotMine;
}

// As with the rockets, an animation taken off early still counts as done, so the block does not
// stay in its earlier phase; a stop from an earlier level changes nothing.
std::int32_t Animation::checkGlueBlockAnimConditions(const std::string& type, Stop stop) {
    auto& state = levelState();
    for (int i = 0; i < groupCount(state.glueBlockCount); ++i) {
        if (type == numbered("glueAnim", i)) {
            if (stop != Stop::OfEarlierLevel)
                state.glueBlockPhase[static_cast<std::size_t>(i)] =
                    phaseValue(GlueBlockPhase::GlueAnimDone);
            return kLayerMayGo;
        }
    }
    return kNotMine;
}

// Fish animations are named "Fish_Anim" followed by the number of their FishAnim value. No Stop is
// passed in, so the changes below happen however the animation ended, and every fish type matched
// here keeps its layer.
std::int32_t Animation::checkJarAnimConditions(const std::string& type) {
    auto fish = [&](FishAnim anim) { return type == numbered("Fish_Anim", phaseValue(anim)); };
    auto& jar = jarScene();
    // Scared and, further down, Idle change no state: fishAnimState keeps its value. Crying only
    // raises its signal.
    if (fish(FishAnim::Scared))
        return kKeepLayer;
    if (fish(FishAnim::Crying)) {
        animationSignals().cryingAnimDone = 1;
        return kKeepLayer;
    }
    if (fish(FishAnim::HitDown) || fish(FishAnim::RoundSwim) || fish(FishAnim::WaterSpill) ||
        fish(FishAnim::BreathingHard) || fish(FishAnim::Happy) || fish(FishAnim::SwimRightLeft) ||
        fish(FishAnim::Sweating)) {
        // The end of sweating also calms the fish, before the state shared by this group returns
        // to Ready.
        if (fish(FishAnim::Sweating))
            jar.fishMood = phaseValue(FishMood::Calm);
        jar.fishAnimState = phaseValue(FishAnim::Ready);
        return kKeepLayer;
    }
    if (fish(FishAnim::Idle))
        return kKeepLayer;
    return kNotMine;
}

// The water's layers stay in place after a stop, and no state changes.
std::int32_t Animation::checkWaterAnimConditions(const std::string& type) {
    return type == "WaterStaticAnim" || type == "WaterBounceAnim" ? kKeepLayer : kNotMine;
}
