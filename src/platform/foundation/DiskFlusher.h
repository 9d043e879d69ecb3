#pragma once

#include <filesystem>

namespace platform {

/// Brings files that were just renamed into place to the disk on a thread of its own, one
/// after another in the order they were handed over, together with their folders (so the
/// rename itself lasts too). A write that must survive a crash of the machine then costs
/// the thread that wrote it nothing but the rename: the bytes are already the file's for
/// every reader, and for a process that is killed (the page cache outlives it); only a
/// crash of the whole machine in the milliseconds before the flush would depend on the
/// file system keeping replaced files whole, as journalling file systems do.
///
/// A child made by fork (by a process that has flushed through here) flushes its own writes
/// at once, on its own thread of control: a fork waits for the file in hand, so the child's
/// copy holds no lock of it. The queue is emptied when the process exits normally.
class DiskFlusher {
public:
    /// Queues `path` (a file, after its rename) and then its folder to be flushed. A file
    /// that has gone when its turn comes is passed over; a flush that fails is logged.
    static void flushLater(const std::filesystem::path& path);
    /// Returns once everything queued before the call has been flushed.
    static void waitUntilFlushed();
    /// Starts the thread (and its fork handlers) now. A writer whose thread flushes through
    /// here calls it before installing fork handlers of its own: those then run first at a
    /// fork, while its thread can still hand a file over.
    static void start();

    /// Replaces the flush of one open file or folder (fsync), so tests can hold or fail it;
    /// null restores the real one.
    using FlushFunction = int (*)(int fd);
    static void setFlushFunctionForTesting(FlushFunction flush);
};

} // namespace platform
