/*
 * Keeps the process's one clock, made as a SystemClock on first use, with a mutex around fetching
 * and replacing it.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/SystemClock.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Clock>& installedClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

Clock& Clock::current() {
    std::lock_guard lock(clockMutex());
    return *installedClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex());
    // Null is swapped for a new SystemClock, so current() always has one to dereference.
    installedClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

} // namespace platform
