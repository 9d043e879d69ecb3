/*
 * Mixes sound files into one mono track and writes it as a 16-bit WAV file. Each added sound is
 * brought to the track's rate and summed into a shared buffer of doubles, which grows as needed
 * and may pass full scale. Length, fade and loudness are settled only when samples are asked for,
 * on a copy, so the same arguments give the same samples to the WAV file and to the manifest.
 */
#include "Soundtrack.h"

#include "platform/foundation/RegularFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unistd.h>

namespace {

// The longest stretch one sound may fill: longer than any movie we make.
constexpr double kLongestSeconds = 60;

} // namespace

bool Soundtrack::add(const std::filesystem::path& file, double at, double gain, bool looped,
                     double length, std::string& error) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (!in) {
        error = file.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<double> frames(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)) *
                               static_cast<std::size_t>(std::max(info.channels, 1)));
    sf_count_t read = sf_readf_double(in, frames.data(), info.frames);
    sf_close(in);
    // The count really read decides, not the header's: a file cut short is mixed as far as it
    // goes.
    if (read <= 0 || info.channels <= 0 || info.samplerate <= 0) {
        error = file.string() + ": holds no sound";
        return false;
    }
    // Mono at the file's own rate.
    std::vector<double> mono(static_cast<std::size_t>(read));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum +=
                frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / info.channels;
    }
    // Source samples per output sample: at a track rate of 44100, a 22050 Hz file gives 0.5, so
    // output sample 3 falls at 1.5, halfway between source samples 1 and 2.
    double step = static_cast<double>(info.samplerate) / rate;
    double fileSeconds = static_cast<double>(mono.size()) / info.samplerate;
    // An unlooped sound ends with its file, a looped one repeats until `length`. The cap matters
    // for a cue that was never stopped, whose length is infinite.
    double seconds = std::min({length, kLongestSeconds, looped ? kLongestSeconds : fileSeconds});
    auto start = static_cast<std::size_t>(std::llround(std::max(0.0, at) * rate));
    auto count = static_cast<std::size_t>(std::llround(seconds * rate));
    if (mix.size() < start + count)
        mix.resize(start + count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        double position = static_cast<double>(i) * step;
        if (looped)
            position = std::fmod(position, static_cast<double>(mono.size()));
        // Rounding the count can place the last position past the end of an unlooped file, hence
        // the check. The last sample blends into the first when looped, which joins the rounds,
        // and into silence otherwise.
        auto whole = static_cast<std::size_t>(position);
        if (whole >= mono.size())
            break;
        double part = position - static_cast<double>(whole);
        double next = whole + 1 < mono.size() ? mono[whole + 1] : (looped ? mono[0] : 0.0);
        mix[start + i] += gain * (mono[whole] * (1 - part) + next * part);
    }
    return true;
}

// A mix shorter than `seconds` is padded with silence, a longer one is cut. The fade runs
// backwards from the end: over 4 samples the factors are 0.75, 0.5, 0.25 and 0.
std::vector<std::int16_t> Soundtrack::pcm(double seconds, double fadeOut) const {
    auto count = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<double> out(count, 0.0);
    std::copy_n(mix.begin(), std::min(count, mix.size()), out.begin());
    auto fade = std::min(count, static_cast<std::size_t>(std::llround(fadeOut * rate)));
    for (std::size_t i = 0; i < fade; ++i)
        out[count - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    double loudest = 0;
    for (double sample : out)
        loudest = std::max(loudest, std::fabs(sample));
    // Only a mix that is too loud is scaled, and as a whole, which keeps the balance between its
    // sounds: a peak of 1.9 halves every sample. It is measured after the fade, so a peak the fade
    // lowers counts less.
    double scale = loudest > 0.95 ? 0.95 / loudest : 1.0;
    std::vector<std::int16_t> pcm(count);
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<std::int16_t>(
            std::clamp(std::lround(out[i] * scale * 32767.0), long{-32768}, long{32767}));
    return pcm;
}

bool Soundtrack::write(const std::filesystem::path& file, double seconds, double fadeOut,
                       std::string& error) const {
    std::vector<std::int16_t> pcm = this->pcm(seconds, fadeOut);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // A file of its own, made by this open: never one that stood there (a link, a FIFO, a
    // file of someone else's).
    using platform::RegularFile;
    auto opened = RegularFile::openToWrite(file, RegularFile::WriteMode::New);
    if (!opened) {
        error = file.string() + ": cannot be written: " + opened.why;
        return false;
    }
    // SF_TRUE hands the descriptor over, so `sf_close` closes it too.
    SNDFILE* sink = sf_open_fd(opened.fd, SFM_WRITE, &info, SF_TRUE);
    if (!sink) {
        ::close(opened.fd);
        error = file.string() + ": cannot be written: " + sf_strerror(nullptr);
        return false;
    }
    sf_count_t written = sf_write_short(sink, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(sink);
    if (written != static_cast<sf_count_t>(pcm.size())) {
        error = file.string() + ": the sound was not all written";
        return false;
    }
    return true;
}
