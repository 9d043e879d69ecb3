#pragma once

#include <linux/filter.h>
#include <vector>

namespace testsupport {

/// System calls the kernel refuses a process, and every process it starts, through a filter on
/// its calls (seccomp) that no later code can lift: what some file systems cannot do, or a
/// change a test must keep a program from making. The filter is made first, in the test's own
/// process, and `install` puts it in place without allocating, so that it can run in a child
/// right after its fork (another thread of the test may hold the allocator's lock there).
class RefusedCalls {
public:
    /// Files without a name (open with O_TMPFILE fails with EOPNOTSUPP, as on NFS, vfat or an
    /// older FUSE), and, with `lockError` other than 0, every lock (flock fails with it: ENOLCK
    /// where a network home's lock service is gone, EWOULDBLOCK as if another process held
    /// each one).
    static RefusedCalls unnamedFiles(int lockError);
    /// Every change of the core size's limit (setrlimit, prlimit64 with a new limit) fails
    /// with EPERM.
    static RefusedCalls coreLimitChanges();

    /// Puts the filter in place for the calling thread and what it starts from then on, so it
    /// is called where the process has one thread: in a child right after its fork, or before
    /// an exec. Whether it is in place (errno set when not).
    bool install() const;

private:
    RefusedCalls();
    void refuseAll(int number, int error);
    void refuseWhen(int number, int argument, unsigned short test, unsigned value, int error);
    void refuseWhenEqualWithPointer(int number, int argument, unsigned value, int pointer,
                                    int error);
    void finish();

    std::vector<sock_filter> filter;
};

} // namespace testsupport
