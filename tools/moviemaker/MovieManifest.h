#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// What moviemaker hands ffmpeg, by SHA-256 digest, for a text file committed beside the
/// movie (`bundle/Video.mp4.manifest`): the size, rate and count of the pictures, a digest of
/// each picture's RGBA rows as they go down the pipe, the sound's rate and length and a
/// digest of its 16-bit samples as the WAV file carries them, and last the digest of the
/// encoded movie file.
///
/// Everything but that last line is what the code draws and mixes, the same on every x86-64
/// machine; the encoded bytes depend on the encoder's version and on the instruction set x264
/// picks for the CPU. So the test of the committed movies (tests/tools/IntroMoviesCurrent.cmake)
/// compares every other line with the manifest it films now, and the committed movie with the
/// last line of the committed manifest: a movie filmed from other pictures, or left behind
/// when its manifest was filmed again, fails either way.
class MovieManifest {
public:
    /// `movieName`: the movie's file name, as the manifest's first line names it.
    MovieManifest(std::string movieName, int width, int height, int fps);

    /// One picture of width × height RGBA pixels, rows `pitch` bytes apart.
    void addPicture(const std::uint8_t* rgba, std::size_t pitch);
    /// The mixed sound as the WAV file handed to ffmpeg holds it: mono, 16-bit.
    void setSound(const std::vector<std::int16_t>& samples, int rate);
    /// The encoded movie file; false with `error` set when it cannot be read.
    bool setMovie(const std::filesystem::path& movie, std::string& error);

    /// The manifest's text (every line ends in a newline).
    std::string text() const;
    /// Writes the text to `file` (whole, then renamed into place); false with `error` set.
    bool write(const std::filesystem::path& file, std::string& error) const;

    /// SHA-256 of `size` bytes, in lower-case hexadecimal.
    static std::string digest(const void* bytes, std::size_t size);

private:
    std::string name;
    int width, height, fps;
    std::vector<std::string> pictures;
    int soundRate = 0;
    std::size_t soundSamples = 0;
    std::string sound;
    std::string movie;
};
