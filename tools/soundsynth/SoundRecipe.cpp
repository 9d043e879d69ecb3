/*
 * Turns a JSON sound recipe into a flat list of voices with start times, lengths and curves,
 * checking every key it reads. Reading a file leads to parsing, which takes the hand-written
 * voices first, each perhaps multiplied by its repeat, and then the notes of the music, one voice
 * for each pitch. Helpers report a problem by throwing a Failure; the layers above put the voice
 * or track number before it, and the parser turns it into the caller's error text. Seeds come from
 * the recipe's name, so the same name and document give the same voices.
 */
#include "SoundRecipe.h"

#include "platform/foundation/RegularFile.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>

using nlohmann::json;

namespace {

// A small, fixed random source, so a recipe's scattered copies land the same every time.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        // The state moves on by a fixed odd step and wraps modulo 2^64; the lines below only mix a
        // copy of it. Every number therefore depends on the seed and on how many were drawn before
        // it.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Uniform in [lo, hi).
    double uniform(double lo, double hi) {
        // The shift keeps the top 53 bits, which a double holds exactly, and the divisor is 2^53,
        // so the fraction starts at 0 and stays below 1.
        return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state;
};

// Folds the name into 64 bits byte by byte, wrapping on overflow. It is spelled out here because
// std::hash may differ between standard libraries, and the seeds built on this must not. The bytes
// are taken unsigned, so names outside ASCII do not depend on the sign of char.
std::uint64_t hashName(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Errors carry where they happened: "voice 3: filter: unknown type".
struct Failure {
    std::string message;
};

// Failure does not derive from std::exception, so a catch of that type would miss it. Callers of
// the helpers must be inside the try block of parse, which is the last place that catches it.
[[noreturn]] void fail(const std::string& message) {
    throw Failure{message};
}

// Takes whole and fractional JSON numbers alike. The key serves only to name the value in the
// error, so callers pass longer names such as "filter freq" where the bare key would be unclear.
double number(const json& value, const std::string& key) {
    if (!value.is_number())
        fail(key + " must be a number");
    double v = value.get<double>();
    if (!std::isfinite(v))
        fail(key + " must be finite");
    return v;
}

double positive(const json& value, const std::string& key) {
    double v = number(value, key);
    if (v <= 0)
        fail(key + " must be above 0");
    return v;
}

double nonNegative(const json& value, const std::string& key) {
    double v = number(value, key);
    if (v < 0)
        fail(key + " must not be negative");
    return v;
}

std::pair<double, double> pairOf(const json& value, const std::string& key) {
    if (!value.is_array() || value.size() != 2)
        fail(key + " must be a pair of numbers");
    return {number(value[0], key), number(value[1], key)};
}

// Refuses a misspelt key instead of silently ignoring it. It also establishes that the value is an
// object, which the callers rely on: they look keys up with contains and [] straight afterwards.
void onlyKeys(const json& object, const std::set<std::string>& allowed, const std::string& what) {
    if (!object.is_object())
        fail(what + " must be an object");
    for (const auto& [key, value] : object.items())
        if (!allowed.count(key))
            fail(what + ": unknown key \"" + key + "\"");
}

// A number holds; [a, b] moves from a to b over `length`; [[t, v], ...] passes the points.
Curve curveOf(const json& value, double length, const std::string& key, bool positiveValues) {
    // Checks values only, not times. With positiveValues set, zero is refused as well as
    // negatives, which keeps pitches usable as divisors in readMusic.
    auto check = [&](double v) {
        if (positiveValues && v <= 0)
            fail(key + " values must be above 0");
        return v;
    };
    if (value.is_number())
        return {{0, check(number(value, key))}};
    // The first element tells the two array forms apart. With a length of 0.5, [440, 220] becomes
    // the points (0, 440) and (0.5, 220), while [[0, 440], [0.2, 220]] also has two elements but
    // falls through to the list of points.
    if (value.is_array() && value.size() == 2 && value[0].is_number())
        return {{0, check(number(value[0], key))}, {length, check(number(value[1], key))}};
    // An empty array is refused here, so a curve returned from this function has at least one
    // point and front() may be used on it.
    if (!value.is_array() || value.empty())
        fail(key + " must be a number, a pair [from, to] or points [[time, value], ...]");
    Curve curve;
    for (const auto& point : value) {
        auto [t, v] = pairOf(point, key);
        // Only a step back in time is refused; two points in a row may share a time.
        if (!curve.empty() && t < curve.back().first)
            fail(key + " points must be in time order");
        curve.emplace_back(t, check(v));
    }
    return curve;
}

Voice::Wave waveNamed(const std::string& name) {
    static const std::map<std::string, Voice::Wave> waves = {{"sine", Voice::Wave::Sine},
                                                             {"triangle", Voice::Wave::Triangle},
                                                             {"square", Voice::Wave::Square},
                                                             {"saw", Voice::Wave::Saw},
                                                             {"noise", Voice::Wave::Noise}};
    auto found = waves.find(name);
    if (found == waves.end())
        fail("wave \"" + name + "\" is not sine, triangle, square, saw or noise");
    return found->second;
}

// The keys a voice in "voices" may have. readVoiceKeys does not handle "at", "length" and
// "repeat": readVoice reads those itself, and readMusic takes them out of the set for instruments,
// whose timing comes from the notes. A new voice key must be added both here and in readVoiceKeys.
const std::set<std::string> kVoiceKeys = {
    "wave",    "at",    "length",   "freq",    "partials", "vibrato", "gain", "attack",
    "release", "decay", "envelope", "tremolo", "filter",   "drive",   "seed", "repeat"};

// Reads the keys of a voice onto `voice`; `length` must already be known for glides.
void readVoiceKeys(const json& object, Voice& voice) {
    if (object.contains("wave")) {
        if (!object["wave"].is_string())
            fail("wave must be a name");
        voice.wave = waveNamed(object["wave"].get<std::string>());
    }
    if (object.contains("freq"))
        voice.pitch = curveOf(object["freq"], voice.length, "freq", true);
    if (object.contains("partials")) {
        const json& partials = object["partials"];
        if (!partials.is_array() || partials.empty())
            fail("partials must be [[ratio, amplitude], ...]");
        // The listed partials replace those the voice already had; without the clear they would be
        // added to them.
        voice.partials.clear();
        for (const auto& partial : partials) {
            auto p = pairOf(partial, "partials");
            if (p.first <= 0)
                fail("partials ratios must be above 0");
            voice.partials.push_back(p);
        }
    }
    if (object.contains("vibrato"))
        std::tie(voice.vibratoRate, voice.vibratoSemitones) = pairOf(object["vibrato"], "vibrato");
    if (object.contains("gain"))
        voice.gain = nonNegative(object["gain"], "gain");
    if (object.contains("attack"))
        voice.attack = nonNegative(object["attack"], "attack");
    if (object.contains("release"))
        voice.release = nonNegative(object["release"], "release");
    if (object.contains("decay"))
        voice.decay = nonNegative(object["decay"], "decay");
    if (object.contains("envelope"))
        voice.envelope = curveOf(object["envelope"], voice.length, "envelope", false);
    if (object.contains("tremolo")) {
        std::tie(voice.tremoloRate, voice.tremoloDepth) = pairOf(object["tremolo"], "tremolo");
        if (voice.tremoloDepth < 0 || voice.tremoloDepth > 1)
            fail("tremolo depth must be between 0 and 1");
    }
    if (object.contains("filter")) {
        const json& filter = object["filter"];
        onlyKeys(filter, {"type", "freq", "q"}, "filter");
        static const std::map<std::string, Voice::FilterType> types = {
            {"lowpass", Voice::FilterType::LowPass},
            {"highpass", Voice::FilterType::HighPass},
            {"bandpass", Voice::FilterType::BandPass}};
        if (!filter.contains("type") || !filter["type"].is_string() ||
            !types.count(filter["type"].get<std::string>()))
            fail("filter type must be lowpass, highpass or bandpass");
        voice.filter = types.at(filter["type"].get<std::string>());
        if (!filter.contains("freq"))
            fail("filter needs freq");
        // A filter without a frequency has been refused just above, because [] on a const object
        // must not be asked for a key that is not there.
        voice.cutoff = curveOf(filter["freq"], voice.length, "filter freq", true);
        if (filter.contains("q"))
            voice.q = positive(filter["q"], "filter q");
    }
    if (object.contains("drive"))
        voice.drive = nonNegative(object["drive"], "drive");
    if (object.contains("seed")) {
        if (!object["seed"].is_number_integer())
            fail("seed must be a whole number");
        // Replaces the seed the caller derived. In readVoice this also changes how the repeats
        // scatter; for an instrument it gives all of its notes the same seed.
        voice.seed = object["seed"].get<std::uint64_t>();
    }
}

// "repeat": copies of the voice, spread in time and varied in pitch and loudness.
std::vector<Voice> repeated(const Voice& voice, const json& repeat, SplitMix& random) {
    // Each copy starts at the voice's own time plus k times "every", moved by "jitter" either way
    // and by "spread" only later. With every 0.1 and jitter 0.02, copy k = 3 lands 0.28 to 0.32 s
    // after the voice's start. An option left out counts as 0 and draws no random number, so
    // turning one on changes the draws that follow it, in that copy and in later ones.
    onlyKeys(repeat, {"count", "every", "jitter", "spread", "pitch", "gain"}, "repeat");
    if (!repeat.contains("count") || !repeat["count"].is_number_integer() ||
        repeat["count"].get<int>() < 1 || repeat["count"].get<int>() > 2000)
        fail("repeat count must be a whole number from 1 to 2000");
    int count = repeat["count"].get<int>();
    auto optional = [&](const char* key) {
        return repeat.contains(key) ? nonNegative(repeat[key], std::string("repeat ") + key) : 0.0;
    };
    double every = optional("every"), jitter = optional("jitter"), spread = optional("spread");
    double pitch = optional("pitch"), gain = optional("gain");
    // Above 1 the factor 1 - uniform(0, gain) further down could turn negative and flip the copy's
    // sign instead of making it quieter.
    if (gain > 1)
        fail("repeat gain must be between 0 and 1");
    std::vector<Voice> copies;
    for (int k = 0; k < count; ++k) {
        Voice copy = voice;
        double offset = k * every;
        if (jitter > 0)
            offset += random.uniform(-jitter, jitter);
        if (spread > 0)
            offset += random.uniform(0, spread);
        // Jitter can push an early copy before the start of the sound, so it is held at 0. The
        // other end is not held: parse refuses the recipe when a copy starts too late.
        copy.at = std::max(0.0, voice.at + offset);
        if (pitch > 0) {
            // "pitch" is in semitones, twelve to a doubling: with 12, the ratio lies between 0.5
            // and 2. One ratio multiplies every point, so a glide keeps its shape, and the filter
            // cutoff moves with it to keep its place relative to the pitch.
            double ratio = std::pow(2.0, random.uniform(-pitch, pitch) / 12);
            for (auto& point : copy.pitch)
                point.second *= ratio;
            for (auto& point : copy.cutoff)
                point.second *= ratio;
        }
        if (gain > 0)
            copy.gain *= 1 - random.uniform(0, gain);
        // Adding k + 1 gives each copy of this voice a seed different from its siblings'; the
        // multiplication wraps modulo 2^64.
        copy.seed = voice.seed * 7919 + static_cast<std::uint64_t>(k) + 1;
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Reads one entry of "voices" in a fixed order: the start, then the length, which may depend on
// it, then the remaining keys, whose glides need the length, and at last the repeats, which copy
// the finished voice.
std::vector<Voice> readVoice(const json& object, double soundSeconds, std::uint64_t seed) {
    onlyKeys(object, kVoiceKeys, "voice");
    Voice voice;
    voice.seed = seed;
    if (object.contains("at"))
        voice.at = nonNegative(object["at"], "at");
    // Without a length the voice lasts to the end of the sound: in a 2 s sound, at 0.5 gives 1.5
    // s, and at 2 gives 0, which is refused below. A length that is given is not compared with the
    // sound's.
    voice.length =
        object.contains("length") ? positive(object["length"], "length") : soundSeconds - voice.at;
    if (voice.length <= 0)
        fail("the voice starts at or after the end of the sound");
    readVoiceKeys(object, voice);
    if (!object.contains("repeat"))
        return {voice};
    // Created after the keys are read, so a seed given in the recipe governs the scatter too.
    SplitMix random(voice.seed);
    return repeated(voice, object["repeat"], random);
}

// One token of a track: "C5/8", "C4+E4+G4/2", "r/4" (a rest), "x/8" (the instrument's own
// pitch), with a dot after the value for half as long again.
struct Note {
    std::vector<double> frequencies; // empty for a rest; 0 for the instrument's own pitch
    double beats = 0;
};

// Splits at the last slash into pitches and value, counting a quarter note as one beat. "C5/8."
// gives 0.5 * 1.5 = 0.75 beats and one frequency; "C4+E4+G4/2" gives 2 beats and three.
Note noteOf(const std::string& token) {
    auto slash = token.rfind('/');
    if (slash == std::string::npos || slash == 0)
        fail("note \"" + token + "\" needs a value, as in C5/8");
    std::string value = token.substr(slash + 1);
    bool dotted = !value.empty() && value.back() == '.';
    if (dotted)
        value.pop_back();
    static const std::map<std::string, double> values = {{"1", 4},   {"2", 2},     {"4", 1},
                                                         {"8", 0.5}, {"16", 0.25}, {"32", 0.125}};
    auto found = values.find(value);
    if (found == values.end())
        fail("note \"" + token + "\": the value must be 1, 2, 4, 8, 16 or 32");
    Note note;
    note.beats = found->second * (dotted ? 1.5 : 1);
    std::string pitches = token.substr(0, slash);
    // A rest keeps its beats but has no frequencies, so readMusic makes no voice for it and still
    // moves on in time. Inside a chord "r" is refused, as it is no note name.
    if (pitches == "r")
        return note;
    std::stringstream parts(pitches);
    std::string part;
    while (std::getline(parts, part, '+')) {
        if (part == "x") {
            note.frequencies.push_back(0);
            continue;
        }
        auto frequency = SoundRecipeReader::noteFrequency(part);
        if (!frequency)
            fail("note \"" + token + "\": \"" + part + "\" is not a note name");
        note.frequencies.push_back(*frequency);
    }
    return note;
}

// Plays each track from time 0 with its own beat count, so tracks sound together. Only instruments
// that a track names are checked.
std::vector<Voice> readMusic(const json& music, double soundSeconds, bool loop,
                             std::uint64_t seed) {
    onlyKeys(music, {"tempo", "instruments", "tracks"}, "music");
    if (!music.contains("tempo"))
        fail("music needs tempo");
    // Tempo is in beats a minute: 120 gives 0.5 s a beat.
    double beatSeconds = 60.0 / positive(music["tempo"], "tempo");
    if (!music.contains("instruments") || !music["instruments"].is_object())
        fail("music needs instruments, an object of voices by name");
    if (!music.contains("tracks") || !music["tracks"].is_array())
        fail("music needs tracks, an array");
    std::vector<Voice> voices;
    int trackNumber = 0;
    for (const auto& track : music["tracks"]) {
        ++trackNumber;
        std::string where = "track " + std::to_string(trackNumber);
        try {
            onlyKeys(track, {"instrument", "notes", "gain"}, "track");
            if (!track.contains("instrument") || !track["instrument"].is_string() ||
                !music["instruments"].contains(track["instrument"].get<std::string>()))
                fail("instrument must name one of the instruments");
            const json& instrument = music["instruments"][track["instrument"].get<std::string>()];
            auto keys = kVoiceKeys;
            keys.erase("at");
            keys.erase("length");
            keys.erase("repeat");
            keys.insert("hold");
            onlyKeys(instrument, keys, "instrument");
            double hold = instrument.contains("hold") ? positive(instrument["hold"], "hold") : 1;
            double trackGain = track.contains("gain") ? nonNegative(track["gain"], "gain") : 1;
            if (!track.contains("notes") || !track["notes"].is_string())
                fail("notes must be a text of notes");
            // Notes are parted by any white space, and "|" is skipped: it takes no time, and
            // nothing checks that the bars are equally long.
            std::stringstream tokens(track["notes"].get<std::string>());
            std::string token;
            double beat = 0;
            while (tokens >> token) {
                if (token == "|")
                    continue;
                Note note = noteOf(token);
                for (double frequency : note.frequencies) {
                    Voice voice;
                    // The count covers the voices of all tracks so far, so each note gets its own
                    // seed. A note put in early therefore shifts the seeds of those after it.
                    voice.seed = seed + voices.size() + 1;
                    voice.at = beat * beatSeconds;
                    // "hold" stretches or shortens the sounding part only; the next note still
                    // starts by the written value. A quarter note at tempo 120 with hold 1.5
                    // sounds for 0.75 s, while the track moves on by 0.5 s.
                    voice.length = note.beats * beatSeconds * hold;
                    json keysOnly = instrument;
                    keysOnly.erase("hold");
                    readVoiceKeys(keysOnly, voice);
                    voice.gain *= trackGain;
                    if (frequency > 0) {
                        // Scales the instrument's whole pitch curve so that its first point meets
                        // the note. An instrument gliding from 440 to 220 and asked for A5 (880)
                        // gets ratio 2 and glides from 880 to 440. The filter cutoff stays where
                        // the instrument put it.
                        double ratio = frequency / voice.pitch.front().second;
                        for (auto& point : voice.pitch)
                            point.second *= ratio;
                    }
                    voices.push_back(std::move(voice));
                }
                // Added once for each token, after the inner loop, so the notes of a chord start
                // together. The values are binary fractions, so the sum stays exact; adding up
                // seconds instead could drift.
                beat += note.beats;
            }
            // The small allowance absorbs rounding in the conversion to seconds. What is measured
            // is the written notes, rests included, not the tail that a hold above 1 adds.
            if (beat * beatSeconds > soundSeconds + 1e-6)
                fail("the notes last " + std::to_string(beat * beatSeconds) +
                     " s; the sound lasts " + std::to_string(soundSeconds) + " s");
            if (loop && std::fabs(beat * beatSeconds - soundSeconds) > 1e-3)
                fail("in a loop every track must last the whole sound (" +
                     std::to_string(soundSeconds) + " s), not " +
                     std::to_string(beat * beatSeconds) + " s");
        } catch (const Failure& failure) {
            // Puts the track before the message, as in: track 2: note "H5/8": "H5" is not a note
            // name.
            fail(where + ": " + failure.message);
        }
    }
    return voices;
}

} // namespace

// Takes a capital letter, at most one # or b, and one octave digit from 0 to 8; anything else
// gives nullopt, leaving the error text to the caller.
std::optional<double> SoundRecipeReader::noteFrequency(const std::string& note) {
    static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                              {'G', 7}, {'A', 9}, {'B', 11}};
    if (note.size() < 2 || !steps.count(note[0]))
        return std::nullopt;
    int semitone = steps.at(note[0]);
    std::size_t i = 1;
    if (note[i] == '#' || note[i] == 'b') {
        semitone += note[i] == '#' ? 1 : -1;
        ++i;
    }
    // The digit must be the last character. For "C#" the index is already at the end, and the
    // length test refuses it before a digit is looked for.
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '8')
        return std::nullopt;
    // MIDI numbering, where C4 is 60 and A4 is 69, tuned to 440 Hz. An accidental may cross the
    // octave: Cb4 gives 59, the same as B3, and B#4 gives 72, the same as C5.
    int midi = 12 * (note[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::optional<SoundRecipe> SoundRecipeReader::read(const std::filesystem::path& file,
                                                   std::string& error) {
    // Never a folder, FIFO or device: a folder would throw while read, a FIFO would hold the
    // tool for ever.
    auto reading = platform::RegularFile::read(file, kMaxFileBytes);
    if (!reading) {
        error = file.string() + ": cannot be read: " + reading.why;
        return std::nullopt;
    }
    // The false asks the parser to return a discarded value for bad JSON instead of throwing; this
    // call stands outside the try block in parse.
    json document = json::parse(reading.bytes, nullptr, false);
    if (document.is_discarded()) {
        error = file.string() + ": not valid JSON";
        return std::nullopt;
    }
    // The file name without its extension becomes the recipe's name and, through hashName, the
    // source of its seeds: renaming the file changes the scatter of its repeats.
    auto recipe = parse(document, file.stem().string(), error);
    if (!recipe)
        error = file.string() + ": " + error;
    return recipe;
}

std::optional<SoundRecipe> SoundRecipeReader::parse(const json& document, const std::string& name,
                                                    std::string& error) {
    try {
        // "about" is accepted but not read, so it may hold a note of any kind.
        onlyKeys(document, {"seconds", "rate", "peak", "loop", "voices", "music", "about"},
                 "recipe");
        SoundRecipe recipe;
        recipe.name = name;
        if (!document.contains("seconds"))
            fail("a recipe needs seconds");
        recipe.seconds = positive(document["seconds"], "seconds");
        if (recipe.seconds > 60)
            fail("seconds must be at most 60");
        if (document.contains("rate")) {
            // Read as a double and then compared with its floor, so 44100.0 passes as well as
            // 44100, and 44100.5 is refused. The range check comes before the cast to int.
            double rate = positive(document["rate"], "rate");
            if (rate < 8000 || rate > 96000 || rate != std::floor(rate))
                fail("rate must be a whole number of Hz from 8000 to 96000");
            recipe.rate = static_cast<int>(rate);
        }
        if (document.contains("peak")) {
            recipe.peak = positive(document["peak"], "peak");
            if (recipe.peak > 1)
                fail("peak must be at most 1");
        }
        if (document.contains("loop")) {
            if (!document["loop"].is_boolean())
                fail("loop must be true or false");
            recipe.loop = document["loop"].get<bool>();
        }
        std::uint64_t seed = hashName(name);
        if (document.contains("voices")) {
            if (!document["voices"].is_array())
                fail("voices must be an array");
            // This counter hides the function number() inside the block, so values here must be
            // read through the other helpers.
            int number = 0;
            for (const auto& object : document["voices"]) {
                ++number;
                try {
                    // The wide step keeps these seeds away from those of the music, which count up
                    // from seed + 1; they would meet only after a million notes. Numbering from 1
                    // means a voice added at the end leaves the earlier seeds alone.
                    auto voices = readVoice(object, recipe.seconds, seed + 1000003ull * number);
                    // Catches what readVoice lets through: a late start with a length given, and
                    // repeats that run over. Ten copies every 0.2 s put the last at 1.8 s, so a
                    // 1.5 s sound is refused rather than losing copies.
                    for (auto& voice : voices)
                        if (voice.at >= recipe.seconds)
                            fail("a voice starts at or after the end of the sound");
                    recipe.voices.insert(recipe.voices.end(), voices.begin(), voices.end());
                } catch (const Failure& failure) {
                    fail("voice " + std::to_string(number) + ": " + failure.message);
                }
            }
        }
        if (document.contains("music")) {
            // No start check follows here, since readMusic has held each track's notes to the
            // length of the sound.
            auto voices = readMusic(document["music"], recipe.seconds, recipe.loop, seed);
            recipe.voices.insert(recipe.voices.end(), voices.begin(), voices.end());
        }
        if (recipe.voices.empty())
            fail("a recipe needs voices or music");
        return recipe;
    } catch (const Failure& failure) {
        // The error is written only on failure; on success the caller's string is left as it was.
        error = failure.message;
    } catch (const json::exception& exception) {
        error = exception.what();
    }
    return std::nullopt;
}
