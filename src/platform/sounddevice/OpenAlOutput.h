#pragma once

#include "platform/media/SoundOutput.h"

#include "platform/sounddevice/SoundDecoder.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

/// The audio device, through OpenAL: a context of its own on the default device, a source
/// per voice and a buffer per file, kept for the output's life. Files are decoded on a worker
/// (`SoundDecoder`), ahead when they are prepared and otherwise on their first play: a voice
/// asked to play a file not decoded yet counts as playing and starts when its file is ready,
/// so that no frame waits for a decoding.
/// Held, it pauses the sources that play and, where the device can pause (OpenAL Soft's
/// pause extension), the device's mixing as well.
class OpenAlOutput : public SoundOutput {
public:
    /// Opens the default device; null (logged once) when there is none or it cannot start.
    static std::unique_ptr<OpenAlOutput> open();
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    void prepare(const std::vector<std::string>& files) override;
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
    // A play asked before its file was decoded.
    struct WaitingPlay {
        std::string file;
        bool looped = false;
        float volume = 1;
    };
    explicit OpenAlOutput(std::unique_ptr<Context> context);
    void bind() const;
    /// The file's buffer when it is decoded (0 for one that will not play); nothing while
    /// its decoding is still to come, which this asks for if it has not been.
    std::optional<unsigned> buffer(const std::string& name);
    void decoded(const std::string& name, std::shared_ptr<const SoundSamples> sound,
                 unsigned prepared);
    /// On the decoder's thread: a buffer filled with `sound` in the device, or 0 where that
    /// cannot be done off the main thread.
    unsigned prepareBuffer(const SoundSamples& sound);
    unsigned effectSource(int index);
    unsigned existingEffectSource(int index) const;
    void dropTrack();
    /// Plays `source` now, or at the resume while held.
    void start(unsigned source);

    bool holding = false;
    std::set<unsigned> held; // sources to play at the resume
    std::unique_ptr<Context> al;
    std::map<std::string, unsigned> buffers; // by file name; 0 for a file that will not play
    std::set<std::string> decoding;          // asked of the decoder, not back yet
    std::map<int, WaitingPlay> waitingEffects;
    std::optional<WaitingPlay> waitingMusic;
    std::map<int, unsigned> effectSources;
    unsigned musicSource = 0;
    unsigned trackSource = 0;
    unsigned trackBuffer = 0;
    // Buffers filled by the decoder's thread and not taken by `decoded` yet.
    std::mutex preparedMutex;
    std::set<unsigned> prepared;
    // Last, so that it goes first: no decoding is handed over to an output being taken down.
    std::unique_ptr<SoundDecoder> decoder;
};

} // namespace platform
