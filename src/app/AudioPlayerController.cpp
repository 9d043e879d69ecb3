/*
 * Plays, pauses and stops sounds through one shared engine, turning each `SoundId` into either the
 * music track or an index in the effect table. The set-up has to come first: it creates the engine
 * and hands it the table, and later calls name effects by the same positions. A request to play
 * passes the music branch, then the sound switch, then a rule for that sound.
 */
#include "app/AudioPlayerController.h"

#include "platform/media/SoundEngine.h"
#include "shared/AudioSwitches.h"

#include <string>
#include <vector>

namespace {
// A sound's id is its position here, so inserting or reordering entries changes which file an id
// plays. Ids 5, 18 and 19 share one file but keep separate effect indices.
constexpr std::array<std::string_view, kSoundCount> kEffectFiles = {
    "Click.caf",
    "Click.caf",
    "BombBlast.caf",
    "BombSpark.caf",
    "Bubbles.caf",
    "FishJump.caf",
    "GunFire.caf",
    "highscore.caf",
    "ice_block_break.caf",
    "jar_drop_wood.caf",
    "JarBreak.caf",
    "JarDown.caf",
    "Rocket.caf",
    "starSound.caf",
    "TeleportingStars.caf",
    "Ice_Collide.caf",
    "BulletBlast.caf",
    "BulletMove.caf",
    "FishJump.caf",
    "FishJump.caf",
    "BonusPoints.caf",
    "MovieSound.caf",
    "vektDot.caf",
    "vektSwipe.caf",
    "fish_Crying.caf",
    "fish_Happy.caf",
    "fish_HitDown.caf",
    "fish_Idle.caf",
    "fish_Scared.caf",
    "fish_Sweating.caf",
    "fish_WaterSpill.caf",
    "winebottleCrack.caf",
    "amb.caf",
    "amb_night.caf",
    "FlipTeeth_Open.caf",
    "FlipTeeth_Close.caf",
    "ClampSound.caf",
    "GlassRoller_Break.caf",
    "GlassRoller_Impact.caf",
    "LaunchBar_Timer.caf",
    "MetalRod_MoveDown.caf",
    "MetalRod_MoveUp.caf",
};

int index(SoundId id) {
    return static_cast<int>(id);
}
} // namespace

const std::array<std::string_view, kSoundCount>& AudioPlayerController::effectFileNames() {
    return kEffectFiles;
}

void AudioPlayerController::initAllAudioPlayers() {
    soundMgr = std::make_shared<platform::SoundEngine>();
    soundMgr->setEffectFiles(std::vector<std::string>(kEffectFiles.begin(), kEffectFiles.end()));
    soundMgr->prepare({std::string(kMusicFile)});
}

void AudioPlayerController::playAudioWithID(SoundId id) {
    if (!soundMgr)
        return;
    // Music is handled before the sound switch is read, so switching effects off does not silence
    // it.
    if (id == SoundId::BackgroundMusic) {
        soundMgr->playMusic(std::string(kMusicFile));
        soundMgr->setMusicVolume(kMusicVolume);
        return;
    }
    if (!audioSwitches().soundEnabled)
        return;
    switch (id) {
    case SoundId::JarDropWood:
    case SoundId::IceCollide:
        // A request made while the same effect still plays is dropped, not queued.
        if (!soundMgr->isEffectPlaying(index(id)))
            soundMgr->playEffect(index(id));
        break;
    case SoundId::FishIdle:
        soundMgr->playEffect(index(id), true);
        break;
    default:
        soundMgr->playEffect(index(id));
        break;
    }
}

void AudioPlayerController::pauseAudioWithID(SoundId id) {
    if (!soundMgr)
        return;
    if (id == SoundId::BackgroundMusic)
        soundMgr->pauseMusic();
    else
        soundMgr->pauseEffect(index(id));
}

// The sound switch is not consulted, so an effect that started before it went off can still be
// stopped.
void AudioPlayerController::stopAudioWithID(SoundId id) {
    if (!soundMgr)
        return;
    if (id == SoundId::BackgroundMusic)
        soundMgr->stopMusic();
    else
        soundMgr->stopEffect(index(id));
}

bool AudioPlayerController::isPlaying(SoundId id) const {
    return soundMgr && soundMgr->isEffectPlaying(index(id));
}

void AudioPlayerController::stopAllFishSounds() {
    for (SoundId id : {SoundId::FishIdle, SoundId::FishHappy, SoundId::FishHitDown,
                       SoundId::FishScared, SoundId::FishSweating, SoundId::FishCrying})
        stopAudioWithID(id);
}

void AudioPlayerController::destroyAllAudioPlayers() {
    // Only the controller's share is given up; the engine lives on while another holder keeps a
    // copy of the public pointer.
    soundMgr.reset();
}
