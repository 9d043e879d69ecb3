/*
 * Runs the post queue against a local service with scripted answers and checks when a record
 * leaves, when it is retried or given up, what is announced about it and what stays in the queue's
 * file. A test builds a PostFixture, scripts the answers, schedules records and then waits for the
 * queue to empty or for announcements to arrive. The queue is one shared instance, so a restart
 * replaces it and the fixture asks for it anew through posts(). Timed writes depend on the test's
 * clock: advance it past the delay first, then wait for the background write, then read the file.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Paths.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using socialtest::Announcements;
using socialtest::announceNetworkChange;
using socialtest::pageEnvelope;
using socialtest::requestsFor;
using testsupport::LocalService;

namespace {

using Record = std::shared_ptr<OvAbstractServerData>;

// Members are built in the order declared: local takes test by reference, so test has to come
// first and is destroyed last.
struct PostFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    PostFixture() {
        socialtest::startSession(host, local);
        // Marks the interface as viewed now. That alone does not let a null post go: the login
        // handler must also have been told that the interface was activated.
        OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
    }
    OvAsyncPostManager& posts() { return OvAsyncPostManager::sharedInstance(); }
    std::filesystem::path queueFile() const {
        return platform::Paths::documents() / OvAsyncPostManager::kFileName;
    }
    /// A leaderboard record posted to /ostrana/<name>.
    Record record(const std::string& name, int kind = 6) {
        // The name ends up in the URL, which is also the name under which the queue announces the
        // record's completion, so a test can match an announcement to its record.
        auto made = std::make_shared<OvAbstractServerData>();
        made->setDataType(kind);
        made->setUrl(local.url("ostrana/" + name));
        made->setPostData(OvAbstractServerData::Data{'{', '}'});
        return made;
    }
    Record nullPost(const std::string& name) {
        return std::make_shared<OvNullPost>(local.url("ostrana/" + name));
    }
    // The parameter notifiedStatus is the HTTP status the service answers with, not the 0 or 1
    // that the function of the same name reads from an announcement. The name "*" covers any
    // record of the test. A script added later is used before an earlier one for the same path.
    void answer(const std::string& name, int notifiedStatus = 200, double delay = 0) {
        local.service().script({.method = "POST",
                                .path = "/ostrana/" + name,
                                .status = notifiedStatus,
                                .body = "",
                                .delaySeconds = delay});
    }
    // Counts requests that reached the service, so a retried record counts once for each attempt.
    std::size_t sent(const std::string& name) { return requestsFor(local, "/ostrana/" + name); }
    // True as soon as no request is under way, whether it succeeded or failed. It is also true for
    // a record that was not started, so check networkOpInProgress() first where that matters.
    bool settled(const Record& r) {
        return LocalService::waitUntil([&] { return !r->networkOpInProgress(); });
    }
    // Reads the file itself and not the queue in memory, so it shows what a restarted client would
    // find. A record without a URL is listed as an empty string.
    std::vector<std::string> urlsOnDisk() const {
        std::vector<std::string> urls;
        for (const auto& r :
             OvRecordArchive::readFile(queueFile(), "test", OvAsyncPostManager::kMaxFileBytes)
                 .records)
            urls.push_back(r->url().value_or(""));
        return urls;
    }
    // An orderly end releases the instance; the other way drops it as a kill would. References to
    // the old queue are useless afterwards, and the new one sends nothing until startPosting().
    void restart(bool orderly) {
        if (orderly)
            OvAsyncPostManager::releaseSharedInstance();
        else
            OvAsyncPostManager::resetSharedInstance();
        posts().startPosting();
    }
};

// Gives -1 when the announcement carries no status, so that this cannot be mistaken for 0, the
// failure value.
int notifiedStatus(const platform::Notification& n) {
    return n.userInfo["status"].intValue(-1);
}

} // namespace

TEST(PostQueue, TwoPostAtOnceAndTheThirdWaitsForACompletion) {
    PostFixture f;
    Announcements heard(&f.posts());
    // The half second keeps a and b under way while the three progress checks below are made; an
    // immediate answer could free a place for c too early.
    f.answer("*", 200, 0.5);
    Record a = f.record("a"), b = f.record("b"), c = f.record("c");
    for (const auto& r : {a, b, c})
        f.posts().scheduleDataForPost(r);
    EXPECT_TRUE(a->networkOpInProgress());
    EXPECT_TRUE(b->networkOpInProgress());
    EXPECT_FALSE(c->networkOpInProgress());
    ASSERT_TRUE(heard.waitFor(3));
    // c can start only once a or b has ended, and its own answer takes another half second, so it
    // is announced last.
    EXPECT_EQ(heard.heard[2].name, c->url());
    for (const auto& n : heard.heard)
        EXPECT_EQ(notifiedStatus(n), 1);
    EXPECT_TRUE(f.posts().queue().empty());
}

TEST(PostQueue, ANullPostWaitsForTheInterfaceToHaveBeenViewedWithinADay) {
    PostFixture f;
    f.answer("*");
    Record notice = f.nullPost("notice"), after = f.record("after");
    f.posts().scheduleDataForPost(notice);
    f.posts().scheduleDataForPost(after);
    EXPECT_FALSE(notice->networkOpInProgress()) << "the interface was never opened";
    EXPECT_TRUE(after->networkOpInProgress()) << "and the skipped one used no budget";
    // Lets the ordinary record finish first, so that the later checks concern the notice alone.
    ASSERT_TRUE(f.settled(after));

    OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
    // Clears the first obstacle, that the interface was never opened, and leaves the second, the
    // age of the last viewing. The jump is 1441 * 60 = 86460 seconds, one minute more than a day
    // of 1440 minutes.
    f.test.jump(1441 * 60);
    f.posts().processOutstandingData();
    EXPECT_FALSE(notice->networkOpInProgress()) << "last viewed 1441 minutes ago";
    OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
    // The new viewing time is followed by a pass of its own, in which the notice, still queued, is
    // found fit to go.
    f.posts().processOutstandingData();
    EXPECT_TRUE(notice->networkOpInProgress());
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
}

TEST(PostQueue, AnAnalyticRecordWaitsForTheTermsUnlessAnalyticsMayPostWithout) {
    PostFixture f;
    f.answer("*");
    // The game's own start lets analytics post without the terms; this test starts without.
    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvPrivateSession::PostAnalyticsWithoutTerms, std::nullopt);
    Record analytic = f.record("analytic", 1);
    f.posts().scheduleDataForPost(analytic);
    EXPECT_FALSE(analytic->networkOpInProgress());
    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvPrivateSession::PostAnalyticsWithoutTerms, "YES");
    // After the setting is stored the test asks for a pass itself. Accepting the terms further
    // down needs no such call: the record is under way as soon as tosWereAccepted() returns.
    f.posts().processOutstandingData();
    EXPECT_TRUE(analytic->networkOpInProgress());
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));

    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvPrivateSession::PostAnalyticsWithoutTerms, std::nullopt);
    Record later = f.record("later", 1);
    f.posts().scheduleDataForPost(later);
    EXPECT_FALSE(later->networkOpInProgress());
    OvLoginHandler::sharedInstance().tosWereAccepted();
    EXPECT_TRUE(later->networkOpInProgress());
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
}

TEST(PostQueue, AFailureIsRetriedOnceThenGivenUpAndRetriedOnAskOrANetworkChange) {
    PostFixture f;
    Announcements heard(&f.posts());
    f.answer("down", 500);
    Record r = f.record("down");
    f.posts().scheduleDataForPost(r);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(notifiedStatus(heard.heard[0]), 0);
    // Two requests, the first and one retry, but a single announcement: the first failure is not
    // told.
    EXPECT_EQ(f.sent("down"), 2u);
    EXPECT_EQ(f.posts().queue().size(), 1u) << "given up, still queued";
    // An ordinary pass leaves a given-up record alone. Otherwise a service that is down would be
    // asked again at each pass.
    f.posts().processOutstandingData();
    EXPECT_FALSE(r->networkOpInProgress());

    f.posts().retryAllPosts();
    ASSERT_TRUE(heard.waitFor(2));
    // Asking for a retry grants a fresh pair of attempts: 2 + 2 = 4 requests, with a second
    // announcement at the end.
    EXPECT_EQ(f.sent("down"), 4u);

    // The new script replaces the 500 with a 200, so the attempt started by the network change
    // succeeds and removes the record.
    f.answer("down");
    announceNetworkChange();
    ASSERT_TRUE(heard.waitFor(3));
    EXPECT_EQ(notifiedStatus(heard.heard[2]), 1);
    EXPECT_TRUE(f.posts().queue().empty());
}

TEST(PostQueue, RedirectedAndNotFoundGiveUpAtOnce) {
    PostFixture f;
    Announcements heard(&f.posts());
    // The moved record is a null post, which would not leave the queue without this.
    OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
    f.answer("elsewhere");
    f.local.service().script({.method = "POST",
                              .path = "/ostrana/moved",
                              .status = 302,
                              .redirectTo = f.local.url("ostrana/elsewhere")});
    Record moved = f.nullPost("moved");
    f.posts().scheduleDataForPost(moved);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(notifiedStatus(heard.heard[0]), 0);
    // One request was sent, yet the count stands at 2, the value that marks a record as given up.
    // The redirect is therefore neither followed by a retry nor taken as a delivery, although its
    // target would answer 200.
    EXPECT_EQ(moved->networkOpAttemptCount(), 2);
    EXPECT_EQ(f.sent("moved"), 1u);
    EXPECT_EQ(f.posts().queue().size(), 1u);

    // A 404 whose body is cut short ends as not found.
    f.local.service().script({.method = "POST",
                              .path = "/ostrana/lost",
                              .status = 404,
                              .body = std::string(200, 'x'),
                              .dropAfterBodyBytes = 5});
    Record lost = f.record("lost");
    f.posts().scheduleDataForPost(lost);
    ASSERT_TRUE(heard.waitFor(2));
    // The broken transfer alone would look like a dropped connection, which is retried. The 404
    // decides instead, so there is one request and the count goes straight to 2.
    EXPECT_EQ(f.sent("lost"), 1u);
    EXPECT_EQ(lost->networkOpAttemptCount(), 2);
}

TEST(PostQueue, GoneRemovesEveryRecordOfTheUrlAndIsAnnouncedOnlyOnASecondAttempt) {
    PostFixture f;
    Announcements heard(&f.posts());
    f.answer("gone", 410);
    Record first = f.record("gone"), twin = f.record("gone");
    // Both records must be queued before the first leaves. Otherwise the 410 could arrive before
    // the twin is there, and its removal would prove nothing.
    f.posts().stopPosting();
    f.posts().scheduleDataForPost(first);
    f.posts().scheduleDataForPost(twin);
    f.posts().startPosting();
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
    // Leaves time for a late announcement to show up before the list is found empty.
    f.test.advance(0.5);
    EXPECT_TRUE(heard.heard.empty());

    // First a 500, then a 410 on the second attempt: removed, and said to be given up.
    f.answer("again", 410);
    // Added after the 410 but limited to one use, so the first attempt gets 500 and the second
    // falls through to 410.
    f.local.service().script(
        {.method = "POST", .path = "/ostrana/again", .status = 500, .times = 1});
    Record again = f.record("again");
    f.posts().scheduleDataForPost(again);
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(notifiedStatus(heard.heard[0]), 0);
    EXPECT_EQ(f.sent("again"), 2u);
    EXPECT_TRUE(f.posts().queue().empty());
}

TEST(PostQueue, AvoidingBackgroundActivityStopsEveryPassButTheFileIsStillWritten) {
    PostFixture f;
    f.answer("*");
    auto& session = OvPrivateSession::sharedInstance();
    session.activateOstranaSetting(OvPrivateSession::AvoidBackgroundActivity, "YES");
    Record r = f.record("held");
    f.posts().scheduleDataForPost(r);
    // A network change would otherwise start a pass, as the retry test shows; here the setting has
    // to hold it back.
    announceNetworkChange();
    EXPECT_FALSE(r->networkOpInProgress());
    // 3.1 seconds is just past the three-second delay of the timed write.
    f.test.advance(3.1);
    f.posts().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{*r->url()});
    session.disableAvoidBackgroundActivity();
    EXPECT_TRUE(r->networkOpInProgress()) << "storing NO starts the queue";
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
    EXPECT_EQ(f.sent("held"), 1u);
}

TEST(PostQueue, AScheduledRecordIsOnDiskAtOnceAndTheNewsFlagThreeSecondsLater) {
    PostFixture f;
    f.answer("*", 500);
    Record r = f.record("kept");
    f.posts().scheduleDataForPost(r);
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{*r->url()}) << "before it is sent";
    ASSERT_TRUE(f.settled(r));
    // Opens a second data store on the same file, so the answer is what has been written and not
    // what the shared store holds in memory.
    auto newsFlag = [] {
        OvDataStore fromFile(OvDataStore::sharedInstance().file());
        return fromFile.dictionary()[OvAsyncPostManager::kSeenNewsKey];
    };
    // The two steps enclose the three-second delay: at 2.9 the flag is still absent, at 2.9 + 0.2
    // = 3.1 it is there. Absent and stored as false are told apart, by isNone() and by comparison
    // with false.
    f.test.advance(2.9);
    f.posts().waitForBackgroundWrite();
    EXPECT_TRUE(newsFlag().isNone());
    f.test.advance(0.2);
    f.posts().waitForBackgroundWrite();
    EXPECT_EQ(f.urlsOnDisk(), std::vector<std::string>{*r->url()});
    EXPECT_EQ(newsFlag(), platform::Value(false));
}

TEST(PostQueue, AfterARestartGivenUpRecordsPostAgainAndNoCacheRecordsAreDropped) {
    PostFixture f;
    Announcements heard(&f.posts());
    f.answer("*", 500);
    Record kept = f.record("kept"), token = f.record("token");
    token->setDoNotCacheOverride(true);
    f.posts().scheduleDataForPost(kept);
    f.posts().scheduleDataForPost(token);
    ASSERT_TRUE(heard.waitFor(2));
    f.test.advance(3.1);
    f.posts().waitForBackgroundWrite();
    // The token is in the file as well. It is left out when the file is read back, not when it is
    // written.
    EXPECT_EQ(f.urlsOnDisk().size(), 2u);

    // Killed, restarted: the file is read back, its records retried, the token left out.
    f.local.service().clearScripts();
    f.answer("*");
    f.restart(false);
    ASSERT_EQ(f.posts().queue().size(), 1u);
    EXPECT_EQ(f.posts().queue()[0]->url(), kept->url());
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
    // Two failed attempts before the kill and one success after it make 3. The token stays at its
    // 2 because the restarted queue does not know it.
    EXPECT_EQ(f.sent("kept"), 3u);
    EXPECT_EQ(f.sent("token"), 2u);
}

TEST(PostQueue, AnOrderlyRestartRightAfterASuccessDoesNotSendItAgain) {
    PostFixture f;
    f.answer("*");
    Record r = f.record("once");
    f.posts().scheduleDataForPost(r);
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
    f.restart(true);
    EXPECT_TRUE(f.posts().queue().empty());
    // Four seconds go past the write delay, so a record wrongly brought back would have had time
    // to be sent.
    f.test.advance(4);
    EXPECT_EQ(f.sent("once"), 1u);
}

TEST(PostQueue, TheNewsWatchStopsAtTheFirstProfilePageAndIsRemembered) {
    PostFixture f;
    auto& posts = f.posts();
    EXPECT_FALSE(posts.haveSeenGlobalNews());
    std::string profile = f.local.url("lite/profile.ouid");
    auto& fetches = OvFetchManager::sharedInstance();
    // An announcement made by hand with status 2, a kept copy with a new request still queued. It
    // must not end the watch; the page really received below does.
    platform::NotificationCenter::defaultCenter().post(
        profile, &fetches, platform::Value::dictionary().set("url", profile).set("status", 2));
    EXPECT_FALSE(posts.haveSeenGlobalNews());
    fetches.queueServerData(std::make_shared<OvUIDescription>(profile, 10, 0), 10, 0);
    ASSERT_TRUE(LocalService::waitUntil([&] { return posts.haveSeenGlobalNews(); }));
    // The observer is taken away once the page has come, so later profile pages cost the queue
    // nothing.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(profile), 0u);
    f.test.advance(3.1);
    posts.waitForBackgroundWrite();
    f.restart(true);
    // Asked through the fixture again: the local reference posts still names the released
    // instance.
    EXPECT_TRUE(f.posts().haveSeenGlobalNews());
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(profile), 0u);
}

TEST(PostQueue, AKilledClientWithPostsInFlightSendsThemAgainAfterItsRestart) {
    PostFixture f;
    // The two-second answers keep a and b unanswered at the service until the client is dropped.
    f.answer("*", 200, 2);
    Record a = f.record("a"), b = f.record("b"), c = f.record("c");
    for (const auto& r : {a, b, c})
        f.posts().scheduleDataForPost(r);
    EXPECT_TRUE(a->networkOpInProgress() && b->networkOpInProgress());
    // Both have reached the service, which holds its answers back, before the client dies.
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.sent("a") == 1 && f.sent("b") == 1; }));
    f.test.advance(3.1);
    f.posts().waitForBackgroundWrite();
    // A record under way stays in the file until its answer is heard, so all three are there for
    // the restarted client.
    EXPECT_EQ(f.urlsOnDisk().size(), 3u);

    f.local.service().clearScripts();
    f.answer("*");
    f.restart(false);
    ASSERT_EQ(f.posts().queue().size(), 3u);
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.posts().queue().empty(); }));
    EXPECT_GE(f.sent("a"), 2u);
    EXPECT_GE(f.sent("b"), 2u);
    // Two posts run at once, so c was still waiting when the client was killed and goes out for
    // the first time after the restart.
    EXPECT_EQ(f.sent("c"), 1u);
    f.test.advance(3.1);
    f.posts().waitForBackgroundWrite();
    EXPECT_TRUE(f.urlsOnDisk().empty());
}

TEST(PostQueue, DroppedConnectionsAndGarbageAnswersLoseNothing) {
    PostFixture f;
    Announcements heard(&f.posts());
    f.answer("dropped");
    // Used up by the first attempt; the retry then meets the plain 200 scripted before it.
    f.local.service().script(
        {.method = "POST", .path = "/ostrana/dropped", .dropBeforeResponse = true, .times = 1});
    f.local.service().script({.method = "POST", .path = "/ostrana/garbage", .body = "\x01{{{"});
    Record dropped = f.record("dropped"), garbage = f.record("garbage");
    f.posts().scheduleDataForPost(dropped);
    f.posts().scheduleDataForPost(garbage);
    ASSERT_TRUE(heard.waitFor(2));
    for (const auto& n : heard.heard)
        EXPECT_EQ(notifiedStatus(n), 1) << n.name;
    EXPECT_EQ(f.sent("dropped"), 2u);
    EXPECT_EQ(f.sent("garbage"), 1u) << "the service took it, whatever it answered";
    EXPECT_TRUE(f.posts().queue().empty());
}
