#pragma once

#include <memory>

namespace platform {

/// The one source of time. All time in the program comes from `Clock::current()`:
/// absolute time for dates, media time for animations and the run loop's timers.
/// Production runs on a `SystemClock`; tests install a `ManualClock` and move it.
class Clock {
public:
    /// Seconds between 1970-01-01 and 2001-01-01, the two reference dates.
    static constexpr double kAbsoluteTimeIntervalSince1970 = 978307200.0;

    virtual ~Clock() = default;
    /// Seconds since 2001-01-01 00:00:00 UTC.
    virtual double absoluteTime() const = 0;
    /// Seconds on a monotonic scale that starts near 0 when the clock is made.
    virtual double mediaTime() const = 0;
    /// A manual clock moves only when told; the run loop then steps it from timer to timer
    /// instead of sleeping.
    virtual bool isManual() const { return false; }

    static Clock& current();
    /// Installs a clock for the whole process (the test host's manual clock); null restores
    /// the system clock.
    static void setCurrent(std::shared_ptr<Clock> clock);

    static double absoluteFromUnix(double unixTime) {
        return unixTime - kAbsoluteTimeIntervalSince1970;
    }
    static double unixFromAbsolute(double absoluteTime) {
        return absoluteTime + kAbsoluteTimeIntervalSince1970;
    }
};

} // namespace platform
