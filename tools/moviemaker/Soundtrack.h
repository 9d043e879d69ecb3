#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// A movie's sound, mixed in memory: sound files laid at moments of the movie, then written
/// as one mono 16-bit WAV file.
class Soundtrack {
public:
    explicit Soundtrack(int rate = 44100) : rate(rate) {}

    /// Lays `file` (any file libsndfile reads; channels are mixed down, other rates are
    /// resampled) from `at` seconds on, at `gain`, for at most `length` seconds; a looped
    /// sound repeats until then. False with `error` set when the file cannot be read.
    bool add(const std::filesystem::path& file, double at, double gain, bool looped, double length,
             std::string& error);

    /// Writes the first `seconds` of the mix into a new `file` (never over anything that
    /// stands there), fading out over the last `fadeOut` seconds; the mix is turned down as
    /// a whole if it would clip, never up.
    bool write(const std::filesystem::path& file, double seconds, double fadeOut,
               std::string& error) const;
    /// The samples `write` writes for the same `seconds` and `fadeOut`.
    std::vector<std::int16_t> pcm(double seconds, double fadeOut) const;

    int sampleRate() const { return rate; }
    /// The mix so far.
    const std::vector<double>& samples() const { return mix; }

private:
    int rate;
    std::vector<double> mix;
};
