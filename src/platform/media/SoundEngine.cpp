#include "platform/media/SoundEngine.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Longest sound the engine decodes whole: ten minutes at 48 kHz.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 600;

struct Decoded {
    ALenum format = AL_FORMAT_MONO16;
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
};

std::optional<Decoded> decode(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::once("sound-undecodable:" + path.string(),
                  "Sound file " + path.string() + " cannot be decoded: " + sf_strerror(nullptr));
        return std::nullopt;
    }
    std::optional<Decoded> result;
    if ((info.channels == 1 || info.channels == 2) && info.frames > 0 &&
        info.frames <= kMaxFrames && info.samplerate > 0) {
        Decoded decoded;
        decoded.format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        decoded.sampleRate = info.samplerate;
        decoded.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
        sf_count_t read = sf_readf_short(file, decoded.samples.data(), info.frames);
        decoded.samples.resize(static_cast<std::size_t>(read * info.channels));
        if (read > 0)
            result = std::move(decoded);
    }
    if (!result)
        Log::once("sound-undecodable:" + path.string(),
                  "Sound file " + path.string() + " has no playable audio (" +
                      std::to_string(info.channels) + " channels, " +
                      std::to_string(static_cast<long long>(info.frames)) + " frames)");
    sf_close(file);
    return result;
}

} // namespace

struct SoundEngine::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<std::string, ALuint> buffers; // by file name; 0 for a file that is missing
    std::map<int, ALuint> effectSources;
    ALuint musicSource = 0;
    ALuint trackSource = 0;
    ALuint trackBuffer = 0;

    Device() {
        if (!SoundEngine::devicesEnabled())
            return;
        device = alcOpenDevice(nullptr);
        if (!device) {
            Log::once("sound-device", "No audio device: sounds stay silent");
            return;
        }
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            Log::once("sound-device", "Cannot start the audio device: sounds stay silent");
            if (context)
                alcDestroyContext(context);
            alcCloseDevice(device);
            device = nullptr;
            context = nullptr;
        }
    }

    ~Device() {
        if (!context)
            return;
        bind();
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
        for (auto& [name, buffer] : buffers)
            if (buffer)
                alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    bool ready() const { return context != nullptr; }

    // OpenAL has one current context per process; make sure it is ours before each call.
    void bind() const {
        if (alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
    }

    ALuint buffer(const std::string& name) {
        if (auto found = buffers.find(name); found != buffers.end())
            return found->second;
        ALuint made = 0;
        if (auto path = SoundEngine::findSoundFile(name)) {
            if (auto decoded = decode(*path)) {
                alGetError();
                alGenBuffers(1, &made);
                alBufferData(made, decoded->format, decoded->samples.data(),
                             static_cast<ALsizei>(decoded->samples.size() * sizeof(std::int16_t)),
                             decoded->sampleRate);
                if (ALenum error = alGetError(); error != AL_NO_ERROR) {
                    Log::once("sound-buffer:" + name, "Cannot load sound " + name +
                                                          " into the device (OpenAL error " +
                                                          std::to_string(error) + ")");
                    alDeleteBuffers(1, &made);
                    made = 0;
                }
            }
        } else {
            Log::once("sound-missing:" + name, "Sound file " + name + " not found: silent");
        }
        buffers[name] = made;
        return made;
    }

    ALuint effectSource(int index) {
        if (auto found = effectSources.find(index); found != effectSources.end())
            return found->second;
        ALuint source = 0;
        alGenSources(1, &source);
        effectSources[index] = source;
        return source;
    }

    ALuint existingEffectSource(int index) const {
        auto found = effectSources.find(index);
        return found == effectSources.end() ? 0 : found->second;
    }

    // Stops the track voice and frees its samples.
    void dropTrack() {
        if (!trackSource)
            return;
        alSourceStop(trackSource);
        alSourcei(trackSource, AL_BUFFER, 0);
        if (trackBuffer)
            alDeleteBuffers(1, &trackBuffer);
        trackBuffer = 0;
    }

    static bool playing(ALuint source) {
        if (!source)
            return false;
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
};

namespace {
std::atomic<bool> openDevices{true};
} // namespace

void SoundEngine::setDevicesEnabled(bool enabled) {
    openDevices = enabled;
}

bool SoundEngine::devicesEnabled() {
    return openDevices;
}

SoundEngine::SoundEngine() : device(std::make_unique<Device>()) {
}

SoundEngine::~SoundEngine() = default;

bool SoundEngine::hasDevice() const {
    return device->ready();
}

std::optional<fs::path> SoundEngine::findSoundFile(const std::string& name) {
    if (name.empty() || fs::path(name).filename() != fs::path(name))
        return std::nullopt;
    fs::path bundle = Paths::bundle();
    std::array<fs::path, 2> folders = {bundle / "sounds", bundle};
    std::error_code error;
    for (const auto& folder : folders)
        if (fs::is_regular_file(folder / name, error))
            return folder / name;
    fs::path stem = fs::path(name).stem();
    for (const char* extension : {".caf", ".wav", ".ogg"})
        for (const auto& folder : folders) {
            fs::path candidate = folder / stem;
            candidate += extension;
            if (fs::is_regular_file(candidate, error))
                return candidate;
        }
    return std::nullopt;
}

void SoundEngine::setEffectFiles(std::vector<std::string> names) {
    effects = std::move(names);
}

std::string SoundEngine::effectName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= effects.size())
        return {};
    return effects[static_cast<std::size_t>(index)];
}

void SoundEngine::record(SoundAction action, int effect, std::string file, float volume) {
    log.push_back(SoundRequest{action, effect, std::move(file), volume});
}

void SoundEngine::playEffect(int index, bool looped) {
    std::string name = effectName(index);
    record(looped ? SoundAction::PlayEffectLooped : SoundAction::PlayEffect, index, name);
    if (name.empty()) {
        Log::once("sound-index:" + std::to_string(index),
                  "Sound effect " + std::to_string(index) + " is not in the effect list");
        return;
    }
    if (!device->ready())
        return;
    device->bind();
    ALuint buffer = device->buffer(name);
    if (!buffer)
        return;
    ALuint source = device->effectSource(index);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
}

bool SoundEngine::isEffectPlaying(int index) const {
    if (!device->ready())
        return false;
    device->bind();
    return Device::playing(device->existingEffectSource(index));
}

void SoundEngine::pauseEffect(int index) {
    record(SoundAction::PauseEffect, index, effectName(index));
    if (!device->ready())
        return;
    device->bind();
    if (ALuint source = device->existingEffectSource(index); Device::playing(source))
        alSourcePause(source);
}

void SoundEngine::stopEffect(int index) {
    record(SoundAction::StopEffect, index, effectName(index));
    if (!device->ready())
        return;
    device->bind();
    if (ALuint source = device->existingEffectSource(index))
        alSourceStop(source);
}

void SoundEngine::playMusic(const std::string& file) {
    record(SoundAction::PlayMusic, -1, file, musicGain);
    if (!device->ready())
        return;
    device->bind();
    if (!device->musicSource)
        alGenSources(1, &device->musicSource);
    alSourceStop(device->musicSource);
    ALuint buffer = device->buffer(file);
    if (!buffer)
        return;
    alSourcei(device->musicSource, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(device->musicSource, AL_LOOPING, AL_TRUE);
    alSourcef(device->musicSource, AL_GAIN, musicGain);
    alSourcePlay(device->musicSource);
}

void SoundEngine::setMusicVolume(float volume) {
    musicGain = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    record(SoundAction::SetMusicVolume, -1, {}, musicGain);
    if (!device->ready() || !device->musicSource)
        return;
    device->bind();
    alSourcef(device->musicSource, AL_GAIN, musicGain);
}

bool SoundEngine::isMusicPlaying() const {
    if (!device->ready())
        return false;
    device->bind();
    return Device::playing(device->musicSource);
}

void SoundEngine::pauseMusic() {
    record(SoundAction::PauseMusic, -1, {});
    if (!device->ready() || !device->musicSource)
        return;
    device->bind();
    if (Device::playing(device->musicSource))
        alSourcePause(device->musicSource);
}

void SoundEngine::stopMusic() {
    record(SoundAction::StopMusic, -1, {});
    if (!device->ready() || !device->musicSource)
        return;
    device->bind();
    alSourceStop(device->musicSource);
}

int SoundEngine::playTrack(const std::string& name, const SoundSamples& sound, double offset) {
    record(SoundAction::PlayTrack, -1, name);
    ++trackPlaying;
    trackName = name;
    if (!device->ready())
        return trackPlaying;
    device->bind();
    device->dropTrack();
    if ((sound.channels != 1 && sound.channels != 2) || sound.sampleRate <= 0 ||
        sound.samples.empty()) {
        Log::once("sound-track:" + name, "The sound of " + name + " cannot be played (" +
                                             std::to_string(sound.channels) + " channels)");
        return trackPlaying;
    }
    if (!device->trackSource)
        alGenSources(1, &device->trackSource);
    alGetError();
    alGenBuffers(1, &device->trackBuffer);
    alBufferData(device->trackBuffer, sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t)),
                 sound.sampleRate);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::once("sound-track:" + name, "Cannot load the sound of " + name +
                                             " into the device (OpenAL error " +
                                             std::to_string(error) + ")");
        alDeleteBuffers(1, &device->trackBuffer);
        device->trackBuffer = 0;
        return trackPlaying;
    }
    alSourcei(device->trackSource, AL_BUFFER, static_cast<ALint>(device->trackBuffer));
    alSourcei(device->trackSource, AL_LOOPING, AL_FALSE);
    if (offset > 0 && offset < sound.seconds())
        alSourcef(device->trackSource, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
    if (offset < sound.seconds())
        alSourcePlay(device->trackSource);
    return trackPlaying;
}

void SoundEngine::stopTrack(int playing) {
    if (playing != trackPlaying || trackName.empty())
        return;
    record(SoundAction::StopTrack, -1, trackName);
    trackName.clear();
    if (!device->ready())
        return;
    device->bind();
    device->dropTrack();
}

bool SoundEngine::isTrackPlaying() const {
    if (!device->ready())
        return false;
    device->bind();
    return Device::playing(device->trackSource);
}

} // namespace platform
