/*
 * Drives the main run loop with a clock the test host controls and checks what ran, in which order
 * and at what time. A test registers timers, delayed calls, sources or handed-over work, then
 * moves the time with host.advance, which lets the loop fire what falls due on the way; some tests
 * move the clock alone or turn the loop by hand with runOnce. Tracking mode and suspension both
 * hold timers back, and the tests pin down what each lets through and how the held ones go on
 * afterwards. The loop is reached through RunLoop::main(), so local sources are removed before
 * they go out of scope.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/TestHost.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using platform::RunLoop;
using platform::RunLoopMode;
using platform::Timer;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    testsupport::TestHost host;
    // A reference to the main loop, not a loop of the test's own. Timer::schedule is given no
    // loop, and its timers turn up in this one.
    RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, TimersDueAtTheSameInstantFireInSchedulingOrder) {
    std::vector<std::string> fired;
    // The game's two frame timers: scheduled one after the other, same period.
    auto gameLoop = Timer::schedule(1.0 / 60, true, [&](Timer&) { fired.push_back("gameLoop"); });
    auto tick = Timer::schedule(1.0 / 60, true, [&](Timer&) { fired.push_back("tick"); });
    auto once = Timer::schedule(2.0 / 60, false, [&](Timer&) { fired.push_back("once"); });
    // Two periods. At 1/60 the two repeating timers fire; at 2/60 all three are due together, and
    // the repeating ones still come before "once" because they were scheduled earlier, even though
    // they have fired and been set again since.
    host.advance(2.0 / 60);
    EXPECT_EQ(fired, (std::vector<std::string>{"gameLoop", "tick", "gameLoop", "tick", "once"}));
}

TEST_F(RunLoopTest, EarlierTimersFireFirstWhateverTheirSchedulingOrder) {
    std::vector<std::string> fired;
    // The returned timer is dropped at once and still fires, so a scheduled timer does not depend
    // on its caller holding on to it.
    Timer::schedule(0.3, false, [&](Timer&) { fired.push_back("late"); });
    Timer::schedule(0.1, false, [&](Timer&) { fired.push_back("early"); });
    host.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
}

TEST_F(RunLoopTest, ARepeatingSixtiethTimerFiresSixtyTimesInASecond) {
    int fires = 0;
    std::vector<double> times;
    auto timer = Timer::schedule(1.0 / 60, true, [&](Timer&) {
        ++fires;
        // Notes the clock as the callback sees it. During an advance it stands at the timer's own
        // due time, not at the end of the advance.
        times.push_back(host.now());
    });
    double start = host.now();
    host.advance(1.0);
    // The sixtieth fire falls exactly on the end of the second and must count, in spite of the
    // rounding in 1/60.
    EXPECT_EQ(fires, 60);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.front() - start, 1.0 / 60, 1e-9);
    EXPECT_NEAR(times.back() - start, 1.0, 1e-9);
}

TEST_F(RunLoopTest, ALateRepeatingTimerFiresOnceAndKeepsItsPhase) {
    int fires = 0;
    auto timer = Timer::schedule(1.0 / 60, true, [&](Timer&) { ++fires; });
    double start = host.now();
    // Passes the whole second in one step, unlike advance, which stops at the due times in
    // between. Sixty due times go by and the timer fires once for all of them.
    host.jump(1.0);
    EXPECT_EQ(fires, 1);
    EXPECT_GT(timer->fireDate(), host.now());
    // The next date stays on the timer's own grid: the first multiple of 1/60 after the jump to
    // 60/60 is 61/60.
    EXPECT_NEAR(timer->fireDate() - start, 61.0 / 60, 1e-9);
    host.advance(1.0 / 60);
    EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, OneShotTimersInvalidateThemselvesAndInvalidateStopsRepeats) {
    int once = 0, repeating = 0;
    auto a = Timer::schedule(0.5, false, [&](Timer&) { ++once; });
    auto b = Timer::schedule(0.1, true, [&](Timer& t) {
        // Invalidates the timer from inside its own callback, at 0.3 seconds. The remaining 1.7
        // seconds must bring no further fire.
        if (++repeating == 3)
            t.invalidate();
    });
    host.advance(2.0);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeating, 3);
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(b->isValid());
    // The loop has let go of both timers although the test still holds them.
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(RunLoopTest, TimersCarryTheirUserInfo) {
    std::string seen;
    // The user info comes after the mode in the argument list, so the mode has to be written out
    // even though it is the default one.
    Timer::schedule(
        0.1, false, [&](Timer& t) { seen = t.userInfo["level"].stringValue(); },
        RunLoopMode::Default, platform::Value::dictionary().set("level", "22"));
    host.advance(0.1);
    EXPECT_EQ(seen, "22");
}

TEST_F(RunLoopTest, CommonModeTimersFireWhileTrackingAndDefaultOnesWait) {
    int physics = 0, frames = 0;
    auto physicsTimer = Timer::schedule(0.02, true, [&](Timer&) { ++physics; });
    auto frameTimer = Timer::schedule(1.0 / 60, true, [&](Timer&) { ++frames; });
    // The timer was already scheduled in the default mode. Adding it to the common modes must not
    // make it fire twice per period, which the count of 30 in half a second confirms.
    loop.addTimer(frameTimer, RunLoopMode::Common);

    int holder = 0;
    // The address only identifies the hold for the later release. The callback is how the loop
    // asks whether the holder is still tracking.
    loop.holdTrackingMode(&holder, [] { return true; });
    host.advance(0.5);
    EXPECT_EQ(physics, 0);
    EXPECT_EQ(frames, 30);

    // Back in the default mode the waiting timer fires once, late, and goes on.
    loop.releaseTrackingMode(&holder);
    host.advance(0.001);
    EXPECT_EQ(physics, 1);
    // The late fire did not shift the grid of 0.02. From 0.501 to 0.601 the timer is due at 0.52,
    // 0.54, 0.56, 0.58 and 0.60, five more fires on top of the one.
    host.advance(0.1);
    EXPECT_EQ(physics, 6);
}

// Two scroll views may track at once: the loop leaves tracking mode only when both let go,
// and a hold whose holder no longer tracks is dropped at the next turn, however it went.
TEST_F(RunLoopTest, TrackingLastsWhileAnyHoldHoldsAndALapsedHoldIsDropped) {
    int physics = 0;
    auto physicsTimer = Timer::schedule(0.02, true, [&](Timer&) { ++physics; });
    // Used only for their two distinct addresses, one for each hold.
    int first = 0, second = 0;
    bool secondTracks = true;
    loop.holdTrackingMode(&first, [] { return true; });
    loop.holdTrackingMode(&second, [&] { return secondTracks; });
    host.advance(0.1);
    loop.releaseTrackingMode(&first);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Tracking) << "the second still holds";
    host.advance(0.1);
    EXPECT_EQ(physics, 0);

    secondTracks = false; // its holder went without a word
    // A tiny step is enough to give the loop a turn. It asks the remaining hold, drops it, and the
    // overdue timer then fires once for all the times it missed.
    host.advance(0.001);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
    EXPECT_EQ(physics, 1);
    loop.releaseTrackingMode(&second); // letting go of a dropped hold does nothing
    loop.releaseTrackingMode(&first);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
}

TEST_F(RunLoopTest, PerformFromAnotherThreadRunsOnTheMainThread) {
    std::thread::id ranOn;
    bool ranOnMain = false;
    std::thread worker([&] {
        loop.perform([&] {
            ranOn = std::this_thread::get_id();
            ranOnMain = RunLoop::isMainThread();
        });
    });
    worker.join();
    // The worker has finished by now and its work has still not run: perform only queues it,
    // whichever thread calls.
    EXPECT_EQ(ranOn, std::thread::id());
    // The queued work runs inside this call, on the calling thread.
    EXPECT_TRUE(loop.waitForPerform(5.0));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(ranOnMain);
}

// A worker that asks before the main thread has asked anything of the run loop is not taken
// for the main thread. It runs in a fresh start of this program, where nothing has asked yet.
TEST(RunLoopDeathTest, AWorkerAskingFirstIsNotTakenForTheMainThread) {
    // A plain test without the fixture, because the fixture asks for RunLoop::main() before the
    // body starts. The style is remembered so that it can be put back for later tests.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // This style starts the program again for the child. The other one, "fast", merely forks and
    // would carry over what this process has already asked of the run loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if both answers are right: false for the worker that asked
    // first, and true for the main thread that asked after it.
    EXPECT_EXIT(
        {
            bool workerIsMain = true;
            std::thread([&] { workerIsMain = RunLoop::isMainThread(); }).join();
            bool mainIsMain = RunLoop::isMainThread();
            std::_Exit(!workerIsMain && mainIsMain ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(RunLoopTest, WorkPerformedDuringATurnRunsOnTheNextTurn) {
    std::vector<int> order;
    loop.perform([&] {
        order.push_back(1);
        // Queued while the loop is already working through its queue, so it has to wait for the
        // next turn. Work that queues itself again therefore cannot keep one turn going for ever.
        loop.perform([&] { order.push_back(3); });
        order.push_back(2);
    });
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, DelayedPerformsRunAfterTheirDelayUnlessCancelledByOwner) {
    int kept = 0, cancelled = 0;
    // Only the addresses matter; a cancel drops the calls made under that owner and leaves the
    // others alone.
    int ownerA = 0, ownerB = 0;
    loop.performAfterDelay(&ownerA, 0.5, [&] { ++kept; });
    loop.performAfterDelay(&ownerB, 0.5, [&] { ++cancelled; });
    host.advance(0.4);
    // At 0.4 both calls are still waiting. The next advance passes their due time of 0.5, and only
    // the first owner's call is left to run.
    loop.cancelPerforms(&ownerB);
    host.advance(0.2);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(RunLoopTest, ADelayedPerformInTheCommonModesRunsWhileTrackingAndADefaultOneWaits) {
    int common = 0, waiting = 0;
    int owner = 0;
    int tracker = 0;
    loop.holdTrackingMode(&tracker, [] { return true; });
    loop.performAfterDelay(
        &owner, 0, [&] { ++common; }, RunLoopMode::Common);
    loop.performAfterDelay(&owner, 0, [&] { ++waiting; });
    host.advance(0.1);
    EXPECT_EQ(common, 1);
    EXPECT_EQ(waiting, 0);
    // The waiting call was held back, not lost: it runs on the next turn in the default mode,
    // while the common one, already done, does not run again.
    loop.releaseTrackingMode(&tracker);
    host.advance(0.001);
    EXPECT_EQ(common, 1);
    EXPECT_EQ(waiting, 1);
}

// A source with a fixed list of due times. The list must be in ascending order, because the front
// is taken as the earliest.
struct CountingSource : RunLoop::Source {
    std::vector<double> due;
    std::vector<double> firedAt;
    std::optional<double> nextDueTime() const override {
        if (due.empty())
            return std::nullopt;
        return due.front();
    }
    void fireDue(double now) override {
        // Takes each time that has passed, not just the first. Erasing them matters: otherwise
        // nextDueTime would go on naming a moment already gone.
        while (!due.empty() && due.front() <= now) {
            firedAt.push_back(now);
            due.erase(due.begin());
        }
    }
};

TEST_F(RunLoopTest, SourcesFireAtTheirOwnDueTimes) {
    CountingSource source;
    double start = host.now();
    source.due = {start + 0.25, start + 0.75};
    loop.addSource(&source);
    host.advance(0.5);
    ASSERT_EQ(source.firedAt.size(), 1u);
    // The time handed to the source is its due time, so the loop stopped there within the advance
    // and not only at its end.
    EXPECT_DOUBLE_EQ(source.firedAt[0], start + 0.25);
    host.advance(0.5);
    ASSERT_EQ(source.firedAt.size(), 2u);
    EXPECT_DOUBLE_EQ(source.firedAt[1], start + 0.75);
    // The loop was given a pointer to a local object, so it must be taken out before the object
    // ends.
    loop.removeSource(&source);
}

TEST_F(RunLoopTest, ATimerScheduledInsideACallbackFiresInTheSameRun) {
    std::vector<double> at;
    double start = host.now();
    Timer::schedule(0.1, false, [&](Timer&) {
        at.push_back(host.now() - start);
        // Counts from the moment the outer timer fires, not from the start: 0.1 + 0.2 gives 0.3,
        // still inside the same advance.
        Timer::schedule(0.2, false, [&](Timer&) { at.push_back(host.now() - start); });
    });
    host.advance(1.0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 0.1, 1e-9);
    EXPECT_NEAR(at[1], 0.3, 1e-9);
}

// A suspended application's timers: held, and on the return each goes on from where it stood.
TEST_F(RunLoopTest, HeldTimersGoOnFromWhereTheyStoodAndKeepTheirPhase) {
    std::vector<std::pair<std::string, double>> fired;
    double start = host.now();
    auto note = [&](const char* what) { fired.emplace_back(what, host.now() - start); };
    Timer::schedule(2.0, false, [&](Timer&) { note("once"); });
    Timer::schedule(1.0, true, [&](Timer&) { note("repeat"); });
    loop.performAfterDelay(this, 1.5, [&] { note("delayed"); });
    host.advance(1.25); // "repeat" at 1
    loop.suspendTimers();
    EXPECT_TRUE(loop.timersSuspended());
    host.advance(30);
    EXPECT_EQ(fired.size(), 1u) << "nothing fires while held";
    loop.resumeTimers();
    host.advance(1.0);
    // The hold lasts from 1.25 to 31.25. "delayed" had 0.25 left and fires at 31.5; "once" and
    // "repeat" each had 0.75 left and fire at 32.0, in the order they were scheduled.
    const std::vector<std::pair<std::string, double>> expected = {
        {"repeat", 1.0}, {"delayed", 31.5}, {"once", 32.0}, {"repeat", 32.0}};
    ASSERT_EQ(fired.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-9) << expected[i].first;
    }
}

TEST_F(RunLoopTest, ATimerScheduledWhileHeldCountsFromTheReturn) {
    double firedAt = -1;
    host.advance(0.5);
    loop.suspendTimers();
    host.advance(2.0);
    // Scheduled with 5 seconds of the hold still to come. Its one second starts only at the
    // return, so it is neither overdue by then nor shifted by the whole hold.
    Timer::schedule(1.0, false, [&](Timer&) { firedAt = host.now(); });
    host.advance(5.0);
    double back = host.now();
    loop.resumeTimers();
    loop.resumeTimers(); // a second return changes nothing
    host.advance(2.0);
    EXPECT_NEAR(firedAt - back, 1.0, 1e-9);
}

TEST_F(RunLoopTest, ATimerDueWhenHeldFiresOnceOnTheReturn) {
    int once = 0, repeating = 0;
    Timer::schedule(0.5, false, [&](Timer&) { ++once; });
    Timer::schedule(0.1, true, [&](Timer&) { ++repeating; });
    // Moves the clock alone, without a turn of the loop.
    host.clock().advance(1.0); // the program was held up: both are overdue, neither has fired
    loop.suspendTimers();
    host.advance(10);
    EXPECT_EQ(once + repeating, 0);
    loop.resumeTimers();
    // One turn delivers both overdue timers. The repeating one had missed ten due times and makes
    // up for them with a single fire.
    loop.runOnce();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeating, 1) << "the missed fires are skipped";
}

TEST_F(RunLoopTest, WhileHeldHandedOverWorkSourcesAndTimersSetToContinueRun) {
    int held = 0, continuing = 0, performed = 0;
    CountingSource source;
    Timer::schedule(0.25, true, [&](Timer&) { ++held; });
    auto writer = Timer::schedule(1.0, false, [&](Timer&) { ++continuing; });
    // Exempts this one timer from the hold; the repeating one above is left subject to it.
    writer->setContinuesInBackground(true);
    loop.suspendTimers();
    double start = host.now();
    source.due = {start + 0.5};
    loop.addSource(&source);
    // Joined at once, so the work is already queued when the time starts to move.
    std::thread([&] { loop.perform([&] { ++performed; }); }).join();
    host.advance(2.0);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(continuing, 1) << "at its own time";
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(source.firedAt.size(), 1u);
    loop.removeSource(&source);
    loop.resumeTimers();
    // The held timer was suspended as soon as it was scheduled, so all of its 0.25 seconds are
    // still to run. A step of 0.26 reaches the first fire but not the second.
    host.advance(0.26);
    EXPECT_EQ(held, 1);
}

} // namespace
