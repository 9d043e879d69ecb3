#include "platform/sounddevice/SilentOutput.h"

#include "platform/sounddevice/SoundFile.h"

#include <chrono>

namespace platform {

double SilentOutput::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SilentOutput::Voice::playing(double time) const {
    return !paused && (looped || time - startedAt < seconds);
}

std::optional<double> SilentOutput::lengthOf(const std::string& file) {
    if (auto found = lengths.find(file); found != lengths.end())
        return found->second;
    std::optional<double> seconds;
    if (auto path = SoundFile::find(file))
        seconds = SoundFile::length(*path);
    lengths[file] = seconds;
    return seconds;
}

void SilentOutput::playEffect(int index, const std::string& file, bool looped) {
    if (auto seconds = lengthOf(file))
        effects[index] = Voice{now(), *seconds, looped, false};
}

bool SilentOutput::isEffectPlaying(int index) const {
    auto found = effects.find(index);
    return found != effects.end() && found->second.playing(now());
}

void SilentOutput::pauseEffect(int index) {
    // A voice that has ended stays ended; one that plays keeps its place, silent.
    if (auto found = effects.find(index); found != effects.end()) {
        if (found->second.playing(now()))
            found->second.paused = true;
    }
}

void SilentOutput::stopEffect(int index) {
    effects.erase(index);
}

void SilentOutput::playMusic(const std::string& file, float) {
    music.reset();
    if (auto seconds = lengthOf(file))
        music = Voice{now(), *seconds, true, false};
}

bool SilentOutput::isMusicPlaying() const {
    return music && music->playing(now());
}

void SilentOutput::pauseMusic() {
    if (music && music->playing(now()))
        music->paused = true;
}

void SilentOutput::stopMusic() {
    music.reset();
}

void SilentOutput::playTrack(const std::string&, const SoundSamples& sound, double offset) {
    track.reset();
    double from = offset > 0 ? offset : 0;
    if (from < sound.seconds())
        track = Voice{now() - from, sound.seconds(), false, false};
}

void SilentOutput::stopTrack() {
    track.reset();
}

bool SilentOutput::isTrackPlaying() const {
    return track && track->playing(now());
}

} // namespace platform
