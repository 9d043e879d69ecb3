#pragma once

#include "platform/graphics/Size.h"
#include "platform/media/SoundEngine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A movie file opened for playing: its pictures decoded in order as their times come, and
/// its sound decoded whole. The program installs the decoder it plays movies with
/// (`setOpener`); a program that installs none (the level tools, which never show the
/// movie) cannot open any, and its players end as with a broken file. `setOpener` and `open` are
/// for the main thread; a decoder is used only by the thread that opened it.
class MovieDecoder {
public:
    /// One picture: its time from the start of the movie and its RGBA pixels (four bytes
    /// each, row after row from the top).
    struct Picture {
        double time = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    };

    /// Opens a file; null with `error` set when it cannot be played.
    using Opener = std::function<std::unique_ptr<MovieDecoder>(const std::filesystem::path& file,
                                                               std::string& error)>;
    static void setOpener(Opener opener);
    /// The installed opener (empty when none), for opening a file on another thread: a
    /// decoder is used by one thread at a time, the one that opened it.
    static Opener opener();

    /// Opens the file with the installed decoder; null with `error` set when the file is
    /// missing, is not a movie, has no picture that can be decoded, or there is no decoder.
    static std::unique_ptr<MovieDecoder> open(const std::filesystem::path& file,
                                              std::string& error);

    MovieDecoder() = default;
    virtual ~MovieDecoder() = default;
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    /// The pictures' size in pixels.
    virtual Size pixelSize() const = 0;
    /// The movie's length in seconds, as its file gives it (0 when it does not).
    virtual double duration() const = 0;
    /// When its pictures end, in seconds from the start, as the file gives it (0 when it does
    /// not): a file cut short ends its pictures sooner.
    virtual double picturesEnd() const = 0;
    /// Seconds between pictures.
    virtual double frameInterval() const = 0;
    virtual bool hasSound() const = 0;

    /// Decodes forward to the last picture due at `time` (seconds from the start); nothing
    /// when that picture is the one already given, or none is due yet.
    virtual std::optional<Picture> advanceTo(double time) = 0;
    /// Whether the last picture has been given.
    virtual bool atEnd() const = 0;
    /// When the last picture given stops showing: its time plus one interval.
    virtual double lastPictureEnd() const = 0;
    /// Goes back to the start: the next `advanceTo` gives the first picture again.
    virtual bool rewind() = 0;

    /// The sound track, decoded whole into 16-bit samples (one or two channels); nothing
    /// when the movie has none or it cannot be decoded (logged once per file). A track that
    /// ends before the file says it does is logged as `logNotWhole`, and what it holds is
    /// given.
    virtual std::optional<SoundSamples> decodeSound() const = 0;

    /// Logs, once per file, that the movie could not be played whole: where its pictures or
    /// its sound (`what`: "pictures end", "sound ends") end of the seconds the file gives
    /// them. Each finds it out on a thread of its own: whichever does first says it.
    static void logNotWhole(const std::filesystem::path& file, double endsAt, double ofSeconds,
                            const char* what);
};

} // namespace platform
