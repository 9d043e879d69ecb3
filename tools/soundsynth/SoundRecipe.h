#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A curve over a voice's own time: (seconds, value) points. Between points a pitch or a
/// cutoff moves exponentially and a level linearly; before the first and after the last
/// point the curve holds.
using Curve = std::vector<std::pair<double, double>>;

/// One voice of a sound: a wave with its pitch, loudness and tone over its own time.
struct Voice {
    enum class Wave { Sine, Triangle, Square, Saw, Noise };
    enum class FilterType { None, LowPass, HighPass, BandPass };

    Wave wave = Wave::Sine;
    /// Start in seconds from the sound's start, and length in seconds.
    double at = 0;
    double length = 0;
    /// Hz over the voice's time.
    Curve pitch{{0, 440}};
    /// (ratio to the pitch, amplitude) of each partial of a pitched wave.
    std::vector<std::pair<double, double>> partials{{1, 1}};
    double vibratoRate = 0, vibratoSemitones = 0;
    double gain = 1;
    /// Linear fades at both ends, and an exponential fall with this time constant (0: none).
    double attack = 0.002, release = 0.01, decay = 0;
    /// Level over the voice's time; empty: 1 throughout.
    Curve envelope;
    double tremoloRate = 0, tremoloDepth = 0;
    FilterType filter = FilterType::None;
    Curve cutoff;
    double q = 0.707;
    /// Soft clipping: 0 leaves the wave alone, larger values drive it harder.
    double drive = 0;
    /// Seeds the noise of a noise voice.
    std::uint64_t seed = 1;
};

/// How to make one sound file: its length, rate and voices. Reproducible: the same recipe
/// always renders the same samples.
struct SoundRecipe {
    /// The file's stem; the file is "<name>.caf".
    std::string name;
    double seconds = 1;
    int rate = 44100;
    /// The loudest sample after rendering, as a fraction of full scale.
    double peak = 0.8;
    /// A loop: what sounds past the end comes back at the start, so the file repeats
    /// without a seam.
    bool loop = false;
    std::vector<Voice> voices;
};

/// Reads recipes from JSON. A recipe is an object with "seconds" and any of "rate", "peak",
/// "loop", "voices" (an array of voice objects) and "music" (tempo, instruments and tracks of
/// notes that become voices). art/sounds/README.md describes every key. Unknown keys,
/// values of the wrong kind and voices that run past a sound that does not loop are errors,
/// so a slip in a recipe is caught rather than heard.
class SoundRecipeReader {
public:
    /// A larger recipe file is refused unread; ours are 2 KB at most.
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

    /// Reads "<name>.json", a regular file of at most `kMaxFileBytes`; the recipe's name is
    /// the file's stem.
    static std::optional<SoundRecipe> read(const std::filesystem::path& file, std::string& error);
    static std::optional<SoundRecipe> parse(const nlohmann::json& document, const std::string& name,
                                            std::string& error);
    /// The frequency of a note name such as "A4" (440 Hz), "C#5" or "Bb3"; nullopt when the
    /// text is not a note.
    static std::optional<double> noteFrequency(const std::string& note);
};
