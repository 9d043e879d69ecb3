#include "platform/present/PictureCache.h"

#include "platform/animation/MediaTime.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/present/ImageDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <malloc.h>
#include <pthread.h>

namespace platform {

// A picture on its way through a worker. `state` is guarded by the queue's mutex: the first
// to take a queued job (a worker, or a drawing that cannot wait) decodes it.
struct PictureCache::Job {
    enum class State { Queued, Taken, Done };
    std::shared_ptr<const Image> image;
    State state = State::Queued;
    double keepSeconds = Image::kUntilDrawn;
    /// Its halved copy made with the decoding, whatever the window's scale.
    bool halved = false;
    std::shared_ptr<const Bitmap> bitmap;
    std::string error;
};

namespace {
std::condition_variable& jobsDone() {
    static std::condition_variable signal;
    return signal;
}

// The cache the fork handlers look after: set while it exists.
PictureCache* forkingCache = nullptr;
} // namespace

PictureCache& PictureCache::shared() {
    static PictureCache cache;
    return cache;
}

PictureCache::PictureCache() {
    // The workers hand pictures over through the main run loop: made first, it is destroyed
    // after this cache has joined them at the process's exit.
    RunLoop::main();
    // Pictures of a megabyte or more get pages of their own, returned to the system when
    // they are let go: otherwise the allocator keeps the space of every large picture ever
    // let go (its threshold for that rises with the largest block freed), and a level holds
    // on to the memory of the menus' pictures.
    ::mallopt(M_MMAP_THRESHOLD, kOwnPagesBytes);
    Image::setPrefetcher([](const std::shared_ptr<const Image>& image, double keepSeconds,
                            bool halved) { shared().prefetch(image, keepSeconds, halved); });
    forkingCache = this;
    ::pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
}

PictureCache::~PictureCache() {
    Image::setPrefetcher(nullptr);
    forkingCache = nullptr;
    if (forkedChild) {
        // The workers are the parent's: there is nothing here to stop or join. Their handles
        // stay reachable, never destroyed.
        static auto* parents = new std::vector<std::thread>;
        parents->swap(workers);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        stopping = true;
    }
    queueSignal.notify_all();
    for (auto& worker : workers)
        worker.join();
}

std::shared_ptr<const Bitmap> PictureCache::decode(const Image& image, std::string& error) const {
    if (!image.path().empty())
        return ImageDecoder::decodeFile(image.path(), error);
    if (const auto* bytes = image.encodedData())
        return ImageDecoder::decodeBytes(bytes->data(), bytes->size(), error);
    if (const auto* rgba = image.pixelData())
        return ImageDecoder::fromRgba(*rgba, static_cast<int>(image.pixelSize().width),
                                      static_cast<int>(image.pixelSize().height));
    error = "it has neither a file nor pixels";
    return nullptr;
}

const Bitmap* PictureCache::pixels(const std::shared_ptr<const Image>& image) {
    if (!image)
        return nullptr;
    if (image->bitmap()) {
        markDrawn(*image);
        return image->bitmap().get();
    }
    if (image->decodeFailed())
        return nullptr;
    if (!Image::withinPixelCaps(image->pixelSize())) {
        image->markDecodeFailed();
        return nullptr;
    }
    std::shared_ptr<const Bitmap> bitmap;
    std::string error;
    double askedToKeep = 0;
    if (auto found = jobs.find(image.get()); found != jobs.end()) {
        std::shared_ptr<Job> job = found->second;
        jobs.erase(found);
        askedToKeep = job->keepSeconds;
        std::unique_lock<std::mutex> lock(queueMutex);
        if (job->state == Job::State::Queued) {
            // Still waiting for a worker: decoding it here is sooner than waiting.
            job->state = Job::State::Taken;
            lock.unlock();
            bitmap = decode(*image, error);
        } else {
            jobsDone().wait(lock, [&] { return job->state == Job::State::Done; });
            bitmap = job->bitmap;
            error = job->error;
        }
    } else {
        bitmap = decode(*image, error);
    }
    keep(image, std::move(bitmap), error);
    // Asked for ahead to be kept a while: a drawing that took it over keeps it as long.
    if (image->bitmap() && std::isfinite(askedToKeep) &&
        image->lastUsed() < MediaTime::now() + askedToKeep)
        image->markUsed(MediaTime::now() + askedToKeep);
    return image->bitmap().get();
}

void PictureCache::keep(const std::shared_ptr<const Image>& image,
                        std::shared_ptr<const Bitmap> bitmap, const std::string& error) {
    if (!bitmap) {
        image->markDecodeFailed();
        std::string what = image->path().empty() ? "the received image " + image->name()
                                                 : "image " + image->path().string();
        Log::once("decode:" + (image->path().empty() ? image->name() : image->path().string()),
                  "Cannot decode " + what + ": " + error);
        return;
    }
    kept.push_back({image, bitmap->byteSize()});
    image->keepBitmap(std::move(bitmap));
    markDrawn(*image);
}

void PictureCache::markDrawn(const Image& image) {
    // Drawn: kept at least a moment from now, and still as long as it was asked to be ahead
    // (a picture asked for until it is drawn has had its drawing).
    double now = MediaTime::now();
    double until = image.lastUsed();
    image.markUsed(std::isinf(until) || until < now ? now : until);
}

void PictureCache::prefetch(const std::shared_ptr<const Image>& image, double keepSeconds,
                            bool halved) {
    if (image && image->bitmap()) {
        // Decoded already: asked for again, it is kept the longer of the two.
        double until = MediaTime::now() + keepSeconds;
        if (image->lastUsed() < until)
            image->markUsed(until);
        return;
    }
    if (!image || image->decodeFailed() || !Image::withinPixelCaps(image->pixelSize()))
        return;
    if (auto found = jobs.find(image.get()); found != jobs.end()) {
        found->second->keepSeconds = std::max(found->second->keepSeconds, keepSeconds);
        if (halved) {
            std::lock_guard<std::mutex> lock(queueMutex);
            found->second->halved = true; // too late once a worker has taken it
        }
        return;
    }
    auto job = std::make_shared<Job>();
    job->image = image;
    job->keepSeconds = keepSeconds;
    job->halved = halved;
    jobs.emplace(image.get(), job);
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(job);
        if (forkedChild)
            return; // decoded when drawn or waited for
        if (workers.size() < static_cast<std::size_t>(kWorkers))
            workers.emplace_back([this] { work(); });
    }
    queueSignal.notify_one();
}

void PictureCache::work() {
    while (true) {
        std::shared_ptr<Job> job;
        bool halve = false;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queueSignal.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            job = std::move(queue.front());
            queue.pop_front();
            if (job->state != Job::State::Queued) {
                job.reset(); // a drawing took it over; let go of while no fork can be made
                continue;
            }
            job->state = Job::State::Taken;
            halve = job->halved;
            ++inHand;
        }
        std::string error;
        auto bitmap = decode(*job->image, error);
        double scale = windowScale.load();
        if (bitmap && (halve || (scale > 0 && job->image->scaleFactor() >= 2 * scale - 1e-9)))
            bitmap->halved(); // kept with the bitmap, handed over with it
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            job->bitmap = std::move(bitmap);
            job->error = std::move(error);
            job->state = Job::State::Done;
        }
        jobsDone().notify_all();
        RunLoop::main().perform([job] { shared().handOver(job); });
        job.reset();
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (--inHand == 0)
                handsEmpty.notify_all();
        }
    }
}

void PictureCache::beforeFork() {
    if (!forkingCache)
        return;
    // Held through the fork: no worker takes a job, and none is inside a decode or a hand-over
    // (where it may hold the allocator's or the run loop's lock).
    std::unique_lock<std::mutex> lock(forkingCache->queueMutex);
    forkingCache->handsEmpty.wait(lock, [] { return forkingCache->inHand == 0; });
    lock.release();
}

void PictureCache::afterForkInParent() {
    if (forkingCache)
        forkingCache->queueMutex.unlock();
}

void PictureCache::afterForkInChild() {
    if (!forkingCache)
        return;
    // No worker runs here, and threads started in a copy of a process that had several are
    // not safe with every allocator: this process decodes on its own thread. Its condition
    // variables still count the parent's waiting workers, so nothing here notifies them.
    forkingCache->forkedChild = true;
    forkingCache->queueMutex.unlock();
}

void PictureCache::decodeQueuedHere() {
    std::vector<std::shared_ptr<Job>> queued;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        for (auto& job : queue)
            if (job->state == Job::State::Queued) {
                job->state = Job::State::Taken;
                queued.push_back(job);
            }
        queue.clear();
    }
    for (const auto& job : queued) {
        job->bitmap = decode(*job->image, job->error);
        job->state = Job::State::Done;
    }
}

void PictureCache::handOver(const std::shared_ptr<Job>& job) {
    auto found = jobs.find(job->image.get());
    if (found == jobs.end() || found->second != job)
        return; // a drawing has taken it already
    jobs.erase(found);
    if (!job->image->bitmap() && !job->image->decodeFailed()) {
        keep(job->image, job->bitmap, job->error);
        // Asked for ahead: kept as long as asked (until it is first drawn, by default).
        job->image->markUsed(MediaTime::now() + job->keepSeconds);
    }
    job->image.reset();
}

void PictureCache::trim() {
    std::size_t total = 0;
    std::erase_if(kept, [&total](Kept& entry) {
        auto image = entry.image.lock();
        if (!image || !image->bitmap())
            return true;
        entry.bytes = image->bitmap()->byteSize(); // with the halved copies made since
        total += entry.bytes;
        return false;
    });
    if (total <= budget)
        return;
    double now = MediaTime::now();
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto usedAt = [this](std::size_t i) { return kept[i].image.lock()->lastUsed(); };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return usedAt(a) < usedAt(b); });
    for (std::size_t i : order) {
        if (total <= budget)
            break;
        auto image = kept[i].image.lock();
        if (now - image->lastUsed() < kKeepSeconds)
            break; // everything after it was used more recently still
        image->keepBitmap(nullptr);
        total -= kept[i].bytes;
        kept[i].bytes = 0;
    }
    std::erase_if(kept, [](const Kept& entry) { return entry.bytes == 0; });
}

std::size_t PictureCache::decodedBytes() const {
    std::size_t total = 0;
    for (const auto& entry : kept)
        if (auto image = entry.image.lock(); image && image->bitmap())
            total += entry.bytes;
    return total;
}

bool PictureCache::waitUntilIdle(double seconds) {
    if (forkedChild)
        decodeQueuedHere();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!jobs.empty()) {
        // What the workers have finished is handed over here, not only by the run loop: a
        // hand-over the loop dropped (a test host's reset between tests) would never come.
        std::vector<std::shared_ptr<Job>> done;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            for (const auto& [image, job] : jobs)
                if (job->state == Job::State::Done)
                    done.push_back(job);
        }
        for (const auto& job : done)
            handOver(job);
        if (jobs.empty())
            break;
        double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        RunLoop::main().waitForPerform(std::min(left, 0.01));
    }
    return true;
}

} // namespace platform
