/*
 * Runs whatever is due on the main thread one turn at a time, and sleeps or steps the clock
 * between turns. `perform` and `stop` reach the loop from other threads through `queueMutex` and
 * `queueSignal`; the lists of timers, sources and holds have no lock and belong to the main
 * thread. `runUntil` alternates `turn` with `nextEventTime`, and both judge timers through
 * `timerActive`, so the loop wakes for the same timers it would fire. Tracking holds and
 * suspension act by changing that one answer.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {
// Fire dates are sums of many intervals; two dates this close are one instant.
constexpr double kSameInstant = 1e-9;
// Work that keeps queueing more work at the end of a run must not hang the caller.
constexpr int kMaxSettleTurns = 10000;

// A timer's modes join with OR and are tested against the loop's mode with AND. A default timer
// (1) in a tracking loop (2) gives 0 and waits; a common one (3) gives 2 and fires.
unsigned modeBits(RunLoopMode mode) {
    switch (mode) {
    case RunLoopMode::Default:
        return 1u;
    case RunLoopMode::Tracking:
        return 2u;
    case RunLoopMode::Common:
        return 3u;
    }
    return 1u;
}

std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

// The thread that starts the program is the main one. It is noted while the program's statics
// are made, before any worker runs: otherwise a worker handing work over before the main thread
// first asked would be taken for it, and work meant for the main thread (the social client's
// writes) would be handed back to the run loop at every turn.
[[maybe_unused]] const bool mainThreadNoted = (mainThreadId(), true);
} // namespace

RunLoop::RunLoop() = default;

RunLoop& RunLoop::main() {
    mainThreadId();
    static RunLoop loop;
    return loop;
}

bool RunLoop::isMainThread() {
    return std::this_thread::get_id() == mainThreadId();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode newMode) {
    if (!timer || !timer->valid)
        return;
    // Joined before the `scheduled` check, so adding a timer again widens its modes without
    // restarting its interval or listing it twice.
    timer->modes |= modeBits(newMode);
    if (timer->scheduled)
        return;
    timer->scheduled = true;
    timer->startDate = Clock::current().mediaTime();
    timer->fireIndex = 1;
    timer->sequence = nextSequence++;
    timers.push_back(timer);
}

void RunLoop::holdTrackingMode(const void* holder, std::function<bool()> stillHolds) {
    auto it = std::find_if(trackingHolds.begin(), trackingHolds.end(),
                           [holder](const TrackingHold& h) { return h.holder == holder; });
    TrackingHold hold{holder, nextSequence++, std::move(stillHolds)};
    if (it != trackingHolds.end())
        *it = std::move(hold);
    else
        trackingHolds.push_back(std::move(hold));
    updateMode();
}

void RunLoop::releaseTrackingMode(const void* holder) {
    std::erase_if(trackingHolds, [holder](const TrackingHold& h) { return h.holder == holder; });
    updateMode();
}

void RunLoop::dropLapsedHolds() {
    // A question may hold or release again: ask over a copy and drop only the very holds
    // that answered no.
    std::vector<std::pair<const void*, std::uint64_t>> lapsed;
    for (const TrackingHold& hold : std::vector<TrackingHold>(trackingHolds))
        if (!hold.stillHolds || !hold.stillHolds())
            lapsed.emplace_back(hold.holder, hold.sequence);
    for (const auto& gone : lapsed)
        std::erase_if(trackingHolds, [&gone](const TrackingHold& h) {
            // The sequence matters when a question holds again and then answers false: if the old
            // hold was 7 and the new one is 8, 7 goes and 8 stays.
            return h.holder == gone.first && h.sequence == gone.second;
        });
    updateMode();
}

void RunLoop::updateMode() {
    mode = trackingHolds.empty() ? RunLoopMode::Default : RunLoopMode::Tracking;
}

// Work queued by a callback waits for the next turn, because `turn` has already taken its batch.
void RunLoop::perform(std::function<void()> work) {
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(work));
    }
    queueSignal.notify_all();
}

// Becomes a one-shot timer tagged with `owner` for `cancelPerforms`, which matches no timer when
// the owner is null.
void RunLoop::performAfterDelay(const void* owner, double delay, std::function<void()> work,
                                RunLoopMode mode) {
    auto timer = Timer::make(delay, false, [work = std::move(work)](Timer&) { work(); });
    timer->owner = owner;
    addTimer(timer, mode);
}

void RunLoop::cancelPerforms(const void* owner) {
    for (auto& timer : timers)
        if (timer->owner == owner && owner != nullptr)
            timer->invalidate();
}

// The loop keeps a bare pointer, so a source must be removed before it is freed.
void RunLoop::addSource(Source* source) {
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void RunLoop::removeSource(Source* source) {
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

bool RunLoop::timerActive(const Timer& timer) const {
    return timer.valid && (timer.modes & modeBits(mode)) != 0 && (!suspended || timer.inBackground);
}

void RunLoop::suspendTimers() {
    // A repeated call must not move `suspendedAt`, or the time already held would be lost.
    if (suspended)
        return;
    suspended = true;
    suspendedAt = Clock::current().mediaTime();
}

void RunLoop::resumeTimers() {
    if (!suspended)
        return;
    suspended = false;
    double now = Clock::current().mediaTime();
    for (auto& timer : timers) {
        if (timer->inBackground)
            continue;
        // Held from the suspension, or from its scheduling when that came later.
        double heldSince = std::max(suspendedAt, timer->startDate);
        // Suspended at 100 and resumed at 130, a timer started at 95 moves by 30 and one started
        // at 110 by 20. `fireIndex` is untouched, so a timer with 5 seconds left still has 5.
        timer->startDate += std::max(0.0, now - heldSince);
    }
}

std::shared_ptr<Timer> RunLoop::nextDueTimer(double now) {
    std::shared_ptr<Timer> best;
    for (const auto& timer : timers) {
        if (!timerActive(*timer) || timer->fireDate() > now + kSameInstant)
            continue;
        // Dates within the tolerance count as equal and the sequence decides: 2.0 with sequence 9
        // loses to 2.0000000001 with sequence 4.
        if (!best || timer->fireDate() < best->fireDate() - kSameInstant ||
            (timer->fireDate() <= best->fireDate() + kSameInstant &&
             timer->sequence < best->sequence))
            best = timer;
    }
    return best;
}

// The result may lie in the past. Timers held by mode or suspension are left out, or `runUntil`
// would spin on one that `turn` won't fire.
std::optional<double> RunLoop::nextEventTime() const {
    std::optional<double> next;
    {
        std::lock_guard lock(queueMutex);
        if (!queue.empty())
            next = Clock::current().mediaTime();
    }
    for (const auto& timer : timers)
        if (timerActive(*timer) && (!next || timer->fireDate() < *next))
            next = timer->fireDate();
    for (const Source* source : sources) {
        auto due = source->nextDueTime();
        if (due && (!next || *due < *next))
            next = due;
    }
    return next;
}

void RunLoop::collectInvalidTimers() {
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [](const std::shared_ptr<Timer>& t) {
                                    if (t->valid)
                                        return false;
                                    // Frees what the callback captured even if the timer is still
                                    // owned elsewhere. A firing timer is spared, since its
                                    // callback may itself be running this turn.
                                    if (!t->firing)
                                        t->onFire = nullptr;
                                    return !t->firing;
                                }),
                 timers.end());
}

void RunLoop::turn(double now) {
    dropLapsedHolds();
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(queueMutex);
        // The batch is taken whole and the lock released before anything runs, so an item may
        // itself call `perform`.
        work.swap(queue);
    }
    for (auto& item : work)
        if (item)
            item();

    while (auto timer = nextDueTimer(Clock::current().mediaTime())) {
        double at = Clock::current().mediaTime();
        // Moved on before the callback, so a turn run inside it doesn't find the same fire still
        // due.
        if (timer->repeating) {
            // Skip the fires that were missed; the next one keeps the timer's phase.
            auto passed = static_cast<std::uint64_t>((at - timer->startDate) / timer->interval);
            // Started at 0 with interval 1 and reached at 3.5, `passed` is 3 and the index becomes
            // 4: one call stands for the fires at 1, 2 and 3. The old index plus one covers a fire
            // taken a hair early; the loop below covers a division that rounds down.
            timer->fireIndex = std::max(timer->fireIndex + 1, passed + 1);
            while (timer->fireDate() <= at + kSameInstant)
                ++timer->fireIndex;
        }
        // A copy, so the running function survives if the callback clears or replaces the timer's
        // own.
        auto callback = timer->onFire;
        timer->firing = true;
        if (callback)
            callback(*timer);
        timer->firing = false;
        if (!timer->repeating)
            timer->valid = false;
        if (!timer->valid)
            timer->onFire = nullptr;
    }

    // `fireDue` may change the list: a source removed meanwhile is skipped without touching its
    // pointer, and one added waits for the next turn.
    std::vector<Source*> snapshot = sources;
    for (Source* source : snapshot) {
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            continue;
        // A source answers "due" with the time it looked, which on a running clock is a
        // little after `now`: compare it with the clock as read after it answered.
        auto due = source->nextDueTime();
        double at = std::max(now, Clock::current().mediaTime());
        if (due && *due <= at + kSameInstant)
            source->fireDue(at);
    }
    collectInvalidTimers();
    dropLapsedHolds();
}

void RunLoop::runOnce() {
    turn(Clock::current().mediaTime());
}

void RunLoop::runFor(double seconds) {
    runUntil(Clock::current().mediaTime() + seconds);
}

// At least one turn runs, even when the target has passed; a `stop` made before the call is
// forgotten.
void RunLoop::runUntil(double target) {
    stopRequested = false;
    Clock& clock = Clock::current();
    while (true) {
        turn(clock.mediaTime());
        if (stopRequested)
            return;
        double now = clock.mediaTime();
        auto next = nextEventTime();
        if (now >= target - kSameInstant) {
            // Settle: run what is already due at the target, then return.
            for (int i = 0; i < kMaxSettleTurns && next && *next <= now + kSameInstant; ++i) {
                turn(now);
                if (stopRequested)
                    return;
                next = nextEventTime();
            }
            return;
        }
        if (next && *next <= now + kSameInstant)
            continue;
        double wake = next ? std::min(*next, target) : target;
        if (clock.isManual()) {
            static_cast<ManualClock&>(clock).advanceTo(wake);
        } else {
            // The condition is checked under the queue's lock, so work pushed just before the
            // sleep isn't missed.
            std::unique_lock lock(queueMutex);
            queueSignal.wait_for(lock, std::chrono::duration<double>(wake - now),
                                 [this] { return !queue.empty() || stopRequested; });
        }
    }
}

// The lock is released before `runOnce`, since `turn` takes the same mutex. A timeout runs no
// turn.
bool RunLoop::waitForPerform(double seconds) {
    bool arrived;
    {
        std::unique_lock lock(queueMutex);
        arrived = queueSignal.wait_for(lock, std::chrono::duration<double>(seconds),
                                       [this] { return !queue.empty(); });
    }
    if (arrived)
        runOnce();
    return arrived;
}

void RunLoop::stop() {
    {
        std::lock_guard lock(queueMutex);
        // Set under the mutex although it is atomic: otherwise it could change between a sleeper's
        // check and its sleep, and the signal would be lost.
        stopRequested = true;
    }
    queueSignal.notify_all();
}

std::size_t RunLoop::timerCount() const {
    // Timers no longer valid can stay listed until a turn ends, so the list's size may be too
    // high.
    return static_cast<std::size_t>(std::count_if(
        timers.begin(), timers.end(), [](const std::shared_ptr<Timer>& t) { return t->valid; }));
}

void RunLoop::reset() {
    // A timer may also be owned elsewhere, so it is invalidated as well as dropped from the list.
    for (auto& timer : timers)
        timer->invalidate();
    timers.clear();
    sources.clear();
    trackingHolds.clear();
    mode = RunLoopMode::Default;
    stopRequested = false;
    suspended = false;
    suspendedAt = 0;
    std::lock_guard lock(queueMutex);
    queue.clear();
}

} // namespace platform
