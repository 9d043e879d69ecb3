// A view asks for its remote image at every drawing while it has none. An address the
// fetch manager holds a record for is not asked for again, however often it is drawn: an
// image given up after its two attempts waits until the network changes, and bytes that
// make no image stay what they are.
#include "../FetchTestSupport.h"
#include "../SocialTestSupport.h"

#include "ostrana/ui/OvFetchedImageSource.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using socialtest::requestsFor;
using testsupport::LocalService;

namespace {

/// The smallest PNG: one transparent pixel.
std::string onePixelPng() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct ImageFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    OvFetchedImageSource& images = OvFetchedImageSource::sharedInstance();
    ImageFixture() { socialtest::startSession(host, local); }

    /// Asks as a view drawing it `times` times would, with the main loop turning between.
    void draw(const std::string& url, int times, double between = 0.005) {
        for (int i = 0; i < times; ++i) {
            if (!images.heldImageForURL(url))
                images.queueImageFetch(url, false, 100, i);
            platform::RunLoop::main().waitForPerform(between);
        }
    }
    void networkChanged() { socialtest::announceNetworkChange(); }
    /// Waits (bounded) until the fetch manager holds nothing running or waiting for `url`.
    bool settled(const std::string& url) {
        return LocalService::waitUntil([&] {
            auto record = OvFetchManager::sharedInstance().serverDataForURL(url);
            return record && !record->networkOpInProgress() &&
                   (record->networkOpAttemptCount() > 1 || !record->receivedData().empty());
        });
    }
};

} // namespace

TEST(RemoteImageFailure, AnAddressThatGivesNoImageIsNotAskedForAgainUntilTheNetworkChanges) {
    struct Case {
        const char* name;
        ServiceBehaviour answer;
        std::size_t requests;              // the manager's own second attempt counts
        bool triedAgainAfterNetworkChange; // given up in the queue, not kept in a cache
    };
    const Case cases[] = {
        {"bytes that are no image",
         {.path = "/lite/banner.png", .body = "no picture here", .contentType = "image/png"},
         1,
         false},
        {"a server error", {.path = "/lite/banner.png", .status = 500}, 2, true},
        {"a picture beyond the size caps",
         {.path = "/lite/banner.png",
          .body = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3e\x80\0\0\x3e\x80", 24) +
                  std::string(64, '\0'),
          .contentType = "image/png"},
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFixture f;
        f.local.service().script(c.answer);
        std::string url = f.local.url("lite/banner.png");
        f.draw(url, 1);
        ASSERT_TRUE(f.settled(url));
        f.draw(url, 60);
        f.test.jump(3600);
        f.draw(url, 20);
        EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requests);
        EXPECT_FALSE(f.images.heldImageForURL(url));

        // The service mends its image; a change of network gives an image that was given up
        // a fresh pair of attempts, and the view's next drawing has it.
        f.local.service().script(
            {.path = "/lite/banner.png", .body = onePixelPng(), .contentType = "image/png"});
        f.networkChanged();
        if (c.triedAgainAfterNetworkChange) {
            ASSERT_TRUE(
                LocalService::waitUntil([&] { return f.images.heldImageForURL(url) != nullptr; }));
            EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requests + 1);
        } else {
            f.draw(url, 20);
            EXPECT_FALSE(f.images.heldImageForURL(url));
            EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requests);
        }
    }
}

// Drawn again and again while its transfers run (a rotating banner, a scrolled row), an
// image that fails still has its two attempts and no more.
TEST(RemoteImageFailure, DrawingsDuringTheTransfersDoNotAddAttempts) {
    ImageFixture f;
    f.local.service().script({.path = "/lite/slow.png", .status = 500, .delaySeconds = 0.25});
    std::string url = f.local.url("lite/slow.png");
    f.draw(url, 100, 0.01); // a second of drawing: room for four transfers
    ASSERT_TRUE(f.settled(url));
    f.draw(url, 20);
    EXPECT_EQ(requestsFor(f.local, "/lite/slow.png"), 2u);
    auto record = OvFetchManager::sharedInstance().serverDataForURL(url);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->networkOpAttemptCount(), 2);
}

TEST(RemoteImageFailure, OneFailingAddressLeavesTheOthersAlone) {
    ImageFixture f;
    f.local.service().script(
        {.path = "/lite/broken.png", .body = "garbage", .contentType = "image/png"});
    f.local.service().script(
        {.path = "/lite/good.png", .body = onePixelPng(), .contentType = "image/png"});
    std::string broken = f.local.url("lite/broken.png"), good = f.local.url("lite/good.png");
    f.draw(broken, 1);
    ASSERT_TRUE(f.settled(broken));
    f.draw(broken, 5);
    f.draw(good, 1);
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.images.heldImageForURL(good) != nullptr; }));
    EXPECT_EQ(requestsFor(f.local, "/lite/broken.png"), 1u);
    EXPECT_FALSE(f.images.heldImageForURL(broken));
    EXPECT_EQ(requestsFor(f.local, "/lite/good.png"), 1u);
}
