#pragma once

#include <exception>
#include <functional>
#include <string>

namespace platform {

/// The process's last word on an exception that nobody caught. `setHandler` installs the
/// handler and a `std::terminate` hook; the program's `main` catches what escapes the run
/// loop and calls `report`. Either way the handler runs once at most per process, on the
/// thread where the exception ended up, and the process then ends as it would have: the
/// terminate hook hands on to the terminate handler that was there before it.
///
/// The handler must not throw, and should do little: append a line, flush, return.
class UncaughtException {
public:
    using Handler = std::function<void(const std::exception_ptr& exception)>;

    /// Replaces the handler (an empty one removes it). Safe from any thread.
    static void setHandler(Handler handler);
    static bool hasHandler();
    /// Hands `exception` to the handler unless there is none or one was already reported;
    /// returns whether the handler ran.
    static bool report(const std::exception_ptr& exception);
    /// The exception's `what()`, or a word on what kind of thing was thrown.
    static std::string describe(const std::exception_ptr& exception);

    /// Removes the handler and forgets the report (tests).
    static void resetForTesting();
};

} // namespace platform
