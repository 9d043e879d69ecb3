#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>

namespace platform {

/// Wall-clock absolute time and a steady media time from the moment of construction.
class SystemClock : public Clock {
public:
    SystemClock();
    double absoluteTime() const override;
    double mediaTime() const override;

private:
    std::chrono::steady_clock::time_point start;
};

} // namespace platform
