// The water's frames on a picture cache with no room to spare: while they cycle, every frame
// stays decoded between its showings (none is let go of and decoded again while the player
// watches); once they stop, they are let go of like any other picture, and asked for again
// as soon as they move again.
#include "app/WaterFrames.h"

#include "platform/graphics/Image.h"
#include "platform/present/PictureCache.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::PictureCache;

int decodedFrames(const std::string& suffix) {
    int decoded = 0;
    for (int n = 1; n <= WaterFrames::kCount; ++n)
        decoded += platform::Image::named("Water100" + std::string(n < 10 ? "0" : "") +
                                          std::to_string(n) + suffix)
                       ->bitmap() != nullptr;
    return decoded;
}

TEST(WaterFrames, StayDecodedWhileTheyCycleThoughTheCacheHasNoRoom) {
    testsupport::TestHost host;
    PictureCache& cache = PictureCache::shared();
    cache.setBudgetBytes(0);
    WaterFrames water("~ipad.png");
    constexpr double kStep = WaterFrames::kCycleSeconds / WaterFrames::kCount;
    // Three cycles, a frame every 0.1 s drawn as a window would, then the cache trimmed as
    // after every drawing.
    for (int step = 0; step < 3 * WaterFrames::kCount; ++step) {
        auto frame = water.show(step % WaterFrames::kCount + 1);
        ASSERT_NE(cache.pixels(frame), nullptr) << frame->name();
        if (step == 0) {
            // The others were asked for as the cycle began: the workers decode them.
            ASSERT_TRUE(cache.waitUntilIdle(30));
        }
        cache.trim();
        EXPECT_EQ(decodedFrames("~ipad.png"), WaterFrames::kCount) << "at step " << step;
        host.advance(kStep);
    }
    // Stopped: a cycle and the cache's moment later, they go.
    host.advance(WaterFrames::kCycleSeconds + PictureCache::kKeepSeconds + 0.5);
    cache.trim();
    EXPECT_EQ(decodedFrames("~ipad.png"), 0);
    // Moving again mid-cycle, the frames to come are asked for at once.
    ASSERT_NE(cache.pixels(water.show(7)), nullptr);
    ASSERT_TRUE(cache.waitUntilIdle(30));
    cache.trim();
    EXPECT_EQ(decodedFrames("~ipad.png"), WaterFrames::kCount);
    cache.setBudgetBytes(PictureCache::kDefaultBudgetBytes);
}

} // namespace
