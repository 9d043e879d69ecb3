/*
 * Static helpers through which the machines reach the jar and the shared services. Each call looks
 * its target up afresh and keeps no pointer, so a service made or removed between calls is
 * noticed; the sound helpers do nothing while there is no audio player.
 */
#include "gameplay/machines/MachineContext.h"

#include "app/AudioPlayerController.h"
#include "physics/Animation.h"
#include "platform/foundation/Clock.h"
#include "shared/JarScene.h"
#include "shared/SharedServices.h"

// The flag is tested before the body is handed out, so a jarBody still set after play ended reads
// as null.
b2Body* MachineContext::liveJar() {
    const auto& jar = jarScene();
    return jar.levelInPlay ? jar.jarBody : nullptr;
}

Animation* MachineContext::animations() {
    return sharedServices().animationPlayer.get();
}

float MachineContext::mediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

void MachineContext::playSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

void MachineContext::stopSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAudioWithID(sound);
}

void MachineContext::restartSound(SoundId sound) {
    auto* player = sharedServices().audioPlayer.get();
    if (!player)
        return;
    if (player->isPlaying(sound))
        player->stopAudioWithID(sound);
    player->playAudioWithID(sound);
}
