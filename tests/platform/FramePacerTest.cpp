#include "platform/present/FramePacer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <vector>

using platform::FramePacer;
using platform::RunLoop;
using platform::Timer;

namespace {

constexpr double kPeriod = 1.0 / 60;

// The window's loop on the manual clock: each frame runs the loop up to the pacer's deadline,
// then its drawing takes `drawSeconds(frame)` of the clock before the present. Records when
// each frame was shown and how many ticks of a repeating 1/60 s timer (the game's tick) ran
// in each frame.
struct PacedFrames {
    std::vector<double> shown;
    std::vector<int> ticksPerFrame;
};

template <typename DrawSeconds>
PacedFrames playFrames(testsupport::TestHost& host, bool presentWaits, int frames,
                       DrawSeconds drawSeconds) {
    PacedFrames result;
    int ticks = 0;
    auto tick = Timer::schedule(kPeriod, true, [&](Timer&) { ++ticks; });
    FramePacer pacer(host.now(), presentWaits);
    for (int frame = 0; frame < frames; ++frame) {
        int before = ticks;
        RunLoop::main().runUntil(pacer.nextFrame(host.now()));
        result.ticksPerFrame.push_back(ticks - before);
        host.clock().advance(drawSeconds(frame));
        // A present that waits for the refresh returns on the next sixtieth of a second.
        if (presentWaits)
            host.clock().advanceTo(result.shown.empty()
                                       ? host.now()
                                       : std::max(host.now(), result.shown.back() + kPeriod));
        pacer.presented(host.now());
        result.shown.push_back(host.now());
    }
    tick->invalidate();
    return result;
}

TEST(FramePacer, FramesComeASixtiethApartWithOneTickEachWhateverTheDrawingTakes) {
    // Drawing well within the period, most of it, and none of it.
    for (double draw : {0.0, 0.002, 0.0125}) {
        testsupport::TestHost host;
        auto frames = playFrames(host, false, 120, [&](int) { return draw; });
        for (std::size_t i = 1; i < frames.shown.size(); ++i)
            ASSERT_NEAR(frames.shown[i] - frames.shown[i - 1], kPeriod, 1e-9)
                << "drawing " << draw << " s, frame " << i;
        // After the first frame (the timer starts with it), one tick a frame, never two.
        for (std::size_t i = 1; i < frames.ticksPerFrame.size(); ++i)
            ASSERT_EQ(frames.ticksPerFrame[i], 1) << "drawing " << draw << " s, frame " << i;
    }
}

TEST(FramePacer, ASlowFrameIsMadeUpByTheNextWithoutABunchOfTicks) {
    testsupport::TestHost host;
    // Frame 30 takes 25 ms: late by less than a period, so the next is drawn at once and
    // the one after is back on the sixtieths.
    auto frames =
        playFrames(host, false, 60, [](int frame) { return frame == 30 ? 0.025 : 0.003; });
    double start = frames.shown.front();
    EXPECT_NEAR(frames.shown[40] - start, 40 * kPeriod, 1e-9);
    int total = 0;
    for (std::size_t i = 1; i < frames.ticksPerFrame.size(); ++i) {
        EXPECT_LE(frames.ticksPerFrame[i], 1) << "frame " << i;
        total += frames.ticksPerFrame[i];
    }
    // Sixty a second of the clock all along: no tick lost to the slow frame.
    EXPECT_EQ(total, 59);
}

TEST(FramePacer, AStallStartsTheDeadlinesAfreshRatherThanABurstOfFrames) {
    testsupport::TestHost host;
    // Frame 10 stalls for a quarter of a second.
    auto frames = playFrames(host, false, 30, [](int frame) { return frame == 10 ? 0.25 : 0.003; });
    // The frame after the stall is drawn at once, and the ones after it a period apart.
    EXPECT_NEAR(frames.shown[11] - frames.shown[10], 0.003, 1e-9);
    for (std::size_t i = 12; i < frames.shown.size(); ++i)
        EXPECT_NEAR(frames.shown[i] - frames.shown[i - 1], kPeriod, 1e-9) << "frame " << i;
    // The stall missed ticks and they are not made up in a bunch: at most one a frame.
    for (std::size_t i = 11; i < frames.ticksPerFrame.size(); ++i)
        EXPECT_LE(frames.ticksPerFrame[i], 1) << "frame " << i;
}

TEST(FramePacer, APresentThatWaitsForTheRefreshPacesTheFramesAndNothingElseWaits) {
    testsupport::TestHost host;
    FramePacer pacer(host.now(), true);
    // The loop runs only what is due when the present returns.
    EXPECT_DOUBLE_EQ(pacer.nextFrame(host.now() + 0.001), host.now() + 0.001);
    auto frames = playFrames(host, true, 60, [](int) { return 0.004; });
    for (std::size_t i = 1; i < frames.shown.size(); ++i)
        ASSERT_NEAR(frames.shown[i] - frames.shown[i - 1], kPeriod, 1e-9) << "frame " << i;
    int total = 0;
    for (std::size_t i = 1; i < frames.ticksPerFrame.size(); ++i)
        total += frames.ticksPerFrame[i];
    EXPECT_NEAR(total, 59, 1);
}

TEST(FramePacer, APresentSaidToWaitThatReturnsAtOnceIsNoLongerTrusted) {
    testsupport::TestHost host;
    FramePacer pacer(host.now(), true);
    for (int i = 0; i < 20 && pacer.presentPaces(); ++i) {
        pacer.nextFrame(host.now());
        host.clock().advance(0.002);
        pacer.presented(host.now());
    }
    ASSERT_FALSE(pacer.presentPaces());
    // The deadlines pace the frames from then on.
    double now = host.now();
    EXPECT_NEAR(pacer.nextFrame(now), now + kPeriod, 1e-9);
}

} // namespace
