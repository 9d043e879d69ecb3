#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SoundOutput;

/// What a `SoundEngine` was asked to do, in the order asked.
enum class SoundAction {
    PlayEffect,
    PlayEffectLooped,
    PauseEffect,
    StopEffect,
    PlayMusic,
    SetMusicVolume,
    PauseMusic,
    StopMusic,
    PlayTrack,
    StopTrack,
};

/// One request to the engine. `effect` is the index into the effect list (−1 for the
/// music and the track), `file` the effect's, the music's or the track's name, `volume` the
/// music volume asked.
struct SoundRequest {
    SoundAction action = SoundAction::PlayEffect;
    int effect = -1;
    std::string file;
    float volume = 0;
    /// Seconds into the sound a track starts from.
    double offset = 0;
    bool operator==(const SoundRequest&) const = default;
};

/// Sound decoded in memory: 16-bit samples, interleaved when there are two channels.
struct SoundSamples {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int sampleRate = 0;
    double seconds() const {
        return sampleRate > 0 && channels > 0
                   ? static_cast<double>(samples.size()) / channels / sampleRate
                   : 0;
    }
};

/// Sound effects, one background-music track and one track of sound decoded elsewhere (a
/// movie's). Each effect index has one voice: playing an effect that still plays starts it
/// again from the beginning. The music is one looping track with its own volume.
///
/// Files are found by name in the bundle's "sounds" folder, then in the bundle itself; a
/// file of the same stem ending in ".caf", ".wav" or ".ogg" stands in for a missing one.
///
/// The engine plays through the output the program installed (`setOutputMaker`): the audio
/// device, or a silent stand-in where nobody listens. A program that installs none (the level
/// tools), or an output that cannot start, leaves the engine silent: nothing plays and every
/// `is…Playing` answers false. Every request is recorded either way, so tests can read what
/// was played.
///
/// While the application is in the background the engine is suspended, as a phone suspends
/// an application and its sound: every voice holds where it stands (effects, music and track
/// alike), nothing is heard and every `is…Playing` answers false. A request made meanwhile is
/// recorded and acts as it would at the return (a voice started then first sounds at the
/// return). On the return every voice that was playing plays on from where it stood; one
/// paused or stopped before stays so. Main thread only.
class SoundEngine {
public:
    SoundEngine();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    /// The effect list: file names by index. They are prepared (see `prepare`).
    void setEffectFiles(std::vector<std::string> names);
    /// Files that will be played: the audio device decodes them ahead, off the main thread,
    /// so that their first play finds them ready. A file played before it is ready plays
    /// as soon as it is.
    void prepare(const std::vector<std::string>& files);
    const std::vector<std::string>& effectFiles() const { return effects; }

    void playEffect(int index, bool looped = false);
    /// True while the effect's voice plays (a looped one until stopped); false when paused.
    bool isEffectPlaying(int index) const;
    void pauseEffect(int index);
    void stopEffect(int index);

    /// Starts the named file as the music track, looped, from its beginning (a track that
    /// plays is replaced).
    void playMusic(const std::string& file);
    void setMusicVolume(float volume);
    float musicVolume() const { return musicGain; }
    bool isMusicPlaying() const;
    void pauseMusic();
    void stopMusic();

    /// Plays `sound` once on the track voice, from `offset` seconds in, replacing whatever the
    /// track played; `name` is what the request records. Returns the number of this playing,
    /// for `stopTrack`. Samples with one or two channels play; others stay silent.
    int playTrack(const std::string& name, const SoundSamples& sound, double offset = 0);
    /// Stops the track if it still holds the playing numbered `playing`: a player that
    /// stops never silences the sound of one that came after it.
    void stopTrack(int playing);
    bool isTrackPlaying() const;

    /// Whether another application's audio is playing: never, on this platform.
    static bool isOtherAudioPlaying() { return false; }

    /// Holds every voice, and lets them play on; the engine follows the application's trips
    /// to the background by itself (it is made suspended while the application is away).
    void suspend();
    void resume();
    bool isSuspended() const { return suspended; }

    /// Whether the engine has an output that plays its voices; without one every request is
    /// silent.
    bool hasDevice() const { return output != nullptr; }

    /// Makes the outputs of engines made from now on (null for none). The program installs
    /// it at its start; a maker that returns null (no device to open) leaves an engine silent.
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;
    static void setOutputMaker(OutputMaker maker);

    /// Whether engines made from now on get an output (they do unless told). A process that
    /// has nobody to listen, such as a level tool playing headless, turns outputs off: its
    /// engines then record every request and stay silent, and no sound driver is started.
    static void setDevicesEnabled(bool enabled);
    static bool devicesEnabled();

    const std::vector<SoundRequest>& requests() const { return log; }
    void clearRequests() { log.clear(); }

    /// The file a name resolves to, if any (see the class comment).
    static std::optional<std::filesystem::path> findSoundFile(const std::string& name);

private:
    void record(SoundAction action, int effect, std::string file, float volume = 0,
                double offset = 0);
    std::string effectName(int index) const;

    std::unique_ptr<SoundOutput> output;
    std::vector<std::string> effects;
    std::vector<SoundRequest> log;
    float musicGain = 1.0f;
    int trackPlaying = 0;
    std::string trackName;
    bool suspended = false;
};

} // namespace platform
