#include "platform/foundation/UserDefaultsWriter.h"

#include "platform/foundation/DiskFlusher.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <pthread.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The writers alive in this process, for the fork handlers. Never freed: the standard store
// is destroyed at the exit, after statics made later than it.
std::mutex& registryLock() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<UserDefaultsWriter*>& registry() {
    static auto* writers = new std::vector<UserDefaultsWriter*>;
    return *writers;
}

// Set in a child made by fork: no writer there starts a thread.
bool forkedChild = false;

} // namespace

UserDefaultsWriter::UserDefaultsWriter(fs::path file) : file(std::move(file)) {
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        // Handlers installed later run earlier at a fork: ours wait for a write in hand,
        // which may still give its file to the flusher, before the flusher's hold its queue.
        DiskFlusher::start();
        ::pthread_atfork(&UserDefaultsWriter::beforeFork, &UserDefaultsWriter::afterForkInParent,
                         &UserDefaultsWriter::afterForkInChild);
    });
    std::lock_guard<std::mutex> held(registryLock());
    writesHere = forkedChild;
    registry().push_back(this);
}

UserDefaultsWriter::~UserDefaultsWriter() {
    {
        std::lock_guard<std::mutex> held(registryLock());
        auto& writers = registry();
        writers.erase(std::remove(writers.begin(), writers.end(), this), writers.end());
    }
    if (writesHere) {
        std::unique_lock<std::mutex> held(lock);
        writePendingHere(held);
        // The thread, if any, is the parent's: there is nothing here to stop or join. Its
        // handle stays reachable, never destroyed.
        if (worker.joinable()) {
            static auto* parents = new std::vector<std::thread>;
            parents->push_back(std::move(worker));
        }
        return;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    changed.notify_all();
    // The thread writes what it holds before it ends.
    if (worker.joinable())
        worker.join();
}

void UserDefaultsWriter::write(Entries entries) {
    std::unique_lock<std::mutex> held(lock);
    pending = std::move(entries);
    ++handed;
    if (writesHere) {
        writePendingHere(held);
        return;
    }
    if (!worker.joinable())
        worker = std::thread([this] { run(); });
    held.unlock();
    changed.notify_all();
}

bool UserDefaultsWriter::waitUntilWritten() {
    std::unique_lock<std::mutex> held(lock);
    if (writesHere) {
        writePendingHere(held);
        return !lastWriteFailed;
    }
    std::uint64_t ticket = handed;
    changed.wait(held, [&] { return written >= ticket; });
    return !lastWriteFailed;
}

bool UserDefaultsWriter::hasUnwrittenState() const {
    std::lock_guard<std::mutex> held(lock);
    return written < handed || lastWriteFailed;
}

Value UserDefaultsWriter::dictionaryOf(const Entries& entries) {
    Value::Dictionary dictionary;
    for (const auto& [key, value] : entries)
        dictionary.emplace(key, *value);
    return Value(std::move(dictionary));
}

void UserDefaultsWriter::run() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [&] { return stopping || pending.has_value(); });
        if (!pending)
            return;
        std::optional<Entries> taken;
        taken.swap(pending);
        std::uint64_t number = handed;
        busy = true;
        held.unlock();
        bool ok = writeNow(*taken);
        // The last hold of a replaced value may be this one: let go of it before a fork can
        // come, as the allocator is used.
        taken.reset();
        held.lock();
        busy = false;
        written = number;
        lastWriteFailed = !ok;
        changed.notify_all();
    }
}

bool UserDefaultsWriter::writeNow(const Entries& entries) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // The failure, if any, is logged by the write itself.
    return PropertyList::writeFile(file, dictionaryOf(entries), PropertyListFormat::Xml);
}

bool UserDefaultsWriter::writePendingHere(std::unique_lock<std::mutex>& held) {
    if (!pending)
        return !lastWriteFailed;
    std::optional<Entries> taken;
    taken.swap(pending);
    std::uint64_t number = handed;
    held.unlock();
    bool ok = writeNow(*taken);
    held.lock();
    written = number;
    lastWriteFailed = !ok;
    return ok;
}

// A fork copies only the thread that calls it: were a writer's thread in the middle of a
// write then, the child could find the allocator's locks held for good. So a fork waits for
// the writes in hand, and holds every writer still until both sides go on.
void UserDefaultsWriter::beforeFork() {
    registryLock().lock();
    for (UserDefaultsWriter* writer : registry()) {
        std::unique_lock<std::mutex> held(writer->lock);
        writer->changed.wait(held, [&] { return !writer->busy; });
        held.release();
    }
}

void UserDefaultsWriter::afterForkInParent() {
    for (UserDefaultsWriter* writer : registry())
        writer->lock.unlock();
    registryLock().unlock();
}

void UserDefaultsWriter::afterForkInChild() {
    forkedChild = true;
    // Their condition variables still count the parent's waiting thread: nothing here waits
    // on them or notifies them.
    for (UserDefaultsWriter* writer : registry()) {
        writer->writesHere = true;
        writer->lock.unlock();
    }
    registryLock().unlock();
}

} // namespace platform
