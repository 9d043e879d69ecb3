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
#include <thread>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::atomic<DiskFlusher::FlushFunction> flushFunction{nullptr};

/// The queue and its thread, owned by one process: a child made by fork leaves its
/// parent's (whose thread it does not have, and whose lock may be held) and makes its own.
struct Queue {
    pid_t owner = ::getpid();
    std::mutex lock;
    std::condition_variable changed;
    std::deque<fs::path> paths;
    /// Paths handed over and paths flushed (or passed over) since the start.
    std::uint64_t queued = 0;
    std::uint64_t flushed = 0;
    bool stopping = false;
    std::thread worker;
    /// In a child made by fork, its parent's queue, left as it was but still reachable.
    Queue* inherited = nullptr;

    void run();
};

std::atomic<Queue*> current{nullptr};
std::mutex creating;

bool flushPath(const fs::path& path, bool folder) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno == ENOENT; // removed since it was written: nothing of it to keep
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
        held.unlock();
        flushFileAndFolder(path);
        held.lock();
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

/// This process's queue, with its thread running. Never freed: a child's copy of its
/// parent's is left as it is.
Queue& queueOfThisProcess() {
    Queue* queue = current.load();
    if (queue && queue->owner == ::getpid())
        return *queue;
    std::lock_guard<std::mutex> held(creating);
    queue = current.load();
    if (queue && queue->owner == ::getpid())
        return *queue;
    bool first = queue == nullptr;
    Queue* parents = queue;
    queue = new Queue;
    queue->inherited = parents;
    queue->worker = std::thread([queue] { queue->run(); });
    current.store(queue);
    if (first)
        std::atexit(stopAtExit);
    return *queue;
}

} // namespace

void DiskFlusher::flushLater(const fs::path& path) {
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
