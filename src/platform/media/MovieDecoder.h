#pragma once

#include "platform/graphics/Size.h"
#include "platform/media/SoundEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A movie file opened for playing, on libavformat, libavcodec and libswscale: its pictures
/// decoded in order as their times come, and its sound decoded whole. Main thread only.
///
/// Pictures are decoded only as far as they are asked for, and of several that come due at
/// once only the last is turned into pixels, so a player that falls behind catches up
/// cheaply.
class MovieDecoder {
public:
    /// One picture: its time from the start of the movie and its RGBA pixels (four bytes
    /// each, row after row from the top).
    struct Picture {
        double time = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    };

    /// Opens the file and its first video stream; null with `error` set when the file is
    /// missing, is not a movie, or has no picture that can be decoded.
    static std::unique_ptr<MovieDecoder> open(const std::filesystem::path& file,
                                              std::string& error);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    /// The pictures' size in pixels.
    Size pixelSize() const { return size; }
    /// The movie's length in seconds, as its file gives it (0 when it does not).
    double duration() const { return length; }
    /// Seconds between pictures.
    double frameInterval() const { return interval; }
    bool hasSound() const { return audioStream >= 0; }

    /// Decodes forward to the last picture due at `time` (seconds from the start); nothing
    /// when that picture is the one already given, or none is due yet.
    std::optional<Picture> advanceTo(double time);
    /// Whether the last picture has been given.
    bool atEnd() const;
    /// When the last picture given stops showing: its time plus one interval.
    double lastPictureEnd() const { return lastTime + interval; }
    /// Goes back to the start: the next `advanceTo` gives the first picture again.
    bool rewind();

    /// The sound track, decoded whole into 16-bit samples (one or two channels); nothing
    /// when the movie has none or it cannot be decoded (logged once per file).
    std::optional<SoundSamples> decodeSound() const;

private:
    struct Streams;
    MovieDecoder();
    bool decodeNext();

    std::filesystem::path file;
    std::unique_ptr<Streams> av;
    Size size;
    double length = 0;
    double interval = 1.0 / 30;
    int audioStream = -1;
    bool pendingReady = false;
    bool drained = false;
    bool anyGiven = false;
    double pendingTime = 0;
    double lastTime = 0;
};

} // namespace platform
