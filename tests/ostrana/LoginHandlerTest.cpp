/*
 * Checks the terms flag, first-opening hook, login cookie test and activation timer of the login
 * handler against a running session and a local HTTP service. A LoginFixture comes first in each
 * test, because the handler, data store, post manager and fetch manager are reached as shared
 * singletons that need the host and session behind them. Actions go in through the handler, a
 * fetched page or a posted notification. Results are read back from the handler, from the store in
 * memory, or from a second store that loads the same file, which tells a cached or unsaved change
 * from a written one.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Clock.h"
#include "platform/net/CookieStore.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using socialtest::pageEnvelope;
using testsupport::LocalService;

namespace {

// Members are built in declaration order and destroyed in reverse, so the test host exists before
// the service that takes it and outlives it. The session starts in the constructor body, once all
// three members are there.
struct LoginFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    LoginFixture() { socialtest::startSession(host, local); }
    OvLoginHandler& login() { return OvLoginHandler::sharedInstance(); }
    platform::Value stored(const char* key) {
        // An independent reader: the DataStore's file as the next launch reads it.
        OvDataStore fromFile(OvDataStore::sharedInstance().file());
        // The second store is filled from disk alone, so a change held only in the shared store's
        // memory does not show up here.
        fromFile.readFromFile();
        return fromFile.dictionary()[key];
    }
    /// A notification whose record failed once more than it may: given up, waiting.
    std::shared_ptr<OvAbstractServerData> givenUpPost(const std::string& path) {
        // The script wants a path with a leading slash while url() is given the bare one, so
        // callers pass "ostrana/first" without it.
        local.service().script({.method = "POST", .path = "/" + path, .status = 500});
        auto record = std::make_shared<OvAbstractServerData>();
        record->setDataType(static_cast<int>(ServerDataType::Leaderboard));
        record->setUrl(local.url(path));
        record->setPostData(OvAbstractServerData::Data{'{', '}'});
        auto& posts = OvAsyncPostManager::sharedInstance();
        posts.scheduleDataForPost(record);
        // Both conditions count: with two attempts made and a transfer still in progress, the
        // second failure would not have come in yet.
        EXPECT_TRUE(LocalService::waitUntil([&] {
            return record->networkOpAttemptCount() == 2 && !record->networkOpInProgress();
        }));
        return record;
    }
    // Expiry and window times are taken relative to this clock, the one that the tests move
    // forward.
    double now() const { return platform::Clock::current().absoluteTime(); }
};

} // namespace

TEST(LoginHandler, StoredFlagsAreReadThroughTheirBooleanReadingAndCached) {
    LoginFixture f;
    struct Case {
        platform::Value value;
        bool reads;
    };
    // A number reads true when it is not zero, so 2.5 is true. A string reads false even when it
    // says "YES", and a missing entry reads false.
    const Case cases[] = {{true, true},   {1, true},   {0, false},
                          {"YES", false}, {{}, false}, {2.5, true}};
    for (const auto& c : cases) {
        // Releasing the handler drops its cached answer. Without this, the true from the first
        // case would still be given when the stored value is 0.
        OvLoginHandler::releaseSharedInstance();
        if (c.value.isNone())
            OvDataStore::sharedInstance().dictionary().erase(OvLoginHandler::kTosAcceptedKey);
        else
            OvDataStore::sharedInstance().dictionary().set(OvLoginHandler::kTosAcceptedKey,
                                                           c.value);
        EXPECT_EQ(f.login().isUserTOSAccepted(), c.reads) << c.value.describe();
    }
    // The cache answers from now on, whatever the store holds.
    OvDataStore::sharedInstance().dictionary().set(OvLoginHandler::kTosAcceptedKey, false);
    // The last case, 2.5, left a cached true, so the false just stored behind the handler's back
    // goes unnoticed.
    EXPECT_TRUE(f.login().isUserTOSAccepted());
    // Declining through the handler changes both sides: the cached answer turns false and the file
    // holds false.
    f.login().tosWereDeclined();
    EXPECT_FALSE(f.login().isUserTOSAccepted());
    EXPECT_EQ(f.stored(OvLoginHandler::kTosAcceptedKey), platform::Value(false));
}

TEST(LoginHandler, TheFirstOpeningRetriesAndStartsThePostQueueOnceOnly) {
    LoginFixture f;
    auto record = f.givenUpPost("ostrana/first");
    EXPECT_FALSE(f.login().hasActivatedUI());
    // The 500 answer for this path has to go before the new script is added, so that the retry
    // meets a success.
    f.local.service().clearScripts();
    f.local.service().script({.method = "POST", .path = "/ostrana/first", .body = ""});
    f.login().uiHasBeenActivated();
    EXPECT_TRUE(f.login().hasActivatedUI());
    EXPECT_EQ(f.stored(OvLoginHandler::kUiActivatedKey), platform::Value(true));
    // The queue empties once the given-up record has been delivered, which shows that the opening
    // gave it another attempt.
    ASSERT_TRUE(LocalService::waitUntil(
        [] { return OvAsyncPostManager::sharedInstance().queue().empty(); }));

    auto second = f.givenUpPost("ostrana/second");
    f.login().uiHasBeenActivated();
    // Gives a wrongly scheduled retry time to start before the attempt count is compared.
    f.test.advance(1);
    EXPECT_EQ(second->networkOpAttemptCount(), 2) << "the second opening retries nothing";
    EXPECT_EQ(OvAsyncPostManager::sharedInstance().queue().size(), 1u);
}

TEST(LoginHandler, TheTermsFollowTheLastTermsPageFetchedWithStatusOne) {
    LoginFixture f;
    auto& manager = OvFetchManager::sharedInstance();
    // Asking for the handler creates it, so it exists before the first page arrives and can learn
    // of the fetch.
    f.login();
    // Queues a page for the query and waits until the manager reports status 1 for its URL. The
    // result is false if that does not happen in time, which stops the test at the ASSERT.
    auto fetch = [&](const std::string& query) {
        std::string url = f.local.url("lite/terms.ouid?" + query);
        manager.queueServerData(std::make_shared<OvUIDescription>(url, 10, 0), 10, 0);
        return LocalService::waitUntil([&] { return manager.statusForURL(url) == 1; });
    };
    // The scripted path has no query, so this one answer serves all three fetches and only the
    // query tells them apart.
    f.local.service().script({.path = "/lite/terms.ouid", .body = pageEnvelope("{}")});
    ASSERT_TRUE(fetch("termsAccepted=true"));
    EXPECT_TRUE(f.login().isUserTOSAccepted());
    EXPECT_EQ(f.stored(OvLoginHandler::kTosAcceptedKey), platform::Value(true));
    ASSERT_TRUE(fetch("termsAccepted=false"));
    EXPECT_FALSE(f.login().isUserTOSAccepted());
    // The flag is already false here, so this shows that an unrelated query set to true does not
    // turn it on.
    ASSERT_TRUE(fetch("other=true"));
    EXPECT_FALSE(f.login().isUserTOSAccepted());

    // Another status, or another sender, changes nothing.
    std::string url = f.local.url("lite/terms.ouid?termsAccepted=true");
    // Both posts name a URL with termsAccepted=true and differ from a real fetch in one point
    // each: the first has status 2, the second has the fixture as its sender. Either one would
    // flip the flag if that point were not checked.
    platform::NotificationCenter::defaultCenter().post(
        url, &manager, platform::Value::dictionary().set("url", url).set("status", 2));
    platform::NotificationCenter::defaultCenter().post(
        url, &f, platform::Value::dictionary().set("url", url).set("status", 1));
    EXPECT_FALSE(f.login().isUserTOSAccepted());
}

TEST(LoginHandler, SignedInMeansALiveRememberMeCookieForTheLiteBaseUrl) {
    LoginFixture f;
    auto jar = OvPrivateSession::sharedInstance().cookieStore();
    auto cookie = [&](std::string name, std::optional<double> expires, std::string domain) {
        platform::Cookie c;
        c.name = std::move(name);
        c.value = "v";
        c.domain = std::move(domain);
        c.expires = expires;
        return c;
    };
    EXPECT_FALSE(f.login().isUserLoggedIn());
    jar->setCookie(cookie(OvLoginHandler::kLoginCookie, std::nullopt, "127.0.0.1"));
    EXPECT_FALSE(f.login().hasValidLoginCookie()) << "a cookie without expiry does not count";
    // These two cookies are still alive and each misses in one respect, the first in its name and
    // the second in its domain.
    jar->setCookie(cookie("REMEMBER_ME", f.now() + 3600, "127.0.0.1"));
    jar->setCookie(cookie(OvLoginHandler::kLoginCookie, f.now() + 3600, "localhost"));
    EXPECT_FALSE(f.login().hasValidLoginCookie()) << "another name, another host";
    jar->setCookie(cookie(OvLoginHandler::kLoginCookie, f.now() + 1, "127.0.0.1"));
    EXPECT_TRUE(f.login().isUserLoggedIn());
    // The cookie had one second left, so moving two seconds on puts its expiry one second in the
    // past.
    f.test.clock().advance(2);
    EXPECT_FALSE(f.login().isUserLoggedIn()) << "expired a second ago";
}

TEST(LoginHandler, TheTwelveHourWindow) {
    LoginFixture f;
    auto& store = OvDataStore::sharedInstance();
    EXPECT_TRUE(f.login().isFirstUiActivationToday());
    // The window is 12 * 3600 = 43200 seconds. A start 43199 seconds ago is still inside it, while
    // 43201 further down is past it.
    store.dictionary().set(OvLoginHandler::kUiActivatedTimerKey, f.now() - 43199);
    EXPECT_FALSE(f.login().isFirstUiActivationToday());
    // Compared exactly below, which relies on the clock standing still between calls to now().
    double older = f.now() - 43199;
    f.login().setIsFirstUiActivationToday(false);
    EXPECT_EQ(store.dictionary()[OvLoginHandler::kUiActivatedTimerKey].realValue(), older)
        << "a running window keeps its start";
    store.dictionary().set(OvLoginHandler::kUiActivatedTimerKey, f.now() - 43201);
    EXPECT_TRUE(f.login().isFirstUiActivationToday());
    // The old window has run out, so this call writes a new start, the present time, to the file.
    f.login().setIsFirstUiActivationToday(false);
    EXPECT_EQ(f.stored(OvLoginHandler::kUiActivatedTimerKey).realValue(), f.now());
    // Setting true removes the stored start instead of writing one, so the next opening counts as
    // the first again.
    f.login().setIsFirstUiActivationToday(true);
    EXPECT_TRUE(f.login().isFirstUiActivationToday());
    EXPECT_TRUE(f.stored(OvLoginHandler::kUiActivatedTimerKey).isNone());
    store.dictionary().set(OvLoginHandler::kUiActivatedTimerKey, "soon");
    EXPECT_TRUE(f.login().isFirstUiActivationToday()) << "a value that is not a time is none";
}

TEST(LoginHandler, ASwitchedUserLosesTheTermsStartsAWindowAndIsAnnounced) {
    LoginFixture f;
    f.login().tosWereAccepted();
    std::vector<std::string> statuses;
    // The vector's address serves as the observer's identity. The callback writes into that
    // vector, so the observer must be removed before the test returns.
    platform::NotificationCenter::defaultCenter().addObserver(
        &statuses, OvLoginHandler::kUserChangeNotification, [&](const platform::Notification& n) {
            statuses.push_back(n.userInfo["status"].stringValue());
        });
    // Switching drops the accepted terms and starts the twelve-hour window, so the new user's
    // first activation already counts as made.
    f.login().userWasSwitched();
    EXPECT_FALSE(f.login().isUserTOSAccepted());
    EXPECT_FALSE(f.login().isFirstUiActivationToday());
    f.login().userWasSignedOut();
    EXPECT_EQ(statuses, (std::vector<std::string>{"switched", "signout"}));
    platform::NotificationCenter::defaultCenter().removeObserver(&statuses);
}
