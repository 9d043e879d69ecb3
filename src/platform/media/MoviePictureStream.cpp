#include "platform/media/MoviePictureStream.h"

#include <chrono>

namespace platform {

namespace {
// Times within this of each other are the same picture's.
constexpr double kSameTime = 1e-6;
// Steps of one interval a decoder is asked to go forward for a next picture before the file
// counts as giving no more (a gap in a broken file's times).
constexpr int kMostStepsToANextPicture = 100000;
} // namespace

MoviePictureStream::MoviePictureStream(std::filesystem::path movieFile, MovieDecoder::Opener open)
    : file(std::move(movieFile)) {
    worker = std::thread([this, open = std::move(open)] { work(open); });
}

MoviePictureStream::~MoviePictureStream() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

bool MoviePictureStream::waitFor(std::unique_lock<std::mutex>& lock,
                                 const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(kLongestWaitSeconds));
    while (!done())
        if (changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return done();
    return true;
}

std::optional<MoviePictureStream::Facts> MoviePictureStream::waitUntilOpen(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!waitFor(lock, [this] { return opened; })) {
        error = "its decoder did not open it in time";
        return std::nullopt;
    }
    if (openFailed) {
        error = openError;
        return std::nullopt;
    }
    return facts;
}

std::optional<MoviePictureStream::Picture> MoviePictureStream::pictureDue(double time) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!opened || openFailed)
        return std::nullopt;
    if (time > wanted)
        wanted = time;
    changed.notify_all();
    // Known once the picture after the one due is ready, or there is none.
    waitFor(lock, [&] {
        bool dropped = false;
        while (ready.size() >= 2 && ready[1].time <= time + kSameTime) {
            ready.pop_front();
            dropped = true;
        }
        if (dropped)
            changed.notify_all(); // room for the thread to go on
        if (!ready.empty() && ready.front().time > time + kSameTime)
            return true;
        return ready.size() >= 2 || ended;
    });
    if (ready.empty() || ready.front().time > time + kSameTime)
        return std::nullopt;
    Picture due = std::move(ready.front());
    ready.pop_front();
    changed.notify_all();
    lastGiven = due.time;
    return due;
}

bool MoviePictureStream::atEnd() {
    std::lock_guard<std::mutex> lock(mutex);
    return ended && ready.empty();
}

bool MoviePictureStream::rewind() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!opened || openFailed)
        return false;
    rewindAsked = true;
    rewindDone = false;
    ready.clear();
    ended = false;
    wanted = 0;
    ++generation;
    lastGiven = 0;
    changed.notify_all();
    return waitFor(lock, [this] { return rewindDone; }) && rewound;
}

void MoviePictureStream::work(MovieDecoder::Opener open) {
    std::string error = "this program has no movie decoder";
    std::unique_ptr<MovieDecoder> decoder = open ? open(file, error) : nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        if (!decoder) {
            openFailed = true;
            openError = error;
        } else {
            facts = {decoder->pixelSize(), decoder->duration(), decoder->frameInterval(),
                     decoder->hasSound(), decoder->picturesEnd()};
            ended = decoder->atEnd();
        }
    }
    changed.notify_all();
    if (!decoder)
        return;
    double after = -1; // the time of the last picture made; none yet
    while (true) {
        double want = 0;
        std::uint64_t made = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] {
                return stopping || rewindAsked || (!ended && ready.size() < kAhead);
            });
            if (stopping)
                return;
            if (rewindAsked) {
                rewindAsked = false;
                rewound = decoder->rewind();
                rewindDone = true;
                ended = !rewound || decoder->atEnd();
                after = -1;
                changed.notify_all();
                continue;
            }
            want = wanted;
            made = generation;
        }
        auto picture = decodeNext(*decoder, after, want);
        std::lock_guard<std::mutex> lock(mutex);
        if (made != generation)
            continue; // a rewind came meanwhile: the thread goes back first
        if (picture) {
            after = picture->time;
            ready.push_back(std::move(*picture));
        }
        if (!picture || decoder->atEnd())
            ended = true;
        changed.notify_all();
    }
}

std::optional<MoviePictureStream::Picture>
MoviePictureStream::decodeNext(MovieDecoder& decoder, double after, double want) {
    // The next picture in order; when the main thread has asked for a later time, only the
    // last picture due then is turned into pixels.
    double time = after < 0 ? 0 : after + facts.frameInterval;
    if (want > time)
        time = want;
    for (int step = 0; step < kMostStepsToANextPicture && !decoder.atEnd(); ++step) {
        if (auto due = decoder.advanceTo(time)) {
            auto width = static_cast<int>(facts.pixelSize.width);
            auto height = static_cast<int>(facts.pixelSize.height);
            auto bitmap = Bitmap::fromRgba(*due->rgba, width, height);
            return Picture{std::move(*due), std::move(bitmap)};
        }
        time += facts.frameInterval;
    }
    return std::nullopt;
}

} // namespace platform
