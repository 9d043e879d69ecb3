/*
 * Exercises the shared fetch manager against a scripted local HTTP service: queueing, transfer
 * limits, retries, redirects, the temporary and permanent caches and the cache file. A typical
 * test scripts an answer for a path, queues a record for the matching URL, and waits for the
 * announcement about that URL or for the URL to become cached. The manager is a shared instance,
 * so state passes from step to step within a test, and tests that leave slow transfers or parked
 * records behind often finish with stopFetching. Checks of the file first move the test clock past
 * the write delay and then wait for the background write, since reading sooner could miss it.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Application.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using socialtest::Announcements;
using socialtest::pageEnvelope;
using socialtest::requestsFor;
using testsupport::LocalService;

namespace {

// Makes a new, unqueued record at each call, even for the same URL. Tests use this to tell whether
// the manager kept the record it already had or took the newcomer.
std::shared_ptr<OvUIDescription> page(const std::string& url) {
    return std::make_shared<OvUIDescription>(url, 0, 0);
}

/// A session against the local service, and the shared fetch manager with its announcements.
struct FetchFixture {
    // The member order matters: the local service is built from the test host, and the constructor
    // body needs both the service and the social host before it can start a session.
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    FetchFixture() { socialtest::startSession(host, local); }
    // Asks for the shared instance at each call instead of keeping a reference, so the fixture
    // still reaches the current manager after a test has reset or released the old one.
    OvFetchManager& manager() { return OvFetchManager::sharedInstance(); }
    std::filesystem::path cacheFile() const {
        return platform::Paths::documents() / OvFetchManager::kFileName;
    }
    /// The page `name` under /lite/ as the service answers it, and its URL.
    std::string servePage(const std::string& name, const std::string& dataJson) {
        // The script is matched by path with a leading slash, while the URL is built without one:
        // "news.ouid" is scripted as "/lite/news.ouid" and asked for as url("lite/news.ouid").
        // Serving the same name again changes the answer for later requests.
        local.service().script({.path = "/lite/" + name, .body = pageEnvelope(dataJson)});
        return local.url("lite/" + name);
    }
    // Polls the manager's status, not the announcements. A copy cached earlier may satisfy this at
    // once, so tests that fetch a cached URL a second time wait for an announcement instead.
    bool fetched(const std::string& url) {
        return LocalService::waitUntil([&] { return manager().statusForURL(url) == 1; });
    }
    /// URLs of the permanent cache file's records, read by the archive reader.
    std::vector<std::string> urlsOnDisk() const {
        // Goes to the file and not to the manager's memory, so it shows what a later process would
        // find. Before the first write the list is expected to be empty, and a record without a
        // URL appears as an empty string.
        std::vector<std::string> urls;
        for (const auto& record :
             OvRecordArchive::readFile(cacheFile(), "test", OvFetchManager::kMaxFileBytes).records)
            urls.push_back(record->url().value_or(""));
        return urls;
    }
    void networkChanged() { socialtest::announceNetworkChange(); }
};

// Yields -1 when the announcement carries no integer status, so a missing value is not read as
// zero.
int status(const platform::Notification& n) {
    return n.userInfo["status"].intValue(-1);
}

} // namespace

TEST(FetchManager, QueueingAQueuedUrlMovesItButAPostIsAddedBesideIt) {
    FetchFixture f;
    // Five seconds of delay keep the transfer open, so the checks below see it in progress rather
    // than finished.
    f.local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    auto& manager = f.manager();
    std::string url = f.local.url("lite/a.ouid");
    auto first = page(url);
    EXPECT_EQ(manager.queueServerData(first, 100, 3), OvFetchManager::NotCached);
    EXPECT_TRUE(first->networkOpInProgress());
    auto second = page(url);
    // The second record has the same URL and no post data, so it is not added. Its priority goes
    // to the record already queued: 400 + 1 = 401 replaces 100 + 3 = 103.
    manager.queueServerData(second, 400, 1);
    ASSERT_EQ(manager.fetchQueue().size(), 1u);
    EXPECT_EQ(manager.fetchQueue()[0], first);
    EXPECT_EQ(first->fetchPriority(), 401);
    // A started transfer counts as attempt 1, so zero here means that queueing again cleared the
    // count while the transfer ran on. That is what gives a parked record a new pair of attempts
    // when its URL is queued again.
    EXPECT_EQ(first->networkOpAttemptCount(), 0);
    EXPECT_TRUE(first->networkOpInProgress()) << "its transfer goes on";

    auto post = page(url);
    // Post data is what sets this record apart from the one already queued under the same URL.
    // Merging the two would lose the body to be sent.
    post->setPostData(OvAbstractServerData::Data{'{', '}'});
    manager.queueServerDataForPost(post);
    EXPECT_EQ(manager.fetchQueue().size(), 2u);
    EXPECT_EQ(post->fetchPriority(), 10);
    // Two records now share the URL, and the lookup is expected to give whichever stands first in
    // the queue.
    EXPECT_EQ(manager.serverDataForURL(url), manager.fetchQueue()[0]);
    manager.stopFetching();
}

TEST(FetchManager, PriorityTenIsNeverHeldBackByTheBudget) {
    FetchFixture f;
    f.local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    auto& manager = f.manager();
    std::vector<std::shared_ptr<OvUIDescription>> low, high;
    // Both start, as two transfers at priority 100 and 101 or less fit within the limit of six.
    for (int i = 0; i < 2; ++i) {
        high.push_back(page(f.local.url("lite/high" + std::to_string(i) + ".ouid")));
        manager.queueServerData(high.back(), 100, 0);
    }
    EXPECT_TRUE(high[0]->networkOpInProgress());
    // With two transfers running, eight more make ten, well above six. All eight start all the
    // same, because priority 10 is exempt from the limit.
    for (int i = 0; i < 8; ++i) {
        low.push_back(page(f.local.url("lite/low" + std::to_string(i) + ".ouid")));
        manager.queueServerData(low.back(), 10, 0);
    }
    for (const auto& record : low)
        EXPECT_TRUE(record->networkOpInProgress());
    // The two queued first still run; nothing new above 10 may start while eight run.
    auto third = page(f.local.url("lite/third.ouid"));
    // Only two transfers above priority 10 are running, yet this one must wait: the exempt
    // transfers are not held back by the budget, but they do use it up.
    manager.queueServerData(third, 100, 0);
    EXPECT_FALSE(third->networkOpInProgress());
    EXPECT_TRUE(high[1]->networkOpInProgress());
    manager.stopFetching();
}

TEST(FetchManager, AtMostSixTransfersAboveTenRunAtOnce) {
    FetchFixture g;
    std::vector<std::shared_ptr<OvUIDescription>> many;
    g.local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    for (int i = 0; i < 8; ++i) {
        many.push_back(page(g.local.url("lite/p" + std::to_string(i) + ".ouid")));
        // Priorities run from 100 to 107. The first six records find a free slot as they are
        // queued; p6 and p7 find none.
        g.manager().queueServerData(many.back(), 100 + i, 0);
    }
    int running = 0;
    for (const auto& record : many)
        running += record->networkOpInProgress() ? 1 : 0;
    // An exact count, so starting too few fails as well as starting too many. With the two checks
    // after it, it also proves that the six running are p0 to p5.
    EXPECT_EQ(running, 6);
    EXPECT_FALSE(many[6]->networkOpInProgress());
    EXPECT_FALSE(many[7]->networkOpInProgress());
    g.manager().stopFetching();
}

// A slow image host, as eight banners trickling a byte a second make it: a first transfer
// holds its slot until the client's minimum rate ends it (judged here over 10.5 s rather
// than 20, still longer than a slow transfer used to keep its slot), and the images behind
// it wait for that; each image is tried twice in a row and then waits in the queue.
// What is checked is what the client decides: which transfers it has started, seen at every
// turn of its run loop. The order in which requests on separate connections reach the host
// is the network's, not the client's.
TEST(FetchManager, SlowImagesKeepTheirSlotsAndEachHasTwoTransfersThenWaits) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    constexpr double kRateWindow = 10.5;
    // The session is started by hand here because FetchFixture starts its own in the constructor,
    // which leaves no place to shorten the client's rate window first.
    socialtest::startSession(host, local,
                             [](platform::HttpClient::Options& o) { o.rateWindow = kRateWindow; });
    auto& manager = OvFetchManager::sharedInstance();
    // A second host beside the session's service. The owning handle has to stay in scope, as
    // slowHost is just a reference to what it holds.
    auto neighbour = local.startNeighbour();
    auto& slowHost = *neighbour;
    // The first six requests trickle; every later one is refused at once, so the test does
    // not wait out a second round of trickles.
    slowHost.script({.path = "/*", .status = 503, .body = "busy"});
    // Scripted after the refusal because the later script answers first. Once its six uses are
    // spent, requests fall through to the 503 above, so the order of these two calls must stay.
    slowHost.script({.path = "/*",
                     .body = "x",
                     .dripIntervalSeconds = 1,
                     .dripBytes = 100,
                     .times = OvFetchManager::kTransferBudget});
    // Listening has to begin before anything is queued, or an early announcement could be missed.
    Announcements heard(&manager);

    constexpr int kImages = 8;
    std::vector<std::shared_ptr<OvImageData>> images;
    auto path = [](int i) { return "/slow" + std::to_string(i) + ".png"; };
    for (int i = 0; i < kImages; ++i) {
        // The path keeps its leading slash for the host's request counts, and loses it here where
        // it is appended to the base URL.
        images.push_back(std::make_shared<OvImageData>(slowHost.baseUrl() + path(i).substr(1)));
        manager.queueServerData(images.back(), 400, i);
        EXPECT_EQ(images.back()->networkOpInProgress(), i < OvFetchManager::kTransferBudget) << i;
    }
    // The page's own image, from the service, waits behind them too.
    auto own = std::make_shared<OvImageData>(local.url("images/advert_global.png"));
    // This image lives on a different host from the slow ones and still has to wait, so the limit
    // is shared by all hosts rather than kept per host.
    manager.queueServerData(own, 400, kImages);
    EXPECT_FALSE(own->networkOpInProgress());

    // At every turn: no more than six first attempts run at once, and the seventh image has
    // started only once one of the first six has gone on to its second attempt (which no
    // longer counts against the six), the eighth once two have.
    int mostFirstAttempts = 0;
    // A set, because the watch runs at many turns and would otherwise note the same early start
    // again and again. On failure it names the paths at fault.
    std::set<std::string> startedTooEarly;
    auto watch = [&] {
        // First attempts are taken from the attempt count, not just from being in progress: a
        // record on its second attempt is in progress too, but no longer uses one of the six
        // slots.
        int firstAttempts = 0, secondAttempts = 0;
        for (const auto& record : images)
            firstAttempts +=
                record->networkOpInProgress() && record->networkOpAttemptCount() == 1 ? 1 : 0;
        firstAttempts += own->networkOpInProgress() && own->networkOpAttemptCount() == 1 ? 1 : 0;
        for (int i = 0; i < OvFetchManager::kTransferBudget; ++i)
            secondAttempts += images[i]->networkOpAttemptCount() >= 2 ? 1 : 0;
        mostFirstAttempts = std::max(mostFirstAttempts, firstAttempts);
        // Image 6 needs 6 - 6 + 1 = 1 of the first six to have reached a second attempt, and image
        // 7 needs 7 - 6 + 1 = 2. Any attempt made before that many slots were freed is recorded as
        // too early.
        for (int later = OvFetchManager::kTransferBudget; later < kImages; ++later)
            if (images[later]->networkOpAttemptCount() > 0 &&
                secondAttempts < later - OvFetchManager::kTransferBudget + 1)
                startedTooEarly.insert(path(later));
    };
    // The watch runs inside the condition so that it samples at each poll; checking once at the
    // end would miss a brief excess. The limit of 2 * 10.5 + 10 = 31 seconds leaves room for more
    // than two rate windows.
    ASSERT_TRUE(LocalService::waitUntil(
        [&] {
            watch();
            return !heard.about(*own->url()).empty() &&
                   std::all_of(images.begin(), images.end(),
                               [&](const auto& r) { return !heard.about(*r->url()).empty(); });
        },
        2 * kRateWindow + 10));
    EXPECT_EQ(status(heard.about(*own->url()).at(0)), OvFetchManager::Cached);
    // Equality checks both sides: the limit was not exceeded, and it was reached at some turn.
    EXPECT_EQ(mostFirstAttempts, OvFetchManager::kTransferBudget);
    EXPECT_EQ(startedTooEarly, std::set<std::string>{});

    for (int i = 0; i < kImages; ++i) {
        SCOPED_TRACE(i);
        // Counted at the host, so trickled and refused requests both count. Eight images with two
        // transfers each make sixteen requests, of which six trickle and ten get the 503.
        EXPECT_EQ(slowHost.requestCount(path(i)), 2u) << "two transfers in a row, no third";
        ASSERT_EQ(heard.about(*images[i]->url()).size(), 1u) << "announced after the second";
        EXPECT_EQ(status(heard.about(*images[i]->url())[0]), OvFetchManager::NotCached);
        EXPECT_FALSE(images[i]->networkOpInProgress());
        EXPECT_EQ(images[i]->networkOpAttemptCount(), 2);
        // Compared as pointers: the very record that was queued is still there after both
        // failures, not a copy.
        EXPECT_EQ(manager.serverDataForURL(*images[i]->url()), images[i]) << "waits in the queue";
    }

    // Waiting: a pass starts none of them again; queued again by its address, one image has
    // two more transfers.
    manager.processOutstandingFetches();
    // Gives a transfer wrongly started by the pass above time to reach the host before the counts
    // are read.
    test.advance(1);
    EXPECT_EQ(slowHost.requestCount(path(0)), 2u);
    // A new record with the same address revives the parked one. Image 0 goes from 2 requests to 2
    // + 2 = 4, while image 1 stays at 2, which shows that the others were left parked.
    manager.queueServerData(std::make_shared<OvImageData>(*images[0]->url()), 400, 0);
    ASSERT_TRUE(
        LocalService::waitUntil([&] { return heard.about(*images[0]->url()).size() == 2; }));
    EXPECT_EQ(slowHost.requestCount(path(0)), 4u);
    EXPECT_EQ(slowHost.requestCount(path(1)), 2u);
    slowHost.stop();
}

TEST(FetchManager, ASuccessIsFiledAndAnnouncedByUrlWithItsUserInfo) {
    FetchFixture f;
    Announcements heard(&f.manager());
    // With "mutable" the page belongs in the temporary cache, so the permanent one must still be
    // empty at the end of this part. Pages served with "basedata" in other tests go the other way.
    std::string url = f.servePage("news.ouid", R"({"title": "News", "cache": "mutable"})");
    // The returned status tells what was cached at the moment of queueing. It is NotCached even
    // though the fetch goes on to succeed.
    EXPECT_EQ(f.manager().queueServerData(page(url), 10, 0), OvFetchManager::NotCached);
    // The number is a running total since the listener was made, not a count of new announcements.
    // That is why later waits in the same test ask for 2, then 3.
    ASSERT_TRUE(heard.waitFor(1));
    auto about = heard.about(url);
    ASSERT_EQ(about.size(), 1u);
    EXPECT_EQ(about[0].userInfo["url"].stringValue(), url);
    EXPECT_EQ(status(about[0]), OvFetchManager::Cached);
    // For a plain fetch the post and redirect keys are left out altogether, so a listener can test
    // for their presence.
    EXPECT_FALSE(about[0].userInfo.contains("waspost"));
    EXPECT_FALSE(about[0].userInfo.contains("redirecturl"));
    EXPECT_TRUE(f.manager().fetchQueue().empty());
    ASSERT_EQ(f.manager().temporaryCache().size(), 1u);
    auto cached = std::dynamic_pointer_cast<OvUIDescription>(f.manager().temporaryCache()[0]);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->viewTitle(), "News");
    EXPECT_TRUE(cached->freshThisSession());
    EXPECT_TRUE(f.manager().permanentCache().empty());

    // A page posted to: its reply is cached under the post's URL, and the post is said.
    std::string form = f.servePage("form.ouid", R"({"title": "Thanks"})");
    auto post = page(form);
    post->setPostData(OvAbstractServerData::Data{'{', '}'});
    f.manager().queueServerDataForPost(post);
    ASSERT_TRUE(heard.waitFor(2));
    ASSERT_EQ(heard.about(form).size(), 1u);
    // The flag travels as the string "YES", not as a boolean, and code reading it must compare
    // text.
    EXPECT_EQ(heard.about(form)[0].userInfo["waspost"].stringValue(), "YES");
    EXPECT_EQ(status(heard.about(form)[0]), OvFetchManager::Cached);
}

TEST(FetchManager, ARedirectedPageSaysWhereItCameFrom) {
    FetchFixture f;
    Announcements heard(&f.manager());
    std::string target = f.servePage("moved.ouid", R"({"title": "Moved"})");
    f.local.service().script({.path = "/lite/old.ouid", .status = 302, .redirectTo = target});
    std::string url = f.local.url("lite/old.ouid");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(1));
    // Announced under the URL that was asked for, since that is the one a listener knows. The
    // final address is given separately as redirecturl.
    ASSERT_EQ(heard.about(url).size(), 1u);
    EXPECT_EQ(heard.about(url)[0].userInfo["redirecturl"].stringValue(), target);
}

TEST(FetchManager, ASuccessWithAnEmptyBodyIsAnnouncedSoNobodyWaitsForever) {
    FetchFixture f;
    Announcements heard(&f.manager());
    f.local.service().script({.path = "/lite/empty.ouid", .body = ""});
    std::string url = f.local.url("lite/empty.ouid");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(1));
    ASSERT_EQ(heard.about(url).size(), 1u);
    // Nothing was cached, so the status says so, but the record also leaves the queue: an empty
    // success is final and is not retried as a 503 would be.
    EXPECT_EQ(status(heard.about(url)[0]), OvFetchManager::NotCached);
    EXPECT_TRUE(f.manager().fetchQueue().empty());
    EXPECT_TRUE(f.manager().temporaryCache().empty());
}

TEST(FetchManager, AFailureIsRetriedOnceThenAnnouncedAndParkedUntilQueuedAgainOrTheNetworkChanges) {
    FetchFixture f;
    Announcements heard(&f.manager());
    // No limit on uses is given, so this path goes on answering 503 until it is scripted again
    // further down.
    f.local.service().script({.path = "/lite/down.ouid", .status = 503, .body = "busy"});
    std::string url = f.local.url("lite/down.ouid");
    auto record = page(url);
    f.manager().queueServerData(record, 100, 0);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(requestsFor(f.local, "/lite/down.ouid"), 2u) << "the first failure is retried";
    ASSERT_EQ(heard.about(url).size(), 1u);
    EXPECT_EQ(status(heard.about(url)[0]), OvFetchManager::NotCached);
    ASSERT_EQ(f.manager().fetchQueue().size(), 1u) << "still queued";
    EXPECT_EQ(record->networkOpAttemptCount(), 2);

    // Parked: another pass does not try it.
    f.manager().processOutstandingFetches();
    f.test.advance(1);
    EXPECT_EQ(requestsFor(f.local, "/lite/down.ouid"), 2u);

    // A network change gives the parked record another pair of attempts: 2 + 2 = 4 requests,
    // followed by one more announcement for the pair.
    f.networkChanged();
    ASSERT_TRUE(heard.waitFor(2));
    EXPECT_EQ(requestsFor(f.local, "/lite/down.ouid"), 4u);

    // Queued again by URL, and now answered.
    f.local.service().script({.path = "/lite/down.ouid", .body = pageEnvelope(R"({"t": 1})")});
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(3));
    // Takes the latest announcement, as the first two about this URL reported the earlier failed
    // pairs.
    EXPECT_EQ(status(heard.heard.back()), OvFetchManager::Cached);
    EXPECT_TRUE(f.manager().fetchQueue().empty());
}

TEST(FetchManager, ASecondFailureWithAnOlderCopyCachedIsAnnouncedAsCachedAndQueued) {
    FetchFixture f;
    Announcements heard(&f.manager());
    std::string url = f.servePage("kept.ouid", R"({"title": "Old"})");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(f.fetched(url));
    // Closing the connection without an answer counts as a failure, just as an error status does,
    // so the record gets its two attempts before the second announcement.
    f.local.service().script({.path = "/lite/kept.ouid", .dropBeforeResponse = true});
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(2));
    // Index 1 because index 0 is the first, successful fetch. The status tells listeners that
    // there is something to show and that a newer copy is still wanted.
    EXPECT_EQ(status(heard.heard[1]), OvFetchManager::CachedAndQueued);
    auto cached = std::dynamic_pointer_cast<OvUIDescription>(f.manager().serverDataForURL(url));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->viewTitle(), "Old") << "the cached copy prevails over the queued one";
}

TEST(FetchManager, GoneDropsEveryRecordUnderItsUrlAndSaysNothing) {
    FetchFixture f;
    Announcements heard(&f.manager());
    std::string base = f.servePage("shop", R"({"title": "Shop"})");
    std::string under = f.servePage("shop/item.ouid", R"({"title": "Item"})");
    std::string other = f.servePage("shopping.ouid", R"({"title": "Other"})");
    for (const auto& url : {base, under, other})
        f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(3));
    // The delay keeps this page in the queue while the 410 arrives, so the test covers a queued
    // record under the URL as well as cached ones.
    f.local.service().script({.path = "/lite/shop/queued.ouid", .body = "", .delaySeconds = 5});
    f.manager().queueServerData(page(f.local.url("lite/shop/queued.ouid")), 10, 0);
    // Replaces the earlier answer for "/lite/shop" alone; the pages below it have paths of their
    // own.
    f.local.service().script({.path = "/lite/shop", .status = 410});
    f.manager().queueServerData(page(base), 10, 0);
    // Polls the lookup because a 410 is not announced here. Waiting for a fourth announcement
    // would just run into the time limit.
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.manager().serverDataForURL(base); }));
    EXPECT_FALSE(f.manager().serverDataForURL(under));
    EXPECT_FALSE(f.manager().serverDataForURL(f.local.url("lite/shop/queued.ouid")));
    // "shopping.ouid" only begins with the same letters: it is no page under "shop".
    EXPECT_TRUE(f.manager().serverDataForURL(other));
    EXPECT_TRUE(f.manager().fetchQueue().empty());
    // The three are those of the first fetches; neither the 410 nor the dropped records added any.
    EXPECT_EQ(heard.heard.size(), 3u);
}

TEST(FetchManager, GoneOnAChallengeStartKeepsItsAnswerAndSaysCached) {
    FetchFixture f;
    Announcements heard(&f.manager());
    f.local.service().script({.path = "/lite/challenge_start",
                              .status = 410,
                              .body = pageEnvelope(R"({"title": "Expired"})")});
    // The script names the path without a query, and still answers this URL with one.
    std::string url = f.local.url("lite/challenge_start?challengeID=7");
    auto record = page(url);
    f.manager().queueServerData(record, 10, 0);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(status(heard.heard[0]), OvFetchManager::Cached);
    // Announcements are posted under the URL as their name, which is how a listener can follow a
    // single page.
    EXPECT_EQ(heard.heard[0].name, url);
    ASSERT_EQ(f.manager().temporaryCache().size(), 1u);
    // The answer is in the temporary cache and a record is in the queue at the same time, so being
    // cached does not imply that the queue is done with a URL.
    EXPECT_EQ(f.manager().fetchQueue().size(), 1u) << "the challenge start stays queued";
    f.manager().stopFetching();
}

TEST(FetchManager, ABadRequestIsAnnouncedAsFailedAndStaysQueued) {
    FetchFixture f;
    OvPrivateSession::setSystemVersionForTesting("2.2");
    Announcements heard(&f.manager());
    f.local.service().script({.path = "/lite/bad.ouid", .status = 400, .times = 1});
    std::string url = f.local.url("lite/bad.ouid");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(1));
    // A 400 gives Failed, where a 503 or a dropped connection without a cached copy gives
    // NotCached. Listeners can tell a rejected request from one that may work later.
    EXPECT_EQ(status(heard.heard[0]), OvFetchManager::Failed);
    EXPECT_EQ(f.manager().fetchQueue().size(), 1u);
    f.manager().stopFetching();
}

TEST(FetchManager, ClearingAUrlTakesItsQueriesAndThePagesUnderItButNoNamesakes) {
    FetchFixture f;
    Announcements heard(&f.manager());
    std::string a = f.servePage("a", R"({"t": "a"})");
    std::string ab = f.servePage("ab.ouid", R"({"t": "ab"})");
    std::string aUnder = f.servePage("a/b.ouid", R"({"t": "a/b"})");
    // Scripts the same path as the page "a" above, before anything is queued, so both "a" and
    // "a?page=2" get this body. That does no harm, as the checks below look at URLs and not at
    // content.
    f.local.service().script({.path = "/lite/a", .body = pageEnvelope(R"({"t": "q"})")});
    std::string aQuery = f.local.url("lite/a?page=2");
    for (const auto& url : {a, ab, aQuery, aUnder})
        f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(4));
    // Three of the four go: the URL itself, its variant with a query, and "a/b.ouid" below it.
    // "ab.ouid" stays, because sharing the first letters is not enough; a "?" or "/" has to
    // follow.
    f.manager().clearUrlFromCache(a);
    EXPECT_FALSE(f.manager().serverDataForURL(a));
    EXPECT_FALSE(f.manager().serverDataForURL(aQuery));
    EXPECT_FALSE(f.manager().serverDataForURL(aUnder));
    EXPECT_TRUE(f.manager().serverDataForURL(ab));
}

TEST(FetchManager, APartialCleanKeepsBaseDataTheSplashAndTheAdvertImage) {
    FetchFixture f;
    Announcements heard(&f.manager());
    std::string base = f.servePage("home.ouid", R"({"cache": "basedata"})");
    // This answer does not mark itself as base data, so the page survives the partial clean for
    // another reason than home.ouid does. plain.ouid is served in the same way and is dropped.
    std::string splash = f.servePage("splash.ouid", R"({"title": "Hello"})");
    std::string plain = f.servePage("plain.ouid", R"({"title": "Plain"})");
    std::string advert = f.local.url("images/advert_global.img");
    f.local.service().script({.path = "/images/advert_global.img", .body = "img"});
    std::string other = f.local.url("images/other.img");
    f.local.service().script({.path = "/images/other.img", .body = "img"});
    for (const auto& url : {base, splash, plain})
        f.manager().queueServerData(page(url), 10, 0);
    for (const auto& url : {advert, other})
        f.manager().queueServerData(std::make_shared<OvImageData>(url), 400, 0);
    // Three pages and two images. All five must have arrived before the clean, or a missing record
    // could be one that had not yet been fetched.
    ASSERT_TRUE(heard.waitFor(5));
    f.manager().clearDataWithCompleteClean(false);
    EXPECT_TRUE(f.manager().serverDataForURL(base));
    EXPECT_TRUE(f.manager().serverDataForURL(splash));
    EXPECT_TRUE(f.manager().serverDataForURL(advert));
    EXPECT_FALSE(f.manager().serverDataForURL(plain));
    EXPECT_FALSE(f.manager().serverDataForURL(other));
    f.manager().clearDataWithCompleteClean(true);
    EXPECT_TRUE(f.manager().permanentCache().empty());
    EXPECT_TRUE(f.manager().temporaryCache().empty());
}

TEST(FetchManager, BaseDataIsWrittenThreeSecondsAfterItArrivesAndReadBackAfterARestart) {
    FetchFixture f;
    std::string kept = f.servePage("home.ouid", R"({"title": "Home", "cache": "basedata"})");
    std::string lost = f.servePage("news.ouid", R"({"title": "News"})");
    f.manager().queueServerData(page(kept), 10, 0);
    f.manager().queueServerData(page(lost), 10, 0);
    ASSERT_TRUE(f.fetched(kept) && f.fetched(lost));
    // Both pages are cached, but just the one marked as base data is in the permanent cache, which
    // is the part that reaches the file.
    EXPECT_EQ(f.manager().permanentCache().size(), 1u);
    f.test.advance(2.9);
    // Called before the delay is over too, so that a write started too early would be finished and
    // show up in the check below.
    f.manager().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{}) << "not yet";
    // 2.9 + 0.2 = 3.1 seconds, just past the three-second delay.
    f.test.advance(0.2);
    f.manager().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{kept});

    // The process dies; the next one reads the file.
    OvFetchManager::resetSharedInstance();
    auto& again = OvFetchManager::sharedInstance();
    auto record = std::dynamic_pointer_cast<OvUIDescription>(again.serverDataForURL(kept));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->viewTitle(), "Home");
    // Freshness belongs to the session that fetched the page. A record read from the file is
    // usable and reported as Cached, but it is not fresh.
    EXPECT_FALSE(record->freshThisSession());
    EXPECT_FALSE(again.serverDataForURL(lost));
    EXPECT_EQ(again.statusForURL(kept), OvFetchManager::Cached);
    // Stale, so a prefetch fetches it again.
    Announcements heard(&again);
    again.prefetchURL(kept);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_TRUE(again.serverDataForURL(kept)->freshThisSession());

    // Made without reading the file.
    OvFetchManager::resetSharedInstance();
    // The file with the home page is still on disk, so an empty permanent cache shows that it was
    // passed over and not merely absent.
    EXPECT_TRUE(OvFetchManager::sharedInstanceWithClearDataOnStart().permanentCache().empty());
}

// In the background the game's timers stand still, but the client's transfers go on and
// what they bring is written at its usual delay: a game ended there loses none of it.
TEST(FetchManager, WhatATransferBringsInTheBackgroundIsWrittenThere) {
    FetchFixture f;
    std::string kept = f.servePage("home.ouid", R"({"title": "Home", "cache": "basedata"})");
    auto& app = platform::Application::shared();
    // Goes to the background before queueing, so that the transfer and the write delay both run
    // there.
    app.sendToBackground();
    f.manager().queueServerData(page(kept), 10, 0);
    ASSERT_TRUE(f.fetched(kept)) << "the transfer goes on";
    f.test.advance(OvFetchManager::kWriteDelay + 0.1);
    f.manager().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{kept});
    // The application object is shared, so its background state would otherwise carry over into
    // whatever runs next.
    app.returnToForeground();
}

TEST(FetchManager, AReplacedBaseDataPageReachesTheFileThoughTheCountStaysTheSame) {
    FetchFixture f;
    std::string url = f.servePage("home.ouid", R"({"title": "First", "cache": "basedata"})");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(f.fetched(url));
    f.test.advance(3.1);
    f.manager().waitForBackgroundWrite();

    f.servePage("home.ouid", R"({"title": "Second", "cache": "basedata"})");
    // Made after the first fetch, so the first announcement it hears is that of the replacement.
    // Waiting with fetched would not do, as the older copy is already cached.
    Announcements heard(&f.manager());
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(1));
    // One record before and one after: a write decided by comparing counts would leave "First" in
    // the file.
    ASSERT_EQ(f.manager().permanentCache().size(), 1u);
    f.test.advance(3.1);
    f.manager().waitForBackgroundWrite();
    auto onDisk =
        OvRecordArchive::readFile(f.cacheFile(), "test", OvFetchManager::kMaxFileBytes).records;
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0]->mainDataDictionary()["title"].stringValue(), "Second");
}

TEST(FetchManager, WhileFetchingIsOnTheFileIsWrittenAtOnce) {
    FetchFixture f;
    f.manager().startFetching();
    std::string url = f.servePage("home.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(f.fetched(url));
    // Read without moving the clock or waiting for a background write, so the write must have been
    // made by the time the page counts as cached.
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{url});
    EXPECT_FALSE(f.manager().isWritePending());
}

TEST(FetchManager, StopFetchingDropsThePendingWriteAndTheNextChangeIsWrittenLater) {
    FetchFixture f;
    std::string first = f.servePage("one.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(first), 10, 0);
    ASSERT_TRUE(f.fetched(first));
    EXPECT_TRUE(f.manager().isWritePending());
    // Cancels the planned write but leaves the page in the permanent cache. The later write
    // therefore contains both pages, not just the second.
    f.manager().stopFetching();
    EXPECT_FALSE(f.manager().isWritePending());
    // Five seconds is well past the three-second delay, so a write that had survived the stop
    // would have made the file by now.
    f.test.advance(5);
    f.manager().waitForBackgroundWrite();
    EXPECT_FALSE(std::filesystem::exists(f.cacheFile()));

    std::string second = f.servePage("two.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(second), 10, 0);
    ASSERT_TRUE(f.fetched(second));
    f.test.advance(3.1);
    f.manager().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), (std::vector<std::string>{first, second}));
}

TEST(FetchManager, AFailedWriteIsLoggedAndMadeAgainAtTheNextChange) {
    FetchFixture f;
    // Makes sure the manager exists before a folder takes the place of its cache file, so that the
    // folder interferes with writing and not with start-up.
    f.manager();
    // A folder where the file belongs: the rename over it fails.
    std::filesystem::create_directories(f.cacheFile() / "blocker");
    std::string first = f.servePage("one.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(first), 10, 0);
    ASSERT_TRUE(f.fetched(first));
    f.test.advance(3.1);
    f.manager().waitForBackgroundWrite();
    EXPECT_TRUE(std::filesystem::is_directory(f.cacheFile()));
    // The failed write is not left pending, so nothing tries again by itself. The next change to
    // the permanent cache brings the next attempt.
    EXPECT_FALSE(f.manager().isWritePending());

    std::filesystem::remove_all(f.cacheFile());
    std::string second = f.servePage("two.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(second), 10, 0);
    ASSERT_TRUE(f.fetched(second));
    f.test.advance(3.1);
    f.manager().waitForBackgroundWrite();
    // The first page was not lost with its failed write: it stayed in memory and is written along
    // with the second.
    EXPECT_EQ(f.urlsOnDisk(), (std::vector<std::string>{first, second}));
}

TEST(FetchManager, AnOrderlyReleaseWritesWhatIsPending) {
    FetchFixture f;
    std::string url = f.servePage("home.ouid", R"({"cache": "basedata"})");
    f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(f.fetched(url));
    // No clock is advanced here, so the three-second delay has not run out, and the release itself
    // has to write the page.
    OvFetchManager::releaseSharedInstance();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{url});
}

TEST(FetchManager, GarbageAndDroppedConnectionsLoseNothingQueuedAndCrashNothing) {
    FetchFixture f;
    Announcements heard(&f.manager());
    f.local.service().script({.path = "/lite/garbage.ouid", .body = "\x01\x02{not json"});
    // The connection closes ten bytes into the body, so the transfer fails even though a proper
    // answer had begun.
    f.local.service().script({.path = "/lite/cut.ouid",
                              .body = pageEnvelope(R"({"title": "Cut"})"),
                              .dropAfterBodyBytes = 10});
    f.local.service().script({.path = "/lite/dropped.ouid", .dropBeforeResponse = true});
    std::string garbage = f.local.url("lite/garbage.ouid");
    std::string cut = f.local.url("lite/cut.ouid");
    std::string dropped = f.local.url("lite/dropped.ouid");
    for (const auto& url : {garbage, cut, dropped})
        f.manager().queueServerData(page(url), 10, 0);
    ASSERT_TRUE(heard.waitFor(3));
    // Garbage is a success without a page in it; the cut and the dropped wait in the queue.
    ASSERT_EQ(heard.about(garbage).size(), 1u);
    auto kept = std::dynamic_pointer_cast<OvUIDescription>(f.manager().serverDataForURL(garbage));
    ASSERT_TRUE(kept);
    // The unreadable body still yields a cached page record, but one without content, so code
    // showing a page has to cope with zero groups.
    EXPECT_EQ(kept->numberOfGroups(), 0);
    EXPECT_EQ(status(heard.about(cut)[0]), OvFetchManager::NotCached);
    EXPECT_EQ(status(heard.about(dropped)[0]), OvFetchManager::NotCached);
    EXPECT_EQ(f.manager().fetchQueue().size(), 2u);

    f.local.service().clearScripts();
    f.servePage("cut.ouid", R"({"title": "Whole"})");
    f.servePage("dropped.ouid", R"({"title": "Back"})");
    // Both parked records get new attempts from this one announcement, without being queued again,
    // and now find whole pages.
    f.networkChanged();
    ASSERT_TRUE(f.fetched(cut) && f.fetched(dropped));
    EXPECT_TRUE(f.manager().fetchQueue().empty());
}

TEST(FetchManager, TheTabPagesArePrefetchedByTheThemesCapabilities) {
    FetchFixture f;
    f.local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    // The capabilities are words separated by spaces. "navbar" and "giftingtab" together bring
    // four pages, with the gifts page among them; "challengestab" below brings the challenges page
    // and no gifts page.
    OvFetchManager::attemptToPrefetchTabs("navbar giftingtab");
    auto& queue = f.manager().fetchQueue();
    std::vector<std::string> urls;
    for (const auto& record : queue) {
        urls.push_back(record->url().value_or(""));
        EXPECT_EQ(record->fetchPriority(), 100);
    }
    // Sorted because the check is about which pages are queued, not about their order in the
    // queue.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{f.local.url("lite/achievements.ouid"),
                                              f.local.url("lite/gifts_and_market.ouid"),
                                              f.local.url("lite/leaderboard.ouid"),
                                              f.local.url("lite/profile.ouid")}));
    // Empties the queue between the two calls. Without this the gifts page from the first call
    // would still be found and the last lookup would fail.
    f.manager().stopFetching();
    OvFetchManager::attemptToPrefetchTabs("challengestab");
    EXPECT_TRUE(f.manager().serverDataForURL(f.local.url("lite/challenges.ouid")));
    EXPECT_FALSE(f.manager().serverDataForURL(f.local.url("lite/gifts_and_market.ouid")));
    f.manager().stopFetching();
}
