// The client against a service that answers to hurt it: bodies that unpack without end, pages
// that trickle, images that declare gigabytes of pixels. Each bound shows as the outcome of
// the transfer or of the record, never as a measured time.
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvServerDataTransport.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using socialtest::Announcements;
using socialtest::pageEnvelope;
using socialtest::requestsFor;
using testsupport::LocalService;

namespace {

std::shared_ptr<OvAbstractServerData> recordOf(ServerDataType type, std::string url) {
    auto record = std::make_shared<OvAbstractServerData>();
    record->setDataType(static_cast<int>(type));
    record->setUrl(std::move(url));
    return record;
}

/// A PNG's first bytes, declaring the given size, followed by a little filler: all that is
/// read before the size is known.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (std::uint32_t value : {width, height})
        for (int shift : {24, 16, 8, 0})
            bytes += static_cast<char>((value >> shift) & 0xFF);
    bytes += std::string("\x08\x06\0\0\0", 5);
    bytes += std::string(4096, '\0');
    return bytes;
}

struct Session {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    /// `adjust` changes the options of the session's client before it is made.
    explicit Session(std::function<void(platform::HttpClient::Options&)> adjust = nullptr) {
        socialtest::startSession(host, local, std::move(adjust));
    }
};

} // namespace

TEST(HostileService, EachKindOfRecordHasItsOwnCapOnTheAnswer) {
    Session s;
    struct Case {
        ServerDataType type;
        bool post;
        std::size_t cap;
    };
    const Case cases[] = {
        {ServerDataType::UiDescription, false, OvServerDataTransport::kMaxPageBytes},
        {ServerDataType::UiDescription, true, OvServerDataTransport::kMaxPageBytes},
        {ServerDataType::Image, false, OvServerDataTransport::kMaxImageBytes},
        {ServerDataType::Leaderboard, true, OvServerDataTransport::kMaxPostAnswerBytes},
        {ServerDataType::NullPost, true, OvServerDataTransport::kMaxPostAnswerBytes},
        {ServerDataType::ConfigurationData, false, OvServerDataTransport::kMaxPageBytes},
    };
    for (const auto& c : cases) {
        auto record = recordOf(c.type, s.local.url("x"));
        auto request = OvServerDataTransport::requestFor(*record, c.post);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->maxBodyBytes, c.cap)
            << OvAbstractServerData::stringFromDataType(c.type) << (c.post ? " posted" : "");
    }
}

TEST(HostileService, APageThatUnpacksWithoutEndFailsAndNothingIsCached) {
    Session s;
    // Half a gigabyte of zeros, some hundreds of KB on the wire, against a 2 MB cap.
    s.local.service().script({.path = "/lite/bomb.ouid", .gzipOfZeros = 512LL << 20});
    std::string url = s.local.url("lite/bomb.ouid");
    auto& manager = OvFetchManager::sharedInstance();
    Announcements heard(&manager);
    manager.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
    ASSERT_TRUE(heard.waitFor(1, 30));
    EXPECT_EQ(requestsFor(s.local, "/lite/bomb.ouid"), 2u) << "failed, tried once more, given up";
    EXPECT_EQ(heard.heard[0].userInfo["status"].intValue(-1),
              static_cast<int>(OvFetchManager::NotCached));
    EXPECT_EQ(manager.serverDataForURL(url)->receivedData().size(), 0u);
    EXPECT_EQ(manager.statusForURL(url), OvFetchManager::NotCached);

    // The next page is fetched as ever.
    s.local.service().script({.path = "/lite/next.ouid", .body = pageEnvelope(R"({"t": 1})")});
    std::string next = s.local.url("lite/next.ouid");
    manager.queueServerData(std::make_shared<OvUIDescription>(next, 0, 0), 10, 0);
    EXPECT_TRUE(LocalService::waitUntil([&] { return manager.statusForURL(next) == 1; }));
}

// Six pages that trickle a byte at a time used to hold the six transfers of the budget for
// ever, so that no other page started. With a short deadline they fail and give way.
TEST(HostileService, TricklingPagesGiveUpTheBudgetAtTheirDeadline) {
    Session s([](platform::HttpClient::Options& o) {
        o.timeout = 1.0;
        o.deadline = 1.0;
    });
    s.local.service().script(
        {.path = "/lite/slow*", .body = "{", .dripIntervalSeconds = 0.1, .dripBytes = 100000});
    s.local.service().script({.path = "/lite/after.ouid", .body = pageEnvelope(R"({"t": 2})")});
    auto& manager = OvFetchManager::sharedInstance();
    Announcements heard(&manager);
    for (int i = 0; i < OvFetchManager::kTransferBudget; ++i)
        manager.queueServerData(std::make_shared<OvUIDescription>(
                                    s.local.url("lite/slow" + std::to_string(i) + ".ouid"), 0, 0),
                                100, 0);
    std::string after = s.local.url("lite/after.ouid");
    manager.queueServerData(std::make_shared<OvUIDescription>(after, 0, 0), 100, 1);
    EXPECT_EQ(requestsFor(s.local, "/lite/after.ouid"), 0u) << "the budget is spent";
    auto slowUrl = [&](int i) { return s.local.url("lite/slow" + std::to_string(i) + ".ouid"); };
    auto allGivenUp = [&] {
        for (int i = 0; i < OvFetchManager::kTransferBudget; ++i)
            if (heard.about(slowUrl(i)).empty())
                return false;
        return true;
    };
    ASSERT_TRUE(LocalService::waitUntil(
        [&] { return allGivenUp() && manager.statusForURL(after) == 1; }, 20));
    for (int i = 0; i < OvFetchManager::kTransferBudget; ++i) {
        EXPECT_EQ(heard.about(slowUrl(i)).size(), 1u) << slowUrl(i);
        EXPECT_EQ(manager.statusForURL(slowUrl(i)), OvFetchManager::NotCached);
    }
}

TEST(HostileService, AnImageDeclaringGigabytesOfPixelsMakesNoImage) {
    Session s;
    struct Case {
        std::uint32_t width, height;
        bool made;
    };
    const Case cases[] = {
        {16000, 16000, false}, // about 1 GB of pixels from 4 KB of file
        {4096, 4097, false},   {16385, 1, false}, {4096, 4096, true}, {16384, 1024, true},
    };
    for (const auto& c : cases) {
        std::string name =
            "banner-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        s.local.service().script({.path = "/lite/" + name,
                                  .body = pngDeclaring(c.width, c.height),
                                  .contentType = "image/png"});
        auto image = std::make_shared<OvImageData>(s.local.url("lite/" + name));
        socialtest::Outcomes outcomes;
        platform::Log::Capture log;
        image->initiateGetWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor());
        EXPECT_EQ(outcomes.told[0].status, static_cast<int>(NetworkOpStatus::Succeeded)) << name;
        auto made = image->imageDataAsUIImage();
        EXPECT_EQ(made != nullptr, c.made) << name;
        if (made)
            EXPECT_EQ(made->pixelSize(), (platform::Size{double(c.width), double(c.height)}));
        else
            EXPECT_TRUE(log.contains("declares " + std::to_string(c.width) + " x " +
                                     std::to_string(c.height) + " pixels"))
                << name;
    }
}
