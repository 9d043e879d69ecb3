/*
 * Resolves a sound name to a path, and reads a path with libsndfile as either 16-bit samples or a
 * length in seconds. decode and length both go through openPlayable, which fills the SF_INFO they
 * then work from, so they accept the same headers. The open file belongs to a unique_ptr, which
 * closes it on every way out.
 */
#include "platform/sounddevice/SoundFile.h"

#include "platform/foundation/Log.h"

#include <sndfile.h>

#include <memory>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Longest sound decoded whole: ten minutes at 48 kHz.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 600;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using OpenSoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Opens a file whose header promises playable audio; logs why not otherwise.
OpenSoundFile openPlayable(const fs::path& path, SF_INFO& info) {
    // libsndfile wants the format field zero when it opens a file for reading.
    info = SF_INFO{};
    OpenSoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // No handle exists after a failed open, so the reason is asked for with a null one.
        Log::once("sound-undecodable:" + path.string(),
                  "Sound file " + path.string() + " cannot be decoded: " + sf_strerror(nullptr));
        return nullptr;
    }
    // The limit counts frames, not seconds: 28,800,000 frames last 600 s at 48 kHz but about 653 s
    // at 44.1 kHz. The positive rate keeps length from dividing by zero.
    if ((info.channels == 1 || info.channels == 2) && info.frames > 0 &&
        info.frames <= kMaxFrames && info.samplerate > 0)
        return file;
    Log::once("sound-undecodable:" + path.string(),
              "Sound file " + path.string() + " has no playable audio (" +
                  std::to_string(info.channels) + " channels, " +
                  std::to_string(static_cast<long long>(info.frames)) + " frames)");
    return nullptr;
}

} // namespace

std::optional<fs::path> SoundFile::find(const std::string& name) {
    auto path = SoundEngine::findSoundFile(name);
    if (!path)
        Log::once("sound-missing:" + name, "Sound file " + name + " not found: silent");
    return path;
}

std::optional<SoundSamples> SoundFile::decode(const fs::path& path) {
    SF_INFO info;
    OpenSoundFile file = openPlayable(path, info);
    if (!file)
        return std::nullopt;
    SoundSamples decoded;
    decoded.channels = info.channels;
    decoded.sampleRate = info.samplerate;
    decoded.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // Counts are in frames: 1000 stereo frames fill 2000 shorts. A header can promise more than
    // the file holds, so the buffer is cut below to what was read.
    sf_count_t read = sf_readf_short(file.get(), decoded.samples.data(), info.frames);
    if (read <= 0) {
        Log::once("sound-undecodable:" + path.string(),
                  "Sound file " + path.string() + " has no playable audio (" +
                      std::to_string(info.channels) + " channels, 0 frames read)");
        return std::nullopt;
    }
    decoded.samples.resize(static_cast<std::size_t>(read * info.channels));
    return decoded;
}

std::optional<double> SoundFile::length(const fs::path& path) {
    SF_INFO info;
    if (!openPlayable(path, info))
        return std::nullopt;
    return static_cast<double>(info.frames) / info.samplerate;
}

} // namespace platform
