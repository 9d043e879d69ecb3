#pragma once

namespace platform {

/// Runs the application with no window: the main run loop on the process clock (the
/// system clock for the program, a manual clock in tests) for a given time.
class HeadlessPresenter {
public:
    void run(double seconds);
};

} // namespace platform
