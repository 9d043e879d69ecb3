#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
// Very short repeating timers would starve the run loop; the floor matches what a phone's
// run loop allows.
constexpr double kMinimumRepeatInterval = 0.0001;
} // namespace

Timer::Timer(double interval, bool repeats, Callback onFire, Value userInfo)
    : userInfo(std::move(userInfo)),
      interval(repeats && interval < kMinimumRepeatInterval ? kMinimumRepeatInterval
                                                            : (interval < 0 ? 0 : interval)),
      repeating(repeats), onFire(std::move(onFire)) {
}

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Callback onFire, Value userInfo) {
    return std::shared_ptr<Timer>(
        new Timer(interval, repeats, std::move(onFire), std::move(userInfo)));
}

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, Callback onFire,
                                       RunLoopMode mode, Value userInfo) {
    auto timer = make(interval, repeats, std::move(onFire), std::move(userInfo));
    RunLoop::main().addTimer(timer, mode);
    return timer;
}

void Timer::invalidate() {
    valid = false;
    // Drop what the callback holds now, unless it is running (the run loop drops it after).
    if (!firing)
        onFire = nullptr;
}

double Timer::fireDate() const {
    return startDate + static_cast<double>(fireIndex) * interval;
}

} // namespace platform
