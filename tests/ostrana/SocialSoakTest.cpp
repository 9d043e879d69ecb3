/*
 * Runs the fetch and post queues against a local service that fails a share of its requests,
 * restarting both managers after each round. The Soak fixture holds the service, the random source
 * and a record of which posts were scheduled and when their delivery was heard. After five rounds
 * the test lets the queues settle, then compares three views: what the client was told, what the
 * service counted, and what the cache and its file hold. Page content changes with the round, so
 * stale data can be told from fresh.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>

using socialtest::pageEnvelope;
using testsupport::LocalService;

namespace {

// The numbers depend on each other: kPages has to be a multiple of 4 for the file check at the
// end, and kPosts should divide by kRounds, or the rounds may schedule fewer posts than the test
// expects.
constexpr int kPages = 40;
constexpr int kRounds = 5;
constexpr int kFetches = 2000;
constexpr int kPosts = 500;
constexpr double kFailureRate = 0.2;

/// The page data the service answers for page `i` in round `round`: every fourth page is
/// kept across restarts.
std::string pageData(int i, int round) {
    // The round is part of the title so that an old copy shows: page 3 reads "page 3 round 4" in
    // the last loop round and "page 3 round 5" after settling.
    return R"({"title": "page )" + std::to_string(i) + " round " + std::to_string(round) +
           R"(", "cache": ")" + (i % 4 == 0 ? "basedata" : "mutable") + R"("})";
}

struct Soak {
    // Members are built in this order and destroyed in reverse, so the test host is there before
    // the service that takes it and outlives it.
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    // A fixed seed gives the same pages, priorities and scores on each run; the timing of
    // transfers can still differ.
    std::mt19937 random{20261215};
    int round = 0;
    std::vector<std::string> pageUrls;
    /// Per post URL: the service's count of its requests when the client heard of its
    /// delivery.
    std::map<std::string, std::size_t> deliveredAt;
    std::set<std::string> scheduled;

    Soak() {
        socialtest::startSession(host, local);
        for (int i = 0; i < kPages; ++i)
            pageUrls.push_back(local.url("lite/soak/p" + std::to_string(i) + ".ouid"));
        local.service().script({.method = "POST", .path = "/ostrana/soak/*", .body = ""});
        servePages();
        listen();
    }
    // The body is fixed when it is scripted, so this has to be called again after each change of
    // round.
    void servePages() {
        for (int i = 0; i < kPages; ++i)
            local.service().script({.method = "GET",
                                    .path = "/lite/soak/p" + std::to_string(i) + ".ouid",
                                    .body = pageEnvelope(pageData(i, round))});
    }
    void listen() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "",
            [this](const platform::Notification& n) {
                // Status 1 is taken as delivery; a notification without a status reads as -1 and
                // is passed over.
                if (n.userInfo["status"].intValue(-1) != 1)
                    return;
                // The notification is named after the post's URL. Cutting off the service's base
                // address leaves the path its counters use, such as /ostrana/soak/post7.
                std::string path = "/" + n.name.substr(local.url("").size());
                // Heard twice would be a second delivery: keep the first count.
                deliveredAt.emplace(n.name, local.service().requestCount(path));
            },
            &OvAsyncPostManager::sharedInstance());
    }
    /// Both queues end in order and start again, reading their files.
    void restart() {
        // The observer is tied to the post manager about to be released, so it goes first. Calling
        // listen() last ties it to the new manager.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        OvAsyncPostManager::releaseSharedInstance();
        OvFetchManager::releaseSharedInstance();
        OvFetchManager::sharedInstance();
        OvAsyncPostManager::sharedInstance().startPosting();
        listen();
    }
    void networkChanged() { socialtest::announceNetworkChange(); }
    // Gives the main run loop a few short turns, so that replies are handled while the test is
    // still filling the queues.
    void pump() {
        for (int i = 0; i < 4; ++i)
            platform::RunLoop::main().waitForPerform(0.01);
    }
    // The observer's lambda captures this, so it has to be removed while the service and the maps
    // it uses still exist; a destructor's body runs before the members are destroyed.
    ~Soak() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

} // namespace

TEST(SocialSoak, FetchesAndPostsSurviveAFailingServiceAndRestarts) {
    Soak soak;
    soak.local.service().injectFailures({.rate = kFailureRate, .seed = 5});
    // With these constants a round has 400 fetches and 100 posts, so the step below is 4 and posts
    // fall on i = 0, 4, up to 396. Fewer fetches than posts would make the step 0 and the
    // remainder a division by zero.
    const int fetchesPerRound = kFetches / kRounds, postsPerRound = kPosts / kRounds;
    int posted = 0;
    for (soak.round = 0; soak.round < kRounds; ++soak.round) {
        soak.servePages();
        // Looked up again in each round because restart() releases both managers; references from
        // the round before would dangle.
        auto& fetches = OvFetchManager::sharedInstance();
        auto& posts = OvAsyncPostManager::sharedInstance();
        for (int i = 0; i < fetchesPerRound; ++i) {
            // 400 draws over 40 pages ask for the same URL about ten times a round, so requests
            // for pages already queued or cached are part of the load.
            const auto& url = soak.pageUrls[soak.random() % kPages];
            int priority = std::array{10, 100, 400}[soak.random() % 3];
            fetches.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), priority, 0);
            if (i % (fetchesPerRound / postsPerRound) == 0 && posted < kPosts) {
                auto post = std::make_shared<OvAbstractServerData>();
                post->setDataType(static_cast<int>(ServerDataType::Leaderboard));
                // The running number gives each post its own URL, which the delivery bookkeeping
                // relies on as its key.
                post->setUrl(soak.local.url("ostrana/soak/post" + std::to_string(posted++)));
                std::string body = R"({"score": )" + std::to_string(soak.random() % 1000) + "}";
                post->setPostData(OvAbstractServerData::Data(body.begin(), body.end()));
                soak.scheduled.insert(*post->url());
                posts.scheduleDataForPost(post);
            }
            if (i % 8 == 0)
                soak.pump();
            if (i % 100 == 99)
                soak.networkChanged();
        }
        // Some files are written on the clock, then the client is restarted with transfers
        // still running.
        soak.test.advance(3.1);
        soak.pump();
        soak.restart();
    }
    EXPECT_EQ(posted, kPosts);

    // Settling: every page once more, and network changes until nothing waits.
    soak.round = kRounds;
    // No loop round served round 5, so a page still showing an older title at the end was not
    // fetched again.
    soak.servePages();
    auto& fetches = OvFetchManager::sharedInstance();
    for (const auto& url : soak.pageUrls)
        fetches.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 100, 0);
    auto& posts = OvAsyncPostManager::sharedInstance();
    // Each try waits for running transfers to end, then announces a network change so that what
    // failed is tried again. The limit of 60 lets a stuck queue fail the checks below instead of
    // hanging the test.
    for (int tries = 0; tries < 60 && !(fetches.fetchQueue().empty() && posts.queue().empty());
         ++tries) {
        LocalService::waitUntil(
            [&] {
                auto waiting = [](const auto& queue) {
                    return std::any_of(queue.begin(), queue.end(),
                                       [](const auto& r) { return r->networkOpInProgress(); });
                };
                return !waiting(fetches.fetchQueue()) && !waiting(posts.queue());
            },
            5);
        soak.networkChanged();
    }
    EXPECT_TRUE(fetches.fetchQueue().empty());

    // Every post reached the service at least once or is still queued, and none was sent
    // again after its delivery was heard.
    std::set<std::string> stillQueued;
    for (const auto& record : posts.queue())
        stillQueued.insert(record->url().value_or(""));
    // A post is missing if its delivery was not heard and it is not queued either. It is resent if
    // the service has counted more requests since: 2 when the delivery was heard and 3 now counts,
    // while 2 and 2 does not, even if the first of them failed.
    int missing = 0, resent = 0;
    for (const auto& url : soak.scheduled) {
        std::string path = "/" + url.substr(soak.local.url("").size());
        auto delivered = soak.deliveredAt.find(url);
        if (delivered == soak.deliveredAt.end()) {
            missing += stillQueued.count(url) ? 0 : 1;
            continue;
        }
        EXPECT_GE(soak.local.service().answeredCount(path), 1u) << url;
        resent += soak.local.service().requestCount(path) != delivered->second ? 1 : 0;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(resent, 0);

    // The caches hold what the service serves now, and the file the basedata pages.
    std::map<std::string, platform::Value> expected;
    for (int i = 0; i < kPages; ++i)
        expected[soak.pageUrls[i]] = *platform::Json::parse(pageData(i, kRounds));
    for (const auto& url : soak.pageUrls) {
        auto record = fetches.serverDataForURL(url);
        ASSERT_TRUE(record) << url;
        EXPECT_EQ(record->mainDataDictionary(), expected[url]) << url;
        EXPECT_EQ(fetches.statusForURL(url), OvFetchManager::Cached) << url;
    }
    soak.local.service().injectFailures({});
    // The manager is released before its file is read, so fetches must not be used from here on.
    OvFetchManager::releaseSharedInstance();
    auto onDisk =
        OvRecordArchive::readFile(platform::Paths::documents() / OvFetchManager::kFileName, "test",
                                  OvFetchManager::kMaxFileBytes)
            .records;
    // Of the 40 pages, p0, p4 and so on up to p36 are marked basedata, which makes 10; the mutable
    // ones must not be in the file.
    EXPECT_EQ(onDisk.size(), static_cast<std::size_t>(kPages / 4));
    for (const auto& record : onDisk)
        EXPECT_EQ(record->mainDataDictionary(), expected[record->url().value_or("")])
            << record->url().value_or("");
}
