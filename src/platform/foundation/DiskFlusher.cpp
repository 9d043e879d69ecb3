#include "platform/foundation/DiskFlusher.h"

#include "platform/foundation/Log.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::atomic<DiskFlusher::FlushFunction> flushFunction{nullptr};

/// The queue and its thread, owned by the process that made them: a child made by fork has
/// a copy without the thread, and flushes its own writes itself.
struct Queue {
    pid_t owner = ::getpid();
    std::mutex lock;
    std::condition_variable changed;
    std::deque<fs::path> paths;
    /// Paths handed over and paths flushed (or passed over) since the start.
    std::uint64_t queued = 0;
    std::uint64_t flushed = 0;
    bool stopping = false;
    /// The thread is flushing a file, outside the lock.
    bool busy = false;
    std::thread worker;

    void run();
};

std::atomic<Queue*> current{nullptr};
std::mutex creating;

bool flushPath(const fs::path& path, bool folder) {
    // A file is never opened through a link, nor waited on should a FIFO have taken its
    // place since it was written.
    int fd = ::open(path.c_str(),
                    O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0) // removed or replaced by a link since it was written: nothing of it to keep
        return errno == ENOENT || (!folder && errno == ELOOP);
    auto flush = flushFunction.load();
    int result = flush ? flush(fd) : ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (result != 0) {
        Log::write("Cannot flush " + path.string() + " to the disk: " + std::strerror(saved));
        return false;
    }
    return true;
}

/// The file, then (when the file went well) its folder, so that its rename lasts too.
void flushFileAndFolder(const fs::path& path) {
    if (flushPath(path, false))
        flushPath(path.parent_path().empty() ? fs::path(".") : path.parent_path(), true);
}

void Queue::run() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [&] { return stopping || !paths.empty(); });
        if (paths.empty())
            return;
        fs::path path = paths.front();
        busy = true;
        held.unlock();
        flushFileAndFolder(path);
        held.lock();
        busy = false;
        paths.pop_front();
        ++flushed;
        changed.notify_all();
    }
}

void stopAtExit() {
    Queue* queue = current.load();
    if (!queue || queue->owner != ::getpid())
        return;
    {
        std::lock_guard<std::mutex> held(queue->lock);
        queue->stopping = true;
    }
    queue->changed.notify_all();
    if (queue->worker.joinable())
        queue->worker.join();
}

// A fork copies only the thread that calls it: were the flusher's thread in the middle of a
// flush then, the child could find the allocator's or the queue's locks held for good. So a
// fork waits for the file in hand, and holds the queue still until both sides go on.
Queue* heldForFork = nullptr;

void beforeFork() {
    creating.lock();
    Queue* queue = current.load();
    if (!queue || queue->owner != ::getpid())
        return;
    std::unique_lock<std::mutex> held(queue->lock);
    queue->changed.wait(held, [&] { return !queue->busy; });
    held.release();
    heldForFork = queue;
}

void afterForkInParent() {
    if (heldForFork)
        heldForFork->lock.unlock();
    heldForFork = nullptr;
    creating.unlock();
}

// The child of a process with a flusher flushes its own writes itself: a thread started in a
// copy of a process that had several is not safe with every allocator.
std::atomic<bool> flushesInline{false};

void afterForkInChild() {
    flushesInline.store(true);
    afterForkInParent();
}

/// This process's queue, with its thread running. Never freed.
Queue& queueOfThisProcess() {
    Queue* queue = current.load();
    if (queue && queue->owner == ::getpid())
        return *queue;
    std::lock_guard<std::mutex> held(creating);
    queue = current.load();
    if (queue && queue->owner == ::getpid())
        return *queue;
    bool first = queue == nullptr;
    queue = new Queue;
    queue->worker = std::thread([queue] { queue->run(); });
    current.store(queue);
    if (first) {
        std::atexit(stopAtExit);
        ::pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    }
    return *queue;
}

} // namespace

void DiskFlusher::flushLater(const fs::path& path) {
    if (flushesInline.load()) {
        flushFileAndFolder(path);
        return;
    }
    Queue& queue = queueOfThisProcess();
    {
        std::lock_guard<std::mutex> held(queue.lock);
        if (!queue.stopping) {
            queue.paths.push_back(path);
            ++queue.queued;
            queue.changed.notify_all();
            return;
        }
    }
    // Written while the process exits, after the thread has gone.
    flushFileAndFolder(path);
}

void DiskFlusher::start() {
    if (!flushesInline.load())
        queueOfThisProcess();
}

void DiskFlusher::waitUntilFlushed() {
    Queue* queue = current.load();
    if (!queue || queue->owner != ::getpid())
        return;
    std::unique_lock<std::mutex> held(queue->lock);
    std::uint64_t ticket = queue->queued;
    // Once stopping, the thread still empties the queue before it ends.
    queue->changed.wait(held, [&] { return queue->flushed >= ticket; });
}

void DiskFlusher::setFlushFunctionForTesting(FlushFunction flush) {
    flushFunction.store(flush);
}

} // namespace platform
