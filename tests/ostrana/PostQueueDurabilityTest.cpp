// The post queue killed at each moment of a delivery: before the post left, while the
// service held its answer, right after the delivery was heard. Whatever the moment, the
// service takes each post once, and the queue's file, read by an independent reader, ends
// empty.
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "platform/foundation/Paths.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using socialtest::requestsFor;
using testsupport::LocalService;

namespace {

enum class KillAt { BeforeItLeft, WhileTheServiceHoldsItsAnswer, RightAfterTheDelivery };

const char* describe(KillAt moment) {
    switch (moment) {
    case KillAt::BeforeItLeft:
        return "before it left";
    case KillAt::WhileTheServiceHoldsItsAnswer:
        return "while the service holds its answer";
    case KillAt::RightAfterTheDelivery:
        break;
    }
    return "right after the delivery was heard";
}

std::filesystem::path queueFile() {
    return platform::Paths::documents() / OvAsyncPostManager::kFileName;
}

/// The queue file as the independent reader sees it: every leaf as text.
std::string queueOnDisk() {
    return std::filesystem::exists(queueFile()) ? dumpIndependently(queueFile()) : std::string();
}

} // namespace

TEST(PostQueueDurability, EachPostIsTakenOnceWhereverTheClientIsKilled) {
    for (KillAt moment : {KillAt::BeforeItLeft, KillAt::WhileTheServiceHoldsItsAnswer,
                          KillAt::RightAfterTheDelivery}) {
        SCOPED_TRACE(describe(moment));
        testsupport::TestHost test;
        LocalService local(test);
        socialtest::Host host;
        socialtest::startSession(host, local);
        auto& posts = OvAsyncPostManager::sharedInstance();
        socialtest::Announcements heard(&posts);
        // The service takes a post when it arrives; its answer waits.
        double answerDelay = moment == KillAt::WhileTheServiceHoldsItsAnswer ? 1.5 : 0;
        local.service().script(
            {.method = "POST", .path = "/ostrana/score", .body = "", .delaySeconds = answerDelay});
        if (moment == KillAt::BeforeItLeft)
            posts.stopPosting(); // so that nothing is sent before the kill
        auto record = std::make_shared<OvAbstractServerData>();
        record->setDataType(static_cast<int>(ServerDataType::Leaderboard));
        record->setUrl(local.url("ostrana/score"));
        record->setPostData(OvAbstractServerData::Data{'{', '}'});
        posts.scheduleDataForPost(record);
        ASSERT_TRUE(record->deliveryId());
        std::string id = *record->deliveryId();
        // On disk, with its delivery id, before anything else happens.
        EXPECT_NE(queueOnDisk().find(id), std::string::npos);

        if (moment == KillAt::WhileTheServiceHoldsItsAnswer) {
            ASSERT_TRUE(LocalService::waitUntil(
                [&] { return local.service().takenPostCount("/ostrana/score") == 1; }));
        }
        if (moment == KillAt::RightAfterTheDelivery) {
            ASSERT_TRUE(heard.waitFor(1));
            EXPECT_EQ(queueOnDisk().find(id), std::string::npos) << "off the disk at once";
        }
        // Killed: nothing more is written, nothing is told.
        OvAsyncPostManager::resetSharedInstance();

        OvAsyncPostManager::sharedInstance().startPosting();
        auto& restarted = OvAsyncPostManager::sharedInstance();
        ASSERT_TRUE(LocalService::waitUntil([&] { return restarted.queue().empty(); }));
        EXPECT_EQ(queueOnDisk().find(id), std::string::npos);
        EXPECT_EQ(local.service().takenPostCount("/ostrana/score"), 1u);
        for (const auto& request : local.service().requests())
            if (request.path == "/ostrana/score") {
                EXPECT_EQ(request.header("x-ostrana-postid"), id)
                    << "every attempt is the same post";
            }
        std::size_t expectedRequests = moment == KillAt::RightAfterTheDelivery ? 1u
                                       : moment == KillAt::BeforeItLeft        ? 1u
                                                                               : 2u;
        EXPECT_EQ(requestsFor(local, "/ostrana/score"), expectedRequests);
    }
}

// The delivery id travels only as the common identity fields do: to the service host over
// https. A record sent elsewhere (a redirect to another host) does not carry it there.
TEST(PostQueueDurability, TheDeliveryIdGoesOnlyToTheServiceHost) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.method = "POST",
                            .path = "/ostrana/moved",
                            .status = 307,
                            .redirectTo = local.foreignUrl("ostrana/elsewhere")});
    local.service().script(
        {.method = "POST", .path = "/ostrana/elsewhere", .body = "", .open = true});
    auto record = std::make_shared<OvAbstractServerData>();
    record->setDataType(static_cast<int>(ServerDataType::Leaderboard));
    record->setUrl(local.url("ostrana/moved"));
    record->setPostData(OvAbstractServerData::Data{'{', '}'});
    auto& posts = OvAsyncPostManager::sharedInstance();
    posts.scheduleDataForPost(record);
    ASSERT_TRUE(LocalService::waitUntil([&] { return posts.queue().empty(); }));
    auto requests = local.service().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("x-ostrana-postid"), record->deliveryId());
    EXPECT_FALSE(requests[1].header("x-ostrana-postid")) << "another host";
}
