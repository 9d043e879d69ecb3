#pragma once

namespace platform {

/// The media time of animations: seconds on the process clock's monotonic scale
/// (`Clock::current().mediaTime()`), so a manual clock drives every animation in tests.
class MediaTime {
public:
    static double now();
};

} // namespace platform
