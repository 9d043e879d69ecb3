/*
 * Turns a recipe into mono samples and those into a 16-bit CAF file. Rendering adds the voices one
 * after another into a shared buffer of doubles, fades the end unless the sound loops, and scales
 * to the recipe's peak last. Within a voice each sample runs from oscillators or noise through
 * filter, soft clipping and level, with phases, filter memory and noise state that belong to that
 * voice. The samples go through the 16-bit conversion before writing, and the writer makes the
 * target folder itself.
 */
#include "Synthesizer.h"

#include "platform/foundation/RegularFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Filters follow a moving cutoff every this many samples.
constexpr std::size_t kFilterStep = 16;
constexpr double kEndFadeSeconds = 0.01;

// Why `folder` cannot be made: what stands in the way on its path (a link that leads
// nowhere, a file), or else the system's reason.
std::string obstacleTo(const std::filesystem::path& folder, const std::error_code& error) {
    namespace fs = std::filesystem;
    // Climbs towards the root and judges the first thing that exists: for "a/b/c" where "a" is a
    // file, "c" and "b" are not found and "a" is reported.
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code ignored;
        // Looks at the link itself: followed, a dangling link would seem absent and the climb
        // would pass over it.
        auto own = fs::symlink_status(at, ignored);
        if (own.type() == fs::file_type::not_found) {
            // The parent of a root is that root, so without this test the climb would never end.
            if (at == at.parent_path())
                break;
            continue;
        }
        auto target = fs::status(at, ignored);
        if (own.type() == fs::file_type::symlink && target.type() == fs::file_type::not_found)
            return at.string() + " is a symbolic link that leads nowhere";
        if (target.type() != fs::file_type::directory)
            return at.string() + " is no folder";
        break;
    }
    return error.message();
}

// Points must be in time order. An exponential step takes a power of a ratio, so its values must
// be nonzero and of one sign: halfway from 440 to 880 it gives about 622, where a linear step
// gives 660. Two points at one time make a jump: that instant has the first value, later times go
// on from the second.
double curveAt(const Curve& curve, double t, bool exponential) {
    if (curve.empty())
        return 1;
    if (t <= curve.front().first)
        return curve.front().second;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (t <= curve[i].first) {
            auto [t0, v0] = curve[i - 1];
            auto [t1, v1] = curve[i];
            double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return exponential ? v0 * std::pow(v1 / v0, u) : v0 + (v1 - v0) * u;
        }
    }
    return curve.back().second;
}

// Smooths the jump of a saw or square wave over one sample, which keeps its high partials
// from folding back as harsh tones.
double polyBlep(double t, double dt) {
    // `t` is the phase in cycles and `dt` its step per sample. The correction climbs from 0 to 1
    // in the step before the jump and from -1 back to 0 in the step after, so subtracting it from
    // a saw brings both sides of the jump to 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

double oscillator(Voice::Wave wave, double phase, double dt) {
    switch (wave) {
    case Voice::Wave::Sine:
        return std::sin(kTwoPi * phase);
    case Voice::Wave::Triangle: {
        double p = phase + 0.25;
        p -= std::floor(p);
        return 4 * std::fabs(p - 0.5) - 1;
    }
    case Voice::Wave::Saw:
        return 2 * phase - 1 - polyBlep(phase, dt);
    case Voice::Wave::Square: {
        // The square jumps twice a cycle, up at phase 0 and down at 0.5. The half-cycle shift puts
        // the second jump at 0, where the correction expects it, and its sign is reversed.
        double other = phase + 0.5;
        other -= std::floor(other);
        return (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(other, dt);
    }
    case Voice::Wave::Noise:
        break;
    }
    return 0;
}

// White noise from a fixed generator (xorshift64*).
class Noise {
public:
    // A state of 0 would stay 0 through every shift and xor, so a zero seed is replaced.
    explicit Noise(std::uint64_t seed) : state(seed ? seed : 0x2545F4914F6CDD1Dull) {}
    double next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        std::uint64_t value = state * 0x2545F4914F6CDD1Dull;
        // The top 53 bits fit a double exactly; divided by 2^52 they span 0 to just under 2, hence
        // -1 to just under 1.
        return static_cast<double>(value >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state;
};

// A two-pole filter with the usual audio-cookbook coefficients.
class Biquad {
public:
    // Changes the coefficients but keeps the past samples, so a moving cutoff does not restart the
    // filter. `q` must be above zero, as it divides.
    void set(Voice::FilterType type, double frequency, double q, double rate) {
        // Keeps the cutoff below half the rate: at 44100 the ceiling is 19845 Hz.
        frequency = std::clamp(frequency, 10.0, 0.45 * rate);
        double w = kTwoPi * frequency / rate;
        double cosw = std::cos(w), alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        switch (type) {
        case Voice::FilterType::LowPass:
            b0 = (1 - cosw) / 2, b1 = 1 - cosw, b2 = (1 - cosw) / 2;
            break;
        case Voice::FilterType::HighPass:
            b0 = (1 + cosw) / 2, b1 = -(1 + cosw), b2 = (1 + cosw) / 2;
            break;
        case Voice::FilterType::BandPass:
            b0 = alpha, b1 = 0, b2 = -alpha;
            break;
        case Voice::FilterType::None:
            b0 = a0, b1 = b2 = 0;
            break;
        }
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * cosw / a0;
        a2 = (1 - alpha) / a0;
    }
    double process(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

void renderVoice(const Voice& voice, int rate, bool loop, std::vector<double>& out) {
    const std::size_t total = out.size();
    const auto start = static_cast<std::size_t>(std::llround(voice.at * rate));
    const auto count = static_cast<std::size_t>(std::llround(voice.length * rate));
    std::vector<double> phases(voice.partials.size(), 0.0);
    Noise noise(voice.seed * 0x9E3779B97F4A7C15ull + 1);
    Biquad filter;
    const double nyquist = rate / 2.0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t index = start + i;
        if (index >= total) {
            if (!loop)
                break;
            // In a loop the tail wraps to the start, as often as the voice's length needs.
            index %= total;
        }
        double t = static_cast<double>(i) / rate;
        double sample = 0;
        if (voice.wave == Voice::Wave::Noise) {
            sample = noise.next();
        } else {
            double frequency = curveAt(voice.pitch, t, true);
            if (voice.vibratoSemitones != 0)
                frequency *= std::pow(2.0, voice.vibratoSemitones / 12 *
                                               std::sin(kTwoPi * voice.vibratoRate * t));
            for (std::size_t k = 0; k < phases.size(); ++k) {
                double f = frequency * voice.partials[k].first;
                if (f >= nyquist)
                    continue;
                double dt = f / rate;
                sample += voice.partials[k].second * oscillator(voice.wave, phases[k], dt);
                // Adding up the phase, rather than computing it from `t`, keeps the wave
                // continuous while the pitch moves.
                phases[k] += dt;
                phases[k] -= std::floor(phases[k]);
            }
        }
        if (voice.filter != Voice::FilterType::None) {
            if (i % kFilterStep == 0)
                filter.set(voice.filter, curveAt(voice.cutoff, t, true), voice.q, rate);
            sample = filter.process(sample);
        }
        // Dividing by tanh(drive) maps an input of 1 back to 1. The level comes afterwards, so
        // fades do not change how hard the wave is driven.
        if (voice.drive > 0)
            sample = std::tanh(voice.drive * sample) / std::tanh(voice.drive);
        double level = voice.gain * curveAt(voice.envelope, t, false);
        if (voice.attack > 0 && t < voice.attack)
            level *= t / voice.attack;
        double remaining = voice.length - t;
        if (voice.release > 0 && remaining < voice.release)
            level *= std::max(0.0, remaining / voice.release);
        if (voice.decay > 0)
            level *= std::exp(-t / voice.decay);
        // Starts at full level and dips to 1 - depth: a depth of 0.4 swings between 1 and 0.6.
        if (voice.tremoloDepth > 0)
            level *=
                1 - voice.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * voice.tremoloRate * t));
        out[index] += sample * level;
    }
}

} // namespace

std::vector<double> Synthesizer::render(const SoundRecipe& recipe) {
    auto total = static_cast<std::size_t>(std::llround(recipe.seconds * recipe.rate));
    std::vector<double> out(total, 0.0);
    if (total == 0)
        return out;
    for (const auto& voice : recipe.voices)
        renderVoice(voice, recipe.rate, recipe.loop, out);
    // Fading before the peak is measured lets the scaling reach the exact peak even if the loudest
    // sample lay in the fade. The last sample becomes 0, and a sound shorter than the fade is
    // faded throughout.
    if (!recipe.loop) {
        auto fade = std::min(total, static_cast<std::size_t>(kEndFadeSeconds * recipe.rate));
        for (std::size_t i = 0; i < fade; ++i)
            out[total - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    double loudest = 0;
    for (double sample : out)
        loudest = std::max(loudest, std::fabs(sample));
    // Silence stays silent instead of being divided by zero.
    if (loudest > 0)
        for (double& sample : out)
            sample *= recipe.peak / loudest;
    return out;
}

std::vector<std::int16_t> Synthesizer::toPcm16(const std::vector<double>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    // Clamping comes before the narrowing, so a sample beyond full scale sticks at the limit
    // instead of wrapping. A sample of 0.8 becomes 26214.
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(
            std::clamp(std::lround(samples[i] * 32767.0), long{-32768}, long{32767}));
    return pcm;
}

bool Synthesizer::makeFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code made;
    // A bare file name has an empty parent path, meaning the current folder, and needs nothing
    // made.
    if (!folder.empty())
        std::filesystem::create_directories(folder, made);
    if (!made)
        return true;
    error = "the folder " + folder.string() + " cannot be made: " + obstacleTo(folder, made);
    return false;
}

bool Synthesizer::writeCaf(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm,
                           int rate, std::string& error) {
    std::error_code ignored;
    if (std::string why; !makeFolder(file.parent_path(), why)) {
        error = file.string() + ": cannot be written: " + why;
        return false;
    }
    // The temporary shares the target's folder, so the rename stays within one file system, and
    // the process id keeps simultaneous runs apart. `file` is untouched until that rename; each
    // failure after the open removes the temporary.
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    // A file of its own: never written through a link or into a FIFO left at that name.
    using platform::RegularFile;
    auto opened = RegularFile::openToWrite(temporary, RegularFile::WriteMode::Replace);
    if (!opened) {
        error = file.string() + ": cannot be written: " + temporary.string() + " is " + opened.why;
        return false;
    }
    // SF_TRUE hands the descriptor over, so sf_close closes it too.
    SNDFILE* out = sf_open_fd(opened.fd, SFM_WRITE, &info, SF_TRUE);
    if (!out) {
        ::close(opened.fd);
        std::filesystem::remove(temporary, ignored);
        error = file.string() + ": cannot be written: " + sf_strerror(nullptr);
        return false;
    }
    sf_count_t written = sf_write_short(out, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    int closed = sf_close(out);
    // Closing can still fail after every sample was accepted, so both results count.
    if (written != static_cast<sf_count_t>(pcm.size()) || closed != 0) {
        error = file.string() + ": the samples were not all written";
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    // The rename would replace a device node or a FIFO that took the sound's place.
    if (std::string why = RegularFile::refusalToWrite(file); !why.empty()) {
        error = file.string() + ": cannot be written: " + why;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::filesystem::rename(temporary, file, ignored);
    if (ignored) {
        // The message is taken first, because the removal overwrites the same error code.
        error = file.string() + ": cannot be put in place: " + ignored.message();
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}
