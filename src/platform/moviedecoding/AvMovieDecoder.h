#pragma once

#include "platform/media/MovieDecoder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

/// The movie decoder on libavformat, libavcodec and libswscale. Pictures are decoded only as
/// far as they are asked for, and of several that come due at once only the last is turned
/// into pixels, so a player that falls behind catches up cheaply.
class AvMovieDecoder : public MovieDecoder {
public:
    /// Makes it the decoder `MovieDecoder::open` opens movies with.
    static void install();

    /// Opens the file and its first video stream; null with `error` set when the file is
    /// missing, is not a movie, or has no picture that can be decoded.
    static std::unique_ptr<AvMovieDecoder> open(const std::filesystem::path& file,
                                                std::string& error);
    ~AvMovieDecoder() override;

    Size pixelSize() const override { return size; }
    double duration() const override { return length; }
    double picturesEnd() const override { return statedPicturesEnd; }
    double frameInterval() const override { return interval; }
    bool hasSound() const override { return audioStream >= 0; }
    std::optional<Picture> advanceTo(double time) override;
    bool atEnd() const override;
    double lastPictureEnd() const override { return lastTime + interval; }
    bool rewind() override;
    std::optional<SoundSamples> decodeSound() const override;

private:
    struct Streams;
    AvMovieDecoder();
    bool decodeNext();

    std::filesystem::path file;
    std::unique_ptr<Streams> av;
    Size size;
    double length = 0;
    double statedPicturesEnd = 0;
    double interval = 1.0 / 30;
    int audioStream = -1;
    bool pendingReady = false;
    bool drained = false;
    bool anyGiven = false;
    double pendingTime = 0;
    double lastTime = 0;
};

} // namespace platform
