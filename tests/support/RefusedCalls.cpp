#include "support/RefusedCalls.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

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

// Where the low half of argument `index` lies.
unsigned lowHalf(int index) {
    return static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * index);
}

constexpr unsigned short kLoad = BPF_LD | BPF_W | BPF_ABS;
constexpr unsigned short kReturn = BPF_RET | BPF_K;

} // namespace

// Every check below starts with the call's number loaded, and leaves it loaded when it lets
// the call through to the next.
RefusedCalls::RefusedCalls() {
    // A call of another architecture's numbers (32-bit calls on x86-64) would pass unseen.
    filter.push_back(instruction(kLoad, offsetof(seccomp_data, arch)));
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
    filter.push_back(instruction(kReturn, SECCOMP_RET_KILL_PROCESS));
    filter.push_back(instruction(kLoad, offsetof(seccomp_data, nr)));
#if defined(__x86_64__)
    filter.push_back(branch(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1));
    filter.push_back(instruction(kReturn, SECCOMP_RET_KILL_PROCESS));
#endif
}

// Refuses call `number` with `error`.
void RefusedCalls::refuseAll(int number, int error) {
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
    filter.push_back(instruction(kReturn, returning(error)));
}

// Refuses call `number` with `error` when the low half of argument `argument` passes `test`
// against `value` (BPF_JSET: has a bit of it; BPF_JEQ: is it); anything else of that call is
// let through.
void RefusedCalls::refuseWhen(int number, int argument, unsigned short test, unsigned value,
                              int error) {
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 4));
    filter.push_back(instruction(kLoad, lowHalf(argument)));
    filter.push_back(branch(BPF_JMP | test | BPF_K, value, 0, 1));
    filter.push_back(instruction(kReturn, returning(error)));
    filter.push_back(instruction(kReturn, SECCOMP_RET_ALLOW));
}

// Refuses call `number` with `error` when the low half of argument `argument` is `value` and
// argument `pointer` is not null; anything else of that call is let through.
void RefusedCalls::refuseWhenEqualWithPointer(int number, int argument, unsigned value, int pointer,
                                              int error) {
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 8));
    filter.push_back(instruction(kLoad, lowHalf(argument)));
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 5));
    filter.push_back(instruction(kLoad, lowHalf(pointer)));
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2));
    filter.push_back(instruction(kLoad, lowHalf(pointer) + 4));
    filter.push_back(branch(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
    filter.push_back(instruction(kReturn, returning(error)));
    filter.push_back(instruction(kReturn, SECCOMP_RET_ALLOW));
}

void RefusedCalls::finish() {
    filter.push_back(instruction(kReturn, SECCOMP_RET_ALLOW));
}

RefusedCalls RefusedCalls::unnamedFiles(int lockError) {
    RefusedCalls calls;
#if defined(__x86_64__)
    calls.refuseWhen(SYS_open, 1, BPF_JSET, kUnnamedBit, EOPNOTSUPP);
#endif
    calls.refuseWhen(SYS_openat, 2, BPF_JSET, kUnnamedBit, EOPNOTSUPP);
    // Its flags lie behind a pointer, out of the filter's sight: as on a kernel without it.
    calls.refuseAll(SYS_openat2, ENOSYS);
    if (lockError != 0)
        calls.refuseAll(SYS_flock, lockError);
    calls.finish();
    return calls;
}

RefusedCalls RefusedCalls::coreLimitChanges() {
    RefusedCalls calls;
    calls.refuseWhen(SYS_setrlimit, 0, BPF_JEQ, RLIMIT_CORE, EPERM);
    // prlimit64(pid, resource, new, old), which the C library's setrlimit calls: only a call
    // with a new limit changes it.
    calls.refuseWhenEqualWithPointer(SYS_prlimit64, 1, RLIMIT_CORE, 2, EPERM);
    calls.finish();
    return calls;
}

bool RefusedCalls::install() const {
    sock_fprog program{static_cast<unsigned short>(filter.size()),
                       const_cast<sock_filter*>(filter.data())};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace testsupport
