/*
 * Logs playback requests and forwards them to an output that may be null, so the log comes out the
 * same with or without a device. The output is picked once, in the constructor, from a maker and a
 * switch shared by the whole process, so both must be set before an engine is made. Background and
 * foreground notifications drive suspend and resume. The engine keeps only names, the music volume
 * and the track number; whether something plays is asked of the output.
 */
#include "platform/media/SoundEngine.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/SoundOutput.h"
#include "platform/ui/Application.h"

#include <array>
#include <atomic>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> openDevices{true};

// A function-local static is built on first use, so a maker can be installed even while other
// globals are still being initialised.
SoundEngine::OutputMaker& installedOutputMaker() {
    static SoundEngine::OutputMaker maker;
    return maker;
}
} // namespace

void SoundEngine::setOutputMaker(OutputMaker maker) {
    installedOutputMaker() = std::move(maker);
}

void SoundEngine::setDevicesEnabled(bool enabled) {
    openDevices = enabled;
}

bool SoundEngine::devicesEnabled() {
    return openDevices;
}

SoundEngine::SoundEngine() {
    // Calling an empty std::function throws, so the maker is tested first.
    if (openDevices && installedOutputMaker())
        output = installedOutputMaker()();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Application::kDidEnterBackgroundNotification,
                       [this](const Notification&) { suspend(); });
    center.addObserver(this, Application::kWillEnterForegroundNotification,
                       [this](const Notification&) { resume(); });
    // An engine made while the application is already away has missed the notification of that
    // trip, so the state is read once here.
    if (Application::shared().state() == ApplicationState::Background)
        suspend();
}

SoundEngine::~SoundEngine() {
    // The observers capture this, so they must not outlive the engine.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SoundEngine::suspend() {
    if (suspended)
        return;
    suspended = true;
    if (output)
        output->hold();
}

void SoundEngine::resume() {
    if (!suspended)
        return;
    suspended = false;
    if (output)
        output->resume();
}

std::optional<fs::path> SoundEngine::findSoundFile(const std::string& name) {
    // Only a bare file name is accepted: for "a/b.wav" the filename part is "b.wav", which differs
    // from the whole, so nothing is searched.
    if (name.empty() || fs::path(name).filename() != fs::path(name))
        return std::nullopt;
    fs::path bundle = Paths::bundle();
    std::array<fs::path, 2> folders = {bundle / "sounds", bundle};
    // With an error code, a folder that is absent makes the test false instead of throwing.
    std::error_code error;
    for (const auto& folder : folders)
        if (fs::is_regular_file(folder / name, error))
            return folder / name;
    fs::path stem = fs::path(name).stem();
    // The extension is the outer loop: with "hit.mp3" absent, "hit.caf" in the bundle itself wins
    // over "hit.wav" in "sounds".
    for (const char* extension : {".caf", ".wav", ".ogg"})
        for (const auto& folder : folders) {
            fs::path candidate = folder / stem;
            // Appending keeps inner dots: "a.b.mp3" has the stem "a.b" and gives "a.b.caf", where
            // replacing the extension would give "a.caf".
            candidate += extension;
            if (fs::is_regular_file(candidate, error))
                return candidate;
        }
    return std::nullopt;
}

void SoundEngine::setEffectFiles(std::vector<std::string> names) {
    effects = std::move(names);
    prepare(effects);
}

void SoundEngine::prepare(const std::vector<std::string>& files) {
    if (output)
        output->prepare(files);
}

std::string SoundEngine::effectName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= effects.size())
        return {};
    return effects[static_cast<std::size_t>(index)];
}

void SoundEngine::record(SoundAction action, int effect, std::string file, float volume,
                         double offset) {
    log.push_back(SoundRequest{action, effect, std::move(file), volume, offset});
}

void SoundEngine::playEffect(int index, bool looped) {
    std::string name = effectName(index);
    // Recorded before the name is checked, so a request with a bad index still shows in the log,
    // with an empty file.
    record(looped ? SoundAction::PlayEffectLooped : SoundAction::PlayEffect, index, name);
    if (name.empty()) {
        Log::once("sound-index:" + std::to_string(index),
                  "Sound effect " + std::to_string(index) + " is not in the effect list");
        return;
    }
    if (output)
        output->playEffect(index, name, looped);
}

bool SoundEngine::isEffectPlaying(int index) const {
    return output && output->isEffectPlaying(index);
}

void SoundEngine::pauseEffect(int index) {
    record(SoundAction::PauseEffect, index, effectName(index));
    if (output)
        output->pauseEffect(index);
}

void SoundEngine::stopEffect(int index) {
    // Rules stop an effect at every tick while there is nothing to hear (the bullet sound of a
    // level without bullets); a stop right after the same stop is not recorded again, so the
    // record does not grow with the time played.
    const bool repeated =
        !log.empty() && log.back().action == SoundAction::StopEffect && log.back().effect == index;
    if (!repeated)
        record(SoundAction::StopEffect, index, effectName(index));
    // The output gets the stop even when the log skips it.
    if (output)
        output->stopEffect(index);
}

void SoundEngine::playMusic(const std::string& file) {
    record(SoundAction::PlayMusic, -1, file, musicGain);
    if (output)
        output->playMusic(file, musicGain);
}

void SoundEngine::setMusicVolume(float volume) {
    // Clamped before it is stored, so 1.5 is logged and played as 1. The value also applies to
    // music started later.
    musicGain = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    record(SoundAction::SetMusicVolume, -1, {}, musicGain);
    if (output)
        output->setMusicVolume(musicGain);
}

bool SoundEngine::isMusicPlaying() const {
    return output && output->isMusicPlaying();
}

void SoundEngine::pauseMusic() {
    record(SoundAction::PauseMusic, -1, {});
    if (output)
        output->pauseMusic();
}

void SoundEngine::stopMusic() {
    record(SoundAction::StopMusic, -1, {});
    if (output)
        output->stopMusic();
}

int SoundEngine::playTrack(const std::string& name, const SoundSamples& sound, double offset) {
    record(SoundAction::PlayTrack, -1, name, 0, offset);
    // The number advances even when nothing can be heard, so numbers handed out earlier stop
    // matching.
    ++trackPlaying;
    trackName = name;
    if (!output)
        return trackPlaying;
    if ((sound.channels != 1 && sound.channels != 2) || sound.sampleRate <= 0 ||
        sound.samples.empty()) {
        // An unplayable sound still replaces the track: the former one falls silent.
        output->stopTrack();
        Log::once("sound-track:" + name, "The sound of " + name + " cannot be played (" +
                                             std::to_string(sound.channels) + " channels)");
        return trackPlaying;
    }
    output->playTrack(name, sound, offset);
    return trackPlaying;
}

void SoundEngine::stopTrack(int playing) {
    // If one player got 1 and a later one got 2, stopTrack(1) does nothing. Clearing the name
    // below makes a second stop with the same number do nothing either.
    if (playing != trackPlaying || trackName.empty())
        return;
    record(SoundAction::StopTrack, -1, trackName);
    trackName.clear();
    if (output)
        output->stopTrack();
}

bool SoundEngine::isTrackPlaying() const {
    return output && output->isTrackPlaying();
}

} // namespace platform
