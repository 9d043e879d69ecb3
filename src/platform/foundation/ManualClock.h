#pragma once

#include "platform/foundation/Clock.h"

#include <atomic>

namespace platform {

/// A clock that stands still until told to move. Absolute and media time move together.
/// Safe to read from any thread; moved from the main thread only.
class ManualClock : public Clock {
public:
    /// Starts at the given absolute time (seconds since 2001) and media time.
    explicit ManualClock(double absoluteStart = 0, double mediaStart = 0);

    double absoluteTime() const override;
    double mediaTime() const override;
    bool isManual() const override { return true; }

    void advance(double seconds);
    /// Moves media time forward to `mediaTime`; an earlier time is ignored (time never runs back).
    void advanceTo(double mediaTime);

private:
    std::atomic<double> absoluteOffset;
    std::atomic<double> media;
};

} // namespace platform
