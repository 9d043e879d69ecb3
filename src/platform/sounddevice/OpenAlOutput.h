#pragma once

#include "platform/media/SoundOutput.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform {

/// The audio device, through OpenAL: a context of its own on the default device, a source
/// per voice and a buffer per file, decoded on first play and kept for the output's life.
/// Held, it pauses the sources that play and, where the device can pause (OpenAL Soft's
/// pause extension), the device's mixing as well.
class OpenAlOutput : public SoundOutput {
public:
    /// Opens the default device; null (logged once) when there is none or it cannot start.
    static std::unique_ptr<OpenAlOutput> open();
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    void playEffect(int index, const std::string& file, bool looped) override;
    bool isEffectPlaying(int index) const override;
    void pauseEffect(int index) override;
    void stopEffect(int index) override;
    void playMusic(const std::string& file, float volume) override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override;
    void pauseMusic() override;
    void stopMusic() override;
    void playTrack(const std::string& name, const SoundSamples& sound, double offset) override;
    void stopTrack() override;
    bool isTrackPlaying() const override;
    void hold() override;
    void resume() override;

private:
    struct Context;
    explicit OpenAlOutput(std::unique_ptr<Context> context);
    void bind() const;
    unsigned buffer(const std::string& name);
    unsigned effectSource(int index);
    unsigned existingEffectSource(int index) const;
    void dropTrack();
    /// Plays `source` now, or at the resume while held.
    void start(unsigned source);

    bool holding = false;
    std::set<unsigned> held; // sources to play at the resume
    std::unique_ptr<Context> al;
    std::map<std::string, unsigned> buffers; // by file name; 0 for a file that will not play
    std::map<int, unsigned> effectSources;
    unsigned musicSource = 0;
    unsigned trackSource = 0;
    unsigned trackBuffer = 0;
};

} // namespace platform
