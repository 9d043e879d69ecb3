#include "support/RefusedCalls.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <vector>

namespace testsupport {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the filter knows the system calls of x86-64 and AArch64 only"
#endif
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "an argument's low half comes first");

// The bit of the open flags that asks for a file without a name: the kernel's own, without
// the O_DIRECTORY that O_TMPFILE (and the C library's __O_TMPFILE) adds to it.
constexpr unsigned kUnnamedBit = 020000000;
static_assert((O_TMPFILE & kUnnamedBit) != 0 && (O_DIRECTORY & kUnnamedBit) == 0);

constexpr unsigned returning(int error) {
    return SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
}

sock_filter instruction(unsigned short code, unsigned k) {
    return BPF_STMT(code, k);
}

sock_filter branch(unsigned short code, unsigned k, unsigned char ifTrue, unsigned char ifFalse) {
    return BPF_JUMP(code, k, ifTrue, ifFalse);
}

// The low half of argument `index`: the flags are an int.
unsigned argument(int index) {
    return static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * index);
}

// Refuses system call `number` when the flags in argument `index` ask for a file without a
// name; lets it through otherwise.
void refuseUnnamed(std::vector<sock_filter>& filter, int number, int index) {
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 4));
    filter.push_back(instruction(BPF_LD | BPF_W | BPF_ABS, argument(index)));
    filter.push_back(branch(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1));
    filter.push_back(instruction(BPF_RET | BPF_K, returning(EOPNOTSUPP)));
    filter.push_back(instruction(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

// Refuses system call `number` with `error`.
void refuseAll(std::vector<sock_filter>& filter, int number, int error) {
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
    filter.push_back(instruction(BPF_RET | BPF_K, returning(error)));
}

} // namespace

bool RefusedCalls::refuse(int lockError) {
    std::vector<sock_filter> filter;
    // A call of another architecture's numbers (32-bit calls on x86-64) would pass unseen.
    filter.push_back(instruction(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
    filter.push_back(instruction(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    filter.push_back(instruction(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#if defined(__x86_64__)
    filter.push_back(branch(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1));
    filter.push_back(instruction(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    refuseUnnamed(filter, SYS_open, 1);
#endif
    refuseUnnamed(filter, SYS_openat, 2);
    // Its flags lie behind a pointer, out of the filter's sight: as on a kernel without it.
    refuseAll(filter, SYS_openat2, ENOSYS);
    if (lockError != 0)
        refuseAll(filter, SYS_flock, lockError);
    filter.push_back(instruction(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace testsupport
