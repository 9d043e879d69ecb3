#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Size.h"
#include "platform/media/MovieDecoder.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

/// A movie's pictures decoded ahead on a thread of its own: the thread opens the file with
/// the installed decoder, then decodes the pictures in order and turns each into the
/// premultiplied pixels the drawing draws, a few pictures ahead of the one due, so that the
/// main thread only takes a picture that is ready and shows it.
///
/// The main thread asks for the picture due at a time (`pictureDue`); when the thread has
/// not reached it yet (the first picture, or a clock that jumped ahead, as a test's manual
/// clock does) it waits for it, and the thread then turns into pixels only the last of the
/// pictures due, as the decoder does when a player falls behind. So the pictures shown
/// depend on the times asked for alone, never on the thread's pace. Every wait is bounded.
/// Main thread only, but for the thread it owns; letting it go stops and joins the thread.
class MoviePictureStream {
public:
    /// One picture as the decoder gives it, with its pixels ready to draw.
    struct Picture : MovieDecoder::Picture {
        std::shared_ptr<const Bitmap> bitmap;
    };
    /// What the opened file tells.
    struct Facts {
        Size pixelSize;
        double duration = 0;
        double frameInterval = 1.0 / 30;
        bool hasSound = false;
        double picturesEnd = 0; // as the file gives it; 0 when it does not
    };
    /// Pictures made ahead of the one due.
    static constexpr std::size_t kAhead = 4;
    /// The longest the main thread waits for the thread: to open the file, for a picture.
    static constexpr double kLongestWaitSeconds = 10;

    /// Starts opening `file` at once with `open` (the installed decoder's opener).
    MoviePictureStream(std::filesystem::path file, MovieDecoder::Opener open);
    ~MoviePictureStream();
    MoviePictureStream(const MoviePictureStream&) = delete;
    MoviePictureStream& operator=(const MoviePictureStream&) = delete;

    /// Waits until the file is open; its facts, or nothing with `error` set when it cannot be
    /// played (or the thread did not answer in time).
    std::optional<Facts> waitUntilOpen(std::string& error);

    /// The last picture due at `time` (seconds from the start), when it is not the one
    /// given last; nothing when that one is still due or none is due yet.
    std::optional<Picture> pictureDue(double time);
    /// Every picture has been given.
    bool atEnd();
    /// When the last picture given stops showing: its time plus one interval.
    double lastPictureEnd() const { return lastGiven + facts.frameInterval; }
    /// Back to the start: the next picture due is the first again. False when the file
    /// cannot go back.
    bool rewind();

private:
    void work(MovieDecoder::Opener open);
    /// Decodes the next picture after `after`, or the last due at `wanted` when that is
    /// later; on the thread, without the lock.
    std::optional<Picture> decodeNext(MovieDecoder& decoder, double after, double wanted);
    bool waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);

    std::filesystem::path file;
    Facts facts;
    double lastGiven = 0;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex.
    bool opened = false;
    bool openFailed = false;
    std::string openError;
    std::deque<Picture> ready;
    double wanted = 0;  // the latest time the main thread asked for
    bool ended = false; // the decoder has given its last picture
    bool rewindAsked = false;
    bool rewindDone = false;
    bool rewound = false;
    bool stopping = false;
    std::uint64_t generation = 0; // a rewind starts a new one: older pictures are let go
    std::thread worker;
};

} // namespace platform
