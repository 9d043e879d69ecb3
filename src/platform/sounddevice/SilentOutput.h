#pragma once

#include "platform/media/SoundOutput.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

/// The output of a run that nobody hears (headless, or with OpenAL's null driver): it opens
/// no device and mixes nothing, yet answers as a device would that plays to nowhere. Each
/// voice plays from its start for its sound's length in real time (a looped one until it is
/// stopped or paused), as the null driver's mixer would play it; a file that cannot be found
/// or decoded leaves the voice as it was, as on the device. A held voice keeps its place in
/// its sound until the resume. Files are read only as far as their headers, for their
/// lengths.
class SilentOutput : public SoundOutput {
public:
    void playEffect(int index, const std::string& file, bool looped) override;
    bool isEffectPlaying(int index) const override;
    void pauseEffect(int index) override;
    void stopEffect(int index) override;
    void playMusic(const std::string& file, float volume) override;
    void setMusicVolume(float) override {}
    bool isMusicPlaying() const override;
    void pauseMusic() override;
    void stopMusic() override;
    void playTrack(const std::string& name, const SoundSamples& sound, double offset) override;
    void stopTrack() override;
    bool isTrackPlaying() const override;
    void hold() override;
    void resume() override;

private:
    struct Voice {
        double startedAt = 0; // seconds on the steady clock
        double seconds = 0;
        bool looped = false;
        bool paused = false;
        std::optional<double> heldAt; // seconds into its sound while the output is held
        bool playing(double now) const;
    };
    std::optional<double> lengthOf(const std::string& file);
    /// A voice that starts `from` seconds into its sound now, or at the resume when held.
    Voice started(double seconds, bool looped, double from = 0) const;
    template <typename Each> void eachVoice(Each each);
    static double now();

    bool holding = false;
    std::map<std::string, std::optional<double>> lengths; // by file name, as found
    std::map<int, Voice> effects;
    std::optional<Voice> music;
    std::optional<Voice> track;
};

} // namespace platform
