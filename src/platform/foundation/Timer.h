#pragma once

#include "platform/foundation/RunLoopMode.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class RunLoop;

/// A timer on the main run loop. The run loop keeps a scheduled timer alive until it is
/// invalidated (a one-shot timer invalidates itself after firing); owners keep a
/// `std::weak_ptr` or a plain pointer they clear when they invalidate it.
///
/// Timers due at the same instant fire in the order they were first scheduled. A repeating
/// timer keeps its phase: fire n is due at start + n × interval; one that falls behind fires
/// once and skips the fires it missed.
class Timer {
public:
    using Callback = std::function<void(Timer&)>;

    /// Makes a timer and adds it to the main run loop in `mode`; its first fire is due
    /// `interval` seconds from now.
    static std::shared_ptr<Timer> schedule(double interval, bool repeats, Callback onFire,
                                           RunLoopMode mode = RunLoopMode::Default,
                                           Value userInfo = {});
    /// Makes a timer that is not on any run loop yet (see `RunLoop::addTimer`).
    static std::shared_ptr<Timer> make(double interval, bool repeats, Callback onFire,
                                       Value userInfo = {});

    /// Stops the timer for good; safe inside its own callback.
    void invalidate();
    bool isValid() const { return valid; }
    bool repeats() const { return repeating; }
    double timeInterval() const { return interval; }
    /// Media time of the next fire (held timers: as it stood when they were held).
    double fireDate() const;
    /// Lets the timer fire while the application is in the background, where other timers
    /// are held (see `RunLoop::suspendTimers`): for work that must not wait for the player's
    /// return, such as keeping what a transfer brought.
    void setContinuesInBackground(bool continues) { inBackground = continues; }
    bool continuesInBackground() const { return inBackground; }

    Value userInfo;

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Callback onFire, Value userInfo);

    double interval = 0;
    bool repeating = false;
    bool valid = true;
    bool inBackground = false;
    Callback onFire;
    bool scheduled = false;
    bool firing = false;
    double startDate = 0;
    std::uint64_t fireIndex = 1;
    std::uint64_t sequence = 0;
    unsigned modes = 0;
    const void* owner = nullptr;
};

} // namespace platform
