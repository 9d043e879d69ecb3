#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

/// The decoded pixels of the pictures drawn in this process. An image is decoded the first
/// time it is drawn, or earlier when the game asks for it ahead (`Image::prefetch`, which
/// this installs): then a worker thread decodes it and hands it over on the main run loop's
/// next turn. A drawing that needs a picture the worker has not finished takes it over (or,
/// once the worker has started on it, waits for it), so what is drawn never depends on the
/// worker's timing. A drawing asks for every picture it is about to show that is not decoded
/// yet before it draws any (`prefetch` with no time to keep), so that the pictures of a new
/// screen are decoded on the workers and the drawing thread at once.
///
/// While the decoded pictures take more than the budget, those not drawn (nor asked for) in
/// the last `kKeepSeconds` are let go after each drawing, least recently used first; one
/// drawn again later is decoded again, to the same pixels. A picture asked for ahead is kept
/// for as long as it was asked to be once it is decoded, drawn or not (by default until it is
/// first drawn), then like any other; asked for again while decoded, for longer still.
///
/// A fork waits for the pictures the workers have in hand (a child copied from a worker in the
/// middle of a decode could find a lock held for good); a forked child decodes on its drawing
/// thread only, what it asks for ahead when it waits for the workers.
///
/// Main thread only, but for the workers it owns.
class PictureCache {
public:
    static constexpr std::size_t kDefaultBudgetBytes = 32u << 20;
    static constexpr double kKeepSeconds = 1.0;
    static constexpr int kWorkers = 2;
    /// Decoded pictures at least this large are given memory of their own (see the source).
    static constexpr int kOwnPagesBytes = 1 << 20;

    static PictureCache& shared();
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    /// The pixels of `image`, decoded now if need be and marked as used now; null (with one
    /// log line per image) when they cannot be decoded.
    const Bitmap* pixels(const std::shared_ptr<const Image>& image);
    /// Queues `image` for a worker unless it is decoded, queued, or cannot be decoded; once
    /// decoded it is kept for `keepSeconds` of media time (infinite: until it is drawn).
    /// With `halved`, its halved copy is made too (see `Image::prefetch`).
    void prefetch(const std::shared_ptr<const Image>& image,
                  double keepSeconds = Image::kUntilDrawn, bool halved = false);
    /// Lets go of pictures while over the budget (see above).
    void trim();

    /// The bytes of the decoded pictures now kept.
    std::size_t decodedBytes() const;
    std::size_t budgetBytes() const { return budget; }
    void setBudgetBytes(std::size_t bytes) { budget = bytes; }
    /// Pictures queued or being decoded by the workers.
    std::size_t pending() const { return jobs.size(); }
    /// Pixels per point of the window the pictures are shown in (0, the default: none is
    /// known). A picture of twice that scale or more is drawn from its halved copy
    /// (`Bitmap::halved`), which the workers then make with the decoding: made in the frame
    /// that first shows it, it would cost that frame the halving and fresh memory.
    void setWindowScale(double pixelsPerPoint) { windowScale.store(pixelsPerPoint); }
    /// Waits (at most `seconds` of real time) until every queued picture is handed over,
    /// handing over itself those the workers have finished.
    bool waitUntilIdle(double seconds);

private:
    PictureCache();
    struct Job;
    void work();
    void decodeQueuedHere();
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();
    std::shared_ptr<const Bitmap> decode(const Image& image, std::string& error) const;
    void keep(const std::shared_ptr<const Image>& image, std::shared_ptr<const Bitmap> bitmap,
              const std::string& error);
    void handOver(const std::shared_ptr<Job>& job);
    static void markDrawn(const Image& image);

    struct Kept {
        std::weak_ptr<const Image> image;
        std::size_t bytes = 0;
    };
    std::vector<Kept> kept;
    std::map<const Image*, std::shared_ptr<Job>> jobs; // queued or in a worker's hands
    std::size_t budget = kDefaultBudgetBytes;
    std::atomic<double> windowScale{0};

    std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<std::shared_ptr<Job>> queue;
    bool stopping = false;
    int inHand = 0; // jobs a worker has taken and not yet let go of
    std::condition_variable handsEmpty;
    bool forkedChild = false; // the workers are the parent's: none runs here
    std::vector<std::thread> workers;
};

} // namespace platform
