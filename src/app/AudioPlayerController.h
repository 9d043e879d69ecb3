#pragma once

#include "app/SoundId.h"

#include <array>
#include <memory>
#include <string_view>

namespace platform {
class SoundEngine;
}

/// The one sound player: every sound of the game is played by its `SoundId`. Sound 0 is the
/// music track, played at volume 0.2 whatever `soundEnabled` says (callers test
/// `musicEnabled`); effects play only while `soundEnabled` is on. 9 and 15 are not
/// restarted while they play, 27 loops, every other effect plays once per call. Before
/// `initAllAudioPlayers` and after `destroyAllAudioPlayers` every call does nothing.
class AudioPlayerController {
public:
    static constexpr std::string_view kMusicFile = "BackgroundMusic.caf";
    static constexpr float kMusicVolume = 0.2f;
    /// The effect list, index = `SoundId`; slot 0 is never played as an effect.
    static const std::array<std::string_view, kSoundCount>& effectFileNames();

    void initAllAudioPlayers();
    void playAudioWithID(SoundId id);
    void pauseAudioWithID(SoundId id);
    void stopAudioWithID(SoundId id);
    bool isPlaying(SoundId id) const;
    /// Stops 27, 25, 26, 28, 29 and 24, in that order; the water spill (30) plays on.
    void stopAllFishSounds();
    void destroyAllAudioPlayers();

    /// The platform sound player; none before the set-up and after the teardown.
    std::shared_ptr<platform::SoundEngine> soundMgr;
};
