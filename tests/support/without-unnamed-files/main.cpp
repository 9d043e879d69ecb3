// without-unnamed-files [--no-locks] COMMAND ARGS...: runs COMMAND where the kernel makes no
// file without a name (O_TMPFILE fails with EOPNOTSUPP), as on NFS, vfat or an older FUSE;
// with --no-locks every flock fails too, with ENOLCK, as in a network home whose lock service
// is gone. COMMAND and everything it starts stay so.
#include "support/RefusedCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    int first = 1;
    int lockError = 0;
    if (first < argc && std::strcmp(argv[first], "--no-locks") == 0) {
        lockError = ENOLCK;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: without-unnamed-files [--no-locks] COMMAND ARGS...\n");
        return 2;
    }
    if (!testsupport::RefusedCalls::unnamedFiles(lockError).install()) {
        std::fprintf(stderr, "without-unnamed-files: no filter of system calls: %s\n",
                     std::strerror(errno));
        return 1;
    }
    ::execvp(argv[first], argv + first);
    std::fprintf(stderr, "without-unnamed-files: %s: %s\n", argv[first], std::strerror(errno));
    return 127;
}
