// A view asks for its remote image at every drawing. An address whose image cannot be had
// is asked for again only after a while, however often it is drawn.
#include "../FetchTestSupport.h"
#include "../SocialTestSupport.h"

#include "ostrana/ui/OvFetchedImageSource.h"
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
    ImageFixture() {
        images.forgetFailures();
        socialtest::startSession(host, local);
    }
    ~ImageFixture() { images.forgetFailures(); }

    /// Asks as a view drawing it `times` times would, with the main loop turning between.
    void draw(const std::string& url, int times) {
        for (int i = 0; i < times; ++i) {
            if (!images.heldImageForURL(url))
                images.queueImageFetch(url, false, 100, i);
            platform::RunLoop::main().waitForPerform(0.005);
        }
    }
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

TEST(RemoteImageFailure, AnAddressThatGivesNoImageIsAskedForAgainOnlyAfterAWhile) {
    struct Case {
        const char* name;
        ServiceBehaviour answer;
        std::size_t requestsPerFailure; // the manager's own second attempt counts
    };
    const Case cases[] = {
        {"bytes that are no image",
         {.path = "/lite/banner.png", .body = "no picture here", .contentType = "image/png"},
         1},
        {"a server error", {.path = "/lite/banner.png", .status = 500}, 2},
        {"a picture beyond the size caps",
         {.path = "/lite/banner.png",
          .body = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3e\x80\0\0\x3e\x80", 24) +
                  std::string(64, '\0'),
          .contentType = "image/png"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFixture f;
        f.local.service().script(c.answer);
        std::string url = f.local.url("lite/banner.png");
        f.draw(url, 1);
        ASSERT_TRUE(f.settled(url));
        f.draw(url, 60);
        EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requestsPerFailure);
        EXPECT_TRUE(f.images.isRememberedFailure(url));
        EXPECT_FALSE(f.images.heldImageForURL(url));

        f.test.jump(OvFetchedImageSource::kFailureMemorySeconds - 1);
        f.draw(url, 20);
        EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requestsPerFailure);

        // After the while, one more try; the service mends its image meanwhile.
        f.local.service().script(
            {.path = "/lite/banner.png", .body = onePixelPng(), .contentType = "image/png"});
        f.test.jump(2);
        f.draw(url, 1);
        ASSERT_TRUE(
            LocalService::waitUntil([&] { return f.images.heldImageForURL(url) != nullptr; }));
        EXPECT_EQ(requestsFor(f.local, "/lite/banner.png"), c.requestsPerFailure + 1);
        EXPECT_FALSE(f.images.isRememberedFailure(url));
    }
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
    EXPECT_TRUE(f.images.isRememberedFailure(broken));
    EXPECT_FALSE(f.images.isRememberedFailure(good));
    EXPECT_EQ(requestsFor(f.local, "/lite/good.png"), 1u);
}
