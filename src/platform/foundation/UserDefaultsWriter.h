#pragma once

#include "platform/foundation/Value.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

/// Writes the user-defaults file on a thread of its own, so that a change costs the main
/// thread a hand-over, never a wait on the disk. It is handed the whole store after each
/// change and writes the newest state it holds, atomically as every save is
/// (`PropertyList::writeFile`): a state handed over while a write runs waits for the next,
/// and states handed over meanwhile replace it, so a burst of changes costs two writes. A
/// kill thus loses at most the changes since the write before the one in flight began.
///
/// The thread starts with the first hand-over and ends with the writer, after writing what
/// it holds. In a child made by fork it is the parent's: there the writer writes on the
/// calling thread (a thread started in a copy of a process that had several is not safe
/// with every allocator), and a fork waits for the write in hand.
class UserDefaultsWriter {
public:
    /// The store as handed over: values are never changed once stored, so the writer shares
    /// them with the store and a hand-over copies only the keys.
    using Entries = std::map<std::string, std::shared_ptr<const Value>, std::less<>>;

    explicit UserDefaultsWriter(std::filesystem::path file);
    /// Waits for the newest state to be written.
    ~UserDefaultsWriter();
    UserDefaultsWriter(const UserDefaultsWriter&) = delete;
    UserDefaultsWriter& operator=(const UserDefaultsWriter&) = delete;

    /// Hands over the newest state; returns at once.
    void write(Entries entries);
    /// Returns once everything handed over before the call is written, or its write has
    /// failed; reports whether the file holds it.
    bool waitUntilWritten();
    /// Whether a state handed over is not written yet, or the last write failed.
    bool hasUnwrittenState() const;

    /// The dictionary that `entries` stand for.
    static Value dictionaryOf(const Entries& entries);

    // The fork handlers (installed with the first writer).
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

private:
    void run();
    bool writeNow(const Entries& entries);
    /// Writes what waits on the calling thread: in a forked child, where no thread of ours runs.
    bool writePendingHere(std::unique_lock<std::mutex>& held);

    const std::filesystem::path file;
    mutable std::mutex lock;
    std::condition_variable changed;
    /// The newest state not yet taken by a write, and its number.
    std::optional<Entries> pending;
    std::uint64_t handed = 0;
    /// The number of the newest state whose write has ended, and whether it failed.
    std::uint64_t written = 0;
    bool lastWriteFailed = false;
    /// The thread is writing, outside the lock.
    bool busy = false;
    bool stopping = false;
    /// This copy lives in a forked child: the thread, if any, is the parent's.
    bool writesHere = false;
    std::thread worker;
};

} // namespace platform
