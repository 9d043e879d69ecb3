#pragma once

#include "platform/media/SoundEngine.h"

#include <string>
#include <vector>

namespace platform {

/// Where a `SoundEngine` plays its voices: an audio device, or a stand-in that keeps their
/// times without a device. The engine records every request and checks its arguments; an
/// output only plays. Each effect index has one voice, and there is one music voice and one
/// track voice. Main thread only.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    /// Files that will be played: an output that decodes them may do so ahead, off the main
    /// thread, so that their first play finds them ready.
    virtual void prepare(const std::vector<std::string>& files) { (void)files; }

    /// Starts the effect's voice on `file` from its beginning. A file that cannot be found or
    /// decoded leaves the voice as it was.
    virtual void playEffect(int index, const std::string& file, bool looped) = 0;
    virtual bool isEffectPlaying(int index) const = 0;
    virtual void pauseEffect(int index) = 0;
    virtual void stopEffect(int index) = 0;

    /// Stops the music voice, then starts it on `file`, looped, at `volume` (nothing more
    /// when the file cannot be found or decoded).
    virtual void playMusic(const std::string& file, float volume) = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void pauseMusic() = 0;
    virtual void stopMusic() = 0;

    /// Replaces the track with `sound` (one or two channels, checked by the engine), played
    /// once from `offset` seconds in; started past its end it stays silent.
    virtual void playTrack(const std::string& name, const SoundSamples& sound, double offset) = 0;
    virtual void stopTrack() = 0;
    virtual bool isTrackPlaying() const = 0;

    /// Holds every voice where it stands, as a suspended application's sound stands: nothing
    /// is heard and every `is…Playing` answers false until `resume`. A request made meanwhile
    /// acts on its voice at once (a voice paused or stopped stays so), except that a voice
    /// started waits at its start and is first heard at `resume`.
    virtual void hold() = 0;
    /// Every voice held plays on from where it stood, and every voice started while held
    /// starts. Nothing happens when the output is not held.
    virtual void resume() = 0;
};

} // namespace platform
