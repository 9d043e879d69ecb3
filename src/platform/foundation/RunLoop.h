#pragma once

#include "platform/foundation/RunLoopMode.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

class Timer;

/// The main run loop. Everything in the game runs on it: timers, work handed over from
/// other threads, and sources with their own due times (animation ends). Each turn runs
/// the work queued before the turn began, then every timer due by now in (fire date,
/// scheduling order), then the sources that are due.
///
/// With a manual clock, `runUntil` steps the clock from one due time to the next, so a test
/// runs a minute of play in milliseconds and every callback sees the time it was due at.
/// With the system clock it sleeps until the next due time or until work arrives.
class RunLoop {
public:
    /// Something besides timers that comes due at times of its own (the animation clock).
    class Source {
    public:
        virtual ~Source() = default;
        /// The media time of the next thing due, if any.
        virtual std::optional<double> nextDueTime() const = 0;
        /// Runs everything due at or before `now`.
        virtual void fireDue(double now) = 0;
    };

    static RunLoop& main();
    /// Whether the caller is the thread that started the program.
    static bool isMainThread();

    /// Schedules a timer not yet on the loop (its first fire is due one interval from now), or
    /// adds another mode to one already scheduled.
    void addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode);

    /// Tracking while at least one holder holds the tracking mode, Default otherwise.
    RunLoopMode currentMode() const { return mode; }
    /// Puts the loop in tracking mode for `holder` (a scroll view following a finger or
    /// coasting after one), until `releaseTrackingMode(holder)`. `stillHolds` is asked on the
    /// main thread at the start and at the end of every turn; a hold that answers false is
    /// dropped, so a holder that goes away by any path (freed, taken off the screen, hidden)
    /// never leaves the default-mode timers waiting for good. Holding again replaces the
    /// holder's question.
    void holdTrackingMode(const void* holder, std::function<bool()> stillHolds);
    /// Lets go of `holder`'s hold; nothing when it holds none.
    void releaseTrackingMode(const void* holder);

    /// Queues `work` to run on the main thread at the loop's next turn. Safe from any thread.
    void perform(std::function<void()> work);
    /// Runs `work` after `delay` seconds in `mode` (by default it waits while a scroll view
    /// tracks a finger), unless cancelled by owner first.
    void performAfterDelay(const void* owner, double delay, std::function<void()> work,
                           RunLoopMode mode = RunLoopMode::Default);
    void cancelPerforms(const void* owner);

    void addSource(Source* source);
    void removeSource(Source* source);

    /// Runs turns until the clock reaches `mediaTime` (or `stop` is called).
    void runUntil(double mediaTime);
    void runFor(double seconds);
    /// One turn at the current time; never waits.
    void runOnce();
    /// Waits in real time, up to `seconds`, for work from another thread, then runs a turn.
    /// Returns whether work arrived. For tests of background transfers on a manual clock.
    bool waitForPerform(double seconds);
    /// Makes the running `runUntil` return after the current turn.
    void stop();

    /// Holds the timers while the application is suspended (in the background), as a phone
    /// holds a suspended application: no timer fires, save those set to continue in the
    /// background. On `resumeTimers` each held timer goes on from where it stood: its fire
    /// dates move later by the time it was held (one scheduled meanwhile counts from the
    /// return), and a repeating one keeps its phase. Work handed over with `perform` and the
    /// sources (the animation clock) still run, so transfers finish while the game stands.
    void suspendTimers();
    /// Ends the hold; nothing when the timers are not held.
    void resumeTimers();
    bool timersSuspended() const { return suspended; }

    std::size_t timerCount() const;
    /// Drops every timer, queued work and source (test host, between tests).
    void reset();

private:
    RunLoop();
    void turn(double now);
    std::shared_ptr<Timer> nextDueTimer(double now);
    std::optional<double> nextEventTime() const;
    bool timerActive(const Timer& timer) const;
    void collectInvalidTimers();
    void dropLapsedHolds();
    void updateMode();

    struct TrackingHold {
        const void* holder = nullptr;
        std::uint64_t sequence = 0;
        std::function<bool()> stillHolds;
    };

    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<Source*> sources;
    std::uint64_t nextSequence = 1;
    RunLoopMode mode = RunLoopMode::Default;
    std::vector<TrackingHold> trackingHolds;
    std::atomic<bool> stopRequested{false};
    bool suspended = false;
    double suspendedAt = 0;

    mutable std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<std::function<void()>> queue;
};

} // namespace platform
