/*
 * Plays numbered effects, one music voice and one track voice through OpenAL sources. A play by
 * file name asks `buffer` for the file; while its decoding is still to come, the request waits in
 * `waitingEffects` or `waitingMusic` until `decoded` stores the buffer and calls the play method
 * again. A track brings its own samples, so it bypasses the decoder and its buffer goes when the
 * track is dropped. New plays go through `start`, which during a hold only notes the source in
 * `held` for `resume`. `prepareBuffer` runs on the decoder's thread and shares the set `prepared`
 * with the main thread under a mutex.
 */
#include "platform/sounddevice/OpenAlOutput.h"

#include "platform/foundation/Log.h"
#include "platform/sounddevice/SoundFile.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

namespace platform {

namespace {

// Source 0 stands for a voice that was never made. It is answered here, since asking OpenAL about
// it would raise an error that a later `alGetError` could pick up.
bool sourcePlaying(ALuint source) {
    if (!source)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

ALenum formatOf(const SoundSamples& sound) {
    return sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// OpenAL wants the size in bytes, not samples: 1000 samples of 16 bits give 2000.
ALsizei bytesOf(const SoundSamples& sound) {
    return static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t));
}

/// A new buffer holding `sound`, or 0 (with one log line per `logKey`) when the device
/// refuses it. The context must be current.
ALuint bufferOf(const SoundSamples& sound, const std::string& logKey, const std::string& what) {
    ALuint made = 0;
    // Clears an error left by an earlier call, so that the check below speaks only of this buffer.
    alGetError();
    alGenBuffers(1, &made);
    alBufferData(made, formatOf(sound), sound.samples.data(), bytesOf(sound), sound.sampleRate);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::once(logKey, "Cannot load " + what + " into the device (OpenAL error " +
                              std::to_string(error) + ")");
        // If no name was generated, `made` is still 0, which OpenAL accepts here and ignores.
        alDeleteBuffers(1, &made);
        return 0;
    }
    return made;
}

} // namespace

// The raw OpenAL handles. They are not released by this struct but by `open` on failure and by the
// output's destructor. A function pointer stays null where its extension is missing, so test it
// before each call.
struct OpenAlOutput::Context {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // The device's own pause, where the implementation has it: no mixing while held.
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    // Makes the context current for the calling thread alone, where the implementation can:
    // the decoder's thread fills the buffers then.
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
};

std::unique_ptr<OpenAlOutput> OpenAlOutput::open() {
    auto made = std::make_unique<Context>();
    made->device = alcOpenDevice(nullptr);
    if (!made->device) {
        Log::once("sound-device", "No audio device: sounds stay silent");
        return nullptr;
    }
    made->context = alcCreateContext(made->device, nullptr);
    // Either step can fail after the device has opened. The context, if made, must then go before
    // the device that it belongs to.
    if (!made->context || !alcMakeContextCurrent(made->context)) {
        Log::once("sound-device", "Cannot start the audio device: sounds stay silent");
        if (made->context)
            alcDestroyContext(made->context);
        alcCloseDevice(made->device);
        return nullptr;
    }
    if (alcIsExtensionPresent(made->device, "ALC_SOFT_pause_device")) {
        made->pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
            alcGetProcAddress(made->device, "alcDevicePauseSOFT"));
        made->resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(made->device, "alcDeviceResumeSOFT"));
    }
    if (alcIsExtensionPresent(made->device, "ALC_EXT_thread_local_context"))
        made->setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
            alcGetProcAddress(made->device, "alcSetThreadContext"));
    return std::unique_ptr<OpenAlOutput>(new OpenAlOutput(std::move(made)));
}

// The decoder's thread may call `prepareBuffer` as soon as it has a job, and that uses `al` and
// `prepared`. The decoder is the last member, so both exist before its thread does. The first
// callback runs on the main thread, the second on the worker.
OpenAlOutput::OpenAlOutput(std::unique_ptr<Context> context)
    : al(std::move(context)),
      decoder(std::make_unique<SoundDecoder>(
          [this](const std::string& name, std::shared_ptr<const SoundSamples> sound,
                 unsigned made) { decoded(name, std::move(sound), made); },
          [this](const std::string&, const SoundSamples& sound) { return prepareBuffer(sound); })) {
}

OpenAlOutput::~OpenAlOutput() {
    // Joins the worker first. After this nothing else touches `prepared`, so it is read below
    // without the mutex, and no `decoded` call can arrive.
    decoder.reset();
    bind();
    // Buffers filled on the decoder's thread whose hand-over never came.
    for (unsigned made : prepared)
        alDeleteBuffers(1, &made);
    // Sources go before the buffers in `buffers`, because OpenAL refuses to delete a buffer that
    // is still attached to a source.
    for (auto& [index, source] : effectSources) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    if (musicSource) {
        alSourceStop(musicSource);
        alDeleteSources(1, &musicSource);
    }
    dropTrack();
    if (trackSource)
        alDeleteSources(1, &trackSource);
    for (auto& [name, made] : buffers)
        if (made)
            alDeleteBuffers(1, &made);
    // A context must not be current when it is destroyed, and the device can close only after its
    // context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(al->context);
    alcCloseDevice(al->device);
}

// OpenAL has one current context per process; make sure it is ours before each call.
void OpenAlOutput::bind() const {
    if (alcGetCurrentContext() != al->context)
        alcMakeContextCurrent(al->context);
}

std::optional<unsigned> OpenAlOutput::buffer(const std::string& name) {
    // A stored 0 counts as found, so a file that failed once is neither searched for nor decoded
    // again.
    if (auto found = buffers.find(name); found != buffers.end())
        return found->second;
    // A second request during the decoding queues no second job. The caller's waiting entry is
    // served by the first one.
    if (decoding.count(name))
        return std::nullopt;
    // Finding the file is quick and says at once that a missing one stays silent; the
    // decoding goes to the worker.
    auto path = SoundFile::find(name);
    if (!path) {
        buffers[name] = 0;
        return 0u;
    }
    decoding.insert(name);
    decoder->decode(name, *path);
    return std::nullopt;
}

void OpenAlOutput::prepare(const std::vector<std::string>& files) {
    for (const auto& file : files)
        buffer(file);
}

unsigned OpenAlOutput::prepareBuffer(const SoundSamples& sound) {
    // The device copies the samples into memory of its own: hundreds of fresh pages for a
    // long sound, which cost the main thread's frame as much in page faults. Here they cost
    // the decoder's thread. The context is current for this thread alone, so the main
    // thread's calls meanwhile are not disturbed.
    if (!al->setThreadContext || !al->setThreadContext(al->context))
        return 0;
    ALuint made = 0;
    // The error state belongs to the context, which both threads use, so a failure here is only a
    // hint to fall back: 0 makes `decoded` fill the buffer on the main thread.
    alGetError();
    alGenBuffers(1, &made);
    alBufferData(made, formatOf(sound), sound.samples.data(), bytesOf(sound), sound.sampleRate);
    if (alGetError() != AL_NO_ERROR && made) {
        // The main thread tries again, and says why it cannot.
        alDeleteBuffers(1, &made);
        made = 0;
    }
    al->setThreadContext(nullptr);
    // Noted before the hand-over, so that the destructor can free the buffer if `decoded` never
    // runs for it.
    if (made) {
        std::lock_guard lock(preparedMutex);
        prepared.insert(made);
    }
    return made;
}

void OpenAlOutput::decoded(const std::string& name, std::shared_ptr<const SoundSamples> sound,
                           unsigned made) {
    bind();
    decoding.erase(name);
    if (made) {
        std::lock_guard lock(preparedMutex);
        prepared.erase(made);
    }
    // Three cases: the worker's buffer is taken as it is; samples without a buffer are loaded
    // here; no samples store 0. This must come before the plays below, whose `buffer` call then
    // finds the entry instead of waiting again.
    buffers[name] = made    ? made
                    : sound ? bufferOf(*sound, "sound-buffer:" + name, "sound " + name)
                            : 0;
    // The voices that waited for this file start now.
    std::vector<std::pair<int, WaitingPlay>> ready;
    // Matching entries are moved out first, because `playEffect` itself erases from
    // `waitingEffects` and would disturb this loop.
    for (auto it = waitingEffects.begin(); it != waitingEffects.end();) {
        if (it->second.file == name) {
            ready.emplace_back(it->first, it->second);
            it = waitingEffects.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [index, play] : ready)
        playEffect(index, play.file, play.looped);
    if (waitingMusic && waitingMusic->file == name) {
        // Copied, since `playMusic` takes the file name by reference and resets `waitingMusic`
        // before it uses the name.
        WaitingPlay music = *waitingMusic;
        waitingMusic.reset();
        playMusic(music.file, music.volume);
    }
}

// Makes the voice's source on its first real play and keeps it for later ones. Queries, pauses and
// stops use `existingEffectSource`, which gives 0 instead of creating one.
unsigned OpenAlOutput::effectSource(int index) {
    if (auto found = effectSources.find(index); found != effectSources.end())
        return found->second;
    ALuint source = 0;
    alGenSources(1, &source);
    effectSources[index] = source;
    return source;
}

unsigned OpenAlOutput::existingEffectSource(int index) const {
    auto found = effectSources.find(index);
    return found == effectSources.end() ? 0 : found->second;
}

// Stops the track voice and frees its samples.
void OpenAlOutput::dropTrack() {
    if (!trackSource)
        return;
    // The order matters: the source leaves `held` so that a resume does not play it, is stopped so
    // that its buffer can be detached, and only then can the buffer be deleted. The source itself
    // is kept for the next track.
    held.erase(trackSource);
    alSourceStop(trackSource);
    alSourcei(trackSource, AL_BUFFER, 0);
    if (trackBuffer)
        alDeleteBuffers(1, &trackBuffer);
    trackBuffer = 0;
}

void OpenAlOutput::start(unsigned source) {
    if (holding)
        held.insert(source);
    else
        alSourcePlay(source);
}

void OpenAlOutput::playEffect(int index, const std::string& file, bool looped) {
    bind();
    auto ready = buffer(file);
    if (!ready) {
        // The voice's earlier sound is not touched yet. A newer request for the same index
        // replaces this one, so only the last file asked for starts.
        waitingEffects[index] = WaitingPlay{file, looped, 1};
        return;
    }
    ALuint made = *ready;
    if (!made)
        return;
    waitingEffects.erase(index);
    ALuint source = effectSource(index);
    // OpenAL rejects a new buffer on a source that is playing or paused, so it is stopped first.
    // This also makes a repeated play begin at the start.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(made));
    alSourcei(source, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
    start(source);
}

bool OpenAlOutput::isEffectPlaying(int index) const {
    bind();
    // A waiting play has no sounding source yet, but reports as playing so that callers do not
    // take it for finished. While held it reports false, as a paused source does.
    if (waitingEffects.count(index))
        return !holding;
    return sourcePlaying(existingEffectSource(index));
}

void OpenAlOutput::pauseEffect(int index) {
    bind();
    // Forgetting the waiting play keeps it from starting after the pause, when its file arrives.
    waitingEffects.erase(index);
    ALuint source = existingEffectSource(index);
    if (sourcePlaying(source))
        alSourcePause(source);
    held.erase(source); // a held voice stays paused where it stood
}

void OpenAlOutput::stopEffect(int index) {
    bind();
    waitingEffects.erase(index);
    if (ALuint source = existingEffectSource(index)) {
        alSourceStop(source);
        held.erase(source);
    }
}

void OpenAlOutput::playMusic(const std::string& file, float volume) {
    bind();
    if (!musicSource)
        alGenSources(1, &musicSource);
    // Unlike an effect, the old music stops at once, even if the new file is still being decoded
    // or will not play.
    alSourceStop(musicSource);
    held.erase(musicSource);
    waitingMusic.reset();
    auto ready = buffer(file);
    if (!ready) {
        waitingMusic = WaitingPlay{file, true, volume};
        return;
    }
    ALuint made = *ready;
    if (!made)
        return;
    alSourcei(musicSource, AL_BUFFER, static_cast<ALint>(made));
    alSourcei(musicSource, AL_LOOPING, AL_TRUE);
    alSourcef(musicSource, AL_GAIN, volume);
    start(musicSource);
}

void OpenAlOutput::setMusicVolume(float volume) {
    // The waiting play carries the volume that `playMusic` will apply, so a change made meanwhile
    // must reach it too.
    if (waitingMusic)
        waitingMusic->volume = volume;
    if (!musicSource)
        return;
    bind();
    alSourcef(musicSource, AL_GAIN, volume);
}

bool OpenAlOutput::isMusicPlaying() const {
    bind();
    if (waitingMusic)
        return !holding;
    return sourcePlaying(musicSource);
}

void OpenAlOutput::pauseMusic() {
    waitingMusic.reset();
    if (!musicSource)
        return;
    bind();
    if (sourcePlaying(musicSource))
        alSourcePause(musicSource);
    held.erase(musicSource);
}

void OpenAlOutput::stopMusic() {
    waitingMusic.reset();
    if (!musicSource)
        return;
    bind();
    alSourceStop(musicSource);
    held.erase(musicSource);
}

void OpenAlOutput::playTrack(const std::string& name, const SoundSamples& sound, double offset) {
    bind();
    dropTrack();
    if (!trackSource)
        alGenSources(1, &trackSource);
    trackBuffer = bufferOf(sound, "sound-track:" + name, "the sound of " + name);
    if (!trackBuffer)
        return;
    alSourcei(trackSource, AL_BUFFER, static_cast<ALint>(trackBuffer));
    alSourcei(trackSource, AL_LOOPING, AL_FALSE);
    // With a 10 second sound, an offset of 4 starts at 4 seconds, and 0 or -1 at the beginning. At
    // 12 the sound is already over: the offset is not set and the source is not started.
    if (offset > 0 && offset < sound.seconds())
        alSourcef(trackSource, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
    if (offset < sound.seconds())
        start(trackSource);
}

void OpenAlOutput::stopTrack() {
    bind();
    dropTrack();
}

bool OpenAlOutput::isTrackPlaying() const {
    bind();
    return sourcePlaying(trackSource);
}

void OpenAlOutput::hold() {
    if (holding)
        return;
    bind();
    holding = true;
    std::vector<ALuint> sources;
    for (const auto& [index, source] : effectSources)
        sources.push_back(source);
    sources.push_back(musicSource);
    sources.push_back(trackSource);
    // Only sources playing now are noted, so voices paused or stopped by the caller stay silent at
    // the resume. A source of 0 is skipped by `sourcePlaying`.
    for (ALuint source : sources)
        if (sourcePlaying(source)) {
            alSourcePause(source);
            held.insert(source);
        }
    if (al->pauseDevice)
        al->pauseDevice(al->device);
}

void OpenAlOutput::resume() {
    if (!holding)
        return;
    bind();
    holding = false;
    // The device mixes again before the sources are started.
    if (al->resumeDevice)
        al->resumeDevice(al->device);
    // A paused source plays on from its place; one started while held, from its start.
    for (ALuint source : held)
        alSourcePlay(source);
    // `held` is empty whenever the output is not holding; `start` and `hold` add to it only during
    // a hold.
    held.clear();
}

} // namespace platform
