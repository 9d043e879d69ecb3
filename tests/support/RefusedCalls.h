#pragma once

namespace testsupport {

/// Has the kernel refuse this process, and every process it starts, what some file systems
/// cannot do, through a filter on its system calls (seccomp) that no later code can lift:
/// files without a name (open with O_TMPFILE fails with EOPNOTSUPP, as on NFS, vfat or an
/// older FUSE), and, with `lockError` other than 0, every lock (flock fails with it: ENOLCK
/// where a network home's lock service is gone, EWOULDBLOCK as if another process held each
/// one). Only the calling thread and what it starts from then on are filtered, so it is
/// called where the process has one thread: in a child right after its fork, or before an
/// exec. Whether the filter is in place (errno set when not).
class RefusedCalls {
public:
    static bool refuse(int lockError);
};

} // namespace testsupport
