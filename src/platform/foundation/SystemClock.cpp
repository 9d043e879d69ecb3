/*
 * Absolute time follows the system clock and may jump when that is set; media time never runs
 * backwards, so measure intervals with it.
 */
#include "platform/foundation/SystemClock.h"

namespace platform {

SystemClock::SystemClock() : start(std::chrono::steady_clock::now()) {
}

double SystemClock::absoluteTime() const {
    auto since1970 =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return absoluteFromUnix(since1970.count());
}

double SystemClock::mediaTime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace platform
