/*
 * Answers which voices would be playing by comparing a steady clock with each sound's length.
 * Every play turns into a `Voice` with a start time, which `playing` checks on demand, so no timer
 * or thread is needed. `hold` turns start times into positions within the sounds, and `resume`
 * turns them back.
 */
#include "platform/sounddevice/SilentOutput.h"

#include "platform/sounddevice/SoundFile.h"

#include <chrono>

namespace platform {

double SilentOutput::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The end is exclusive: a 3 second voice started at 100 plays until just before 103. A looped one
// ignores its length.
bool SilentOutput::Voice::playing(double time) const {
    return !paused && !heldAt && (looped || time - startedAt < seconds);
}

SilentOutput::Voice SilentOutput::started(double seconds, bool looped, double from) const {
    // The start is set back by `from`: at clock 50, a 5 second sound entered at 2 starts at 48 and
    // ends at 53.
    Voice voice{now() - from, seconds, looped, false, std::nullopt};
    if (holding)
        voice.heldAt = from;
    return voice;
}

template <typename Each> void SilentOutput::eachVoice(Each each) {
    for (auto& [index, voice] : effects)
        each(voice);
    if (music)
        each(*music);
    if (track)
        each(*track);
}

void SilentOutput::hold() {
    if (holding)
        return;
    holding = true;
    const double time = now();
    eachVoice([time](Voice& voice) {
        // A voice started at 100 and held at 101 keeps position 1. Ended and paused voices get
        // none, so the resume leaves them alone.
        if (voice.playing(time))
            voice.heldAt = time - voice.startedAt;
    });
}

void SilentOutput::resume() {
    if (!holding)
        return;
    holding = false;
    const double time = now();
    eachVoice([time](Voice& voice) {
        // Resumed at 110, position 1 gives a start of 109, so the time spent held does not count.
        if (voice.heldAt)
            voice.startedAt = time - *voice.heldAt;
        voice.heldAt.reset();
    });
}

std::optional<double> SilentOutput::lengthOf(const std::string& file) {
    if (auto found = lengths.find(file); found != lengths.end())
        return found->second;
    std::optional<double> seconds;
    if (auto path = SoundFile::find(file))
        seconds = SoundFile::length(*path);
    // Failures are remembered as well, as an empty length, so each file is looked up once.
    lengths[file] = seconds;
    return seconds;
}

void SilentOutput::playEffect(int index, const std::string& file, bool looped) {
    if (auto seconds = lengthOf(file))
        effects[index] = started(*seconds, looped);
}

bool SilentOutput::isEffectPlaying(int index) const {
    auto found = effects.find(index);
    return found != effects.end() && found->second.playing(now());
}

void SilentOutput::pauseEffect(int index) {
    // A voice that has ended stays ended; one that plays, or is held, keeps its place, silent.
    if (auto found = effects.find(index); found != effects.end()) {
        Voice& voice = found->second;
        if (voice.playing(now()) || voice.heldAt)
            voice.paused = true;
        // Without a held position, `resume` does not move this voice, and `paused` keeps it
        // silent.
        voice.heldAt.reset();
    }
}

void SilentOutput::stopEffect(int index) {
    effects.erase(index);
}

void SilentOutput::playMusic(const std::string& file, float) {
    music.reset();
    if (auto seconds = lengthOf(file))
        music = started(*seconds, true);
}

bool SilentOutput::isMusicPlaying() const {
    return music && music->playing(now());
}

void SilentOutput::pauseMusic() {
    // A held voice does not count as playing, so it is tested separately.
    if (music && (music->playing(now()) || music->heldAt))
        music->paused = true;
    if (music)
        music->heldAt.reset();
}

void SilentOutput::stopMusic() {
    music.reset();
}

void SilentOutput::playTrack(const std::string&, const SoundSamples& sound, double offset) {
    track.reset();
    double from = offset > 0 ? offset : 0;
    // An offset at or past the end leaves no track at all.
    if (from < sound.seconds())
        track = started(sound.seconds(), false, from);
}

void SilentOutput::stopTrack() {
    track.reset();
}

bool SilentOutput::isTrackPlaying() const {
    return track && track->playing(now());
}

} // namespace platform
