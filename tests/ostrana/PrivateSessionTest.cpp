/*
 * Checks the session singleton from start-up to shutdown: the user's identity and its changes,
 * stored settings, cookies, orientation, and the other singletons it drives. The tests compare
 * three views: what the singletons hold in memory, what the files in the documents folder hold,
 * and what the local service heard. A TestHost comes first in each test, since the paths, clock
 * and settings used later belong to it. A new launch is imitated by releasing singletons and
 * starting the session again, so that state has to come back from the files. The identity tests
 * also cut a change short in a forked process and expect the next start to finish it.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"
#include "support/IndependentPlist.h"

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"
#include "ostrana/core/OvRecordArchive.h"
#include "ostrana/core/OvSharedInstances.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/core/OvUniqueId.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ChildProgram.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using platform::Log;
using platform::Value;
using socialtest::Outcomes;
using testsupport::LocalService;

namespace {

/// The DataStore file as the property-list reader alone sees it.
Value storedSessionFields() {
    // The file is read anew at each call and the shared data store is not asked, so a field shows
    // up here once it has been written. If the file cannot be read the result is an empty Value,
    // in which the lookups made by the tests find nothing.
    auto root = platform::PropertyList::readFile(platform::Paths::documents() / "DataStore");
    return root ? (*root)["$fields"] : Value();
}

std::optional<std::string> storedUserId() {
    // The id is not a plain string in the file but an archived OvUniqueId, so it has to be
    // decoded. Nothing is returned when the field does not hold such an archive.
    auto archive = platform::Archive::fromValue(storedSessionFields()["userid"], "OvUniqueId");
    if (!archive)
        return std::nullopt;
    return OvUniqueId::initWithCoder(*archive).uid();
}

// Makes a record that a test sends itself with initiateGetWithDelegate(). It is not queued in the
// fetch manager, so these requests show the identity headers without the cache taking part.
std::shared_ptr<OvAbstractServerData> fetchedPage(std::string url) {
    auto record = std::make_shared<OvAbstractServerData>();
    record->setDataType(static_cast<int>(ServerDataType::UiDescription));
    record->setUrl(std::move(url));
    return record;
}

} // namespace

TEST(PrivateSession, AStartWithTheSettingsKeepsTheIdentityAndMarksTheFirstRun) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    // The capture begins before the session starts, so the search for the secret and the salt
    // below covers the start-up lines too.
    Log::Capture log;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    // validateSession() answers with the reason for a failure, so false means that there is none.
    EXPECT_FALSE(session.validateSession());
    EXPECT_TRUE(session.shouldClearFetchManagerOnStartup());
    Value fields = storedSessionFields();
    EXPECT_EQ(fields["firstrun"], Value("YES"));
    EXPECT_TRUE(fields["appinstalldate"].dateValue());
    auto userId = storedUserId();
    ASSERT_TRUE(userId);
    EXPECT_EQ(userId->size(), 36u);
    EXPECT_EQ(session.userID(), userId);
    EXPECT_EQ(log.count("Session activation failed"), 0u);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(LocalService::kApplicationSecret), std::string::npos) << line;
        EXPECT_EQ(line.find(LocalService::kSalt1), std::string::npos) << line;
    }

    test.advance(0.01); // the queued post-initialisation
    // The count is written by work queued during the start, which runs when the clock advances;
    // read before that step it would not yet be there.
    EXPECT_EQ(storedSessionFields()["sessioncountsinceappinstall"].intValue(), 1);
    EXPECT_DOUBLE_EQ(storedSessionFields()["lastviewedtime"].realValue(),
                     session.lastViewedOstranaTimestamp());
    EXPECT_EQ(session.newstabActivationDelay(), -1.0);

    // The next launch finds the same user and sends it.
    std::string first = *userId;
    // The data store has to go along with the two session objects. If it stayed, the id could come
    // from its memory and the test would not show that the file kept it.
    OvPrivateOstranaTrimwellSession::releaseSharedInstance();
    OvPrivateSession::releaseSharedInstance();
    OvDataStore::releaseSharedInstance();
    socialtest::startSession(host, local);
    EXPECT_EQ(OvPrivateSession::sharedInstance().userID(), first);
    Outcomes outcomes;
    auto record = fetchedPage(local.url("lite/profile.ouid"));
    record->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    ASSERT_EQ(local.service().requests().size(), 1u);
    // The user id is checked where it matters, in the header the service received, and not just in
    // the new session.
    EXPECT_EQ(local.service().requests()[0].header("x-ostrana-userid"), first);
}

TEST(PrivateSession, WithoutTheSettingsTheSessionSaysSoOnceAndStaysOff) {
    testsupport::TestHost test;
    socialtest::Host host;
    Log::Capture log;
    // No LocalService is set up here, so the settings hold no application id and the start has to
    // fail on that.
    OstranaTrimwellSession::initWithAppID(platform::Settings::get("ostrana.applicationId"), &host,
                                          2.1, std::string("ttmr_02"),
                                          platform::Settings::get("ostrana.applicationSecret"));
    // Two minutes give a repeated attempt time to log the message a second time; the count must
    // still be 1.
    test.advance(120);
    EXPECT_EQ(log.count("Ostrana Error:  Session activation failed - The application ID is unset"),
              1u);
    auto& session = OvPrivateSession::sharedInstance();
    EXPECT_EQ(session.validateSession(), "The application ID is unset");
    Value fields = storedSessionFields();
    // A failed start must not mark the first run, or the later successful one would no longer
    // count as the first.
    EXPECT_FALSE(fields.contains("firstrun"));
    EXPECT_FALSE(fields.contains("appinstalldate"));
    EXPECT_EQ(session.getReachability()->currentReachabilityStatus(), 0) << "no service host";

    // An id without a theme is the second way to fail.
    session.sessionActivatedWithAppID(std::string("app"), nullptr, 2.1, std::nullopt, std::nullopt);
    // The id given here gets past the first failure; the null theme is what is reported now.
    EXPECT_TRUE(log.contains("Session activation failed - The theme is not setup"));
}

TEST(PrivateSession, AChangedIdentityGetsANewSignatureAndLosesTheLoginCookiesOfTheHost) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script(
        {.path = "/lite/login",
         .body = "{}",
         .headers = {{"Set-Cookie", "JSESSIONID=j; Path=/; Secure"},
                     {"Set-Cookie", "REMEMBER_ME=r; Max-Age=86400; Path=/"},
                     {"Set-Cookie", "SPRING_SECURITY_REMEMBER_ME_COOKIE=s; Max-Age=86400; Path=/"},
                     {"Set-Cookie", "theme=dark; Max-Age=86400; Path=/"}}});
    auto& session = OvPrivateSession::sharedInstance();
    auto jar = session.cookieStore();
    // Has the name of a login cookie but belongs to another host, so it shows whether the clearing
    // looks at the host as well as at the name.
    jar->setCookie({.name = "JSESSIONID", .value = "other", .domain = "other.test", .path = "/"});
    Outcomes outcomes;
    auto login = fetchedPage(local.url("lite/login"));
    login->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    // Four cookies from the answer and the one set by hand.
    EXPECT_EQ(jar->cookies().size(), 5u);
    // Copied now, because the change of identity below discards the signature, and the new one has
    // to be compared with it.
    std::string oldSecret = *session.identity().secret();

    session.activateOstranaSetting(OvPrivateSession::SpoofUserId, std::string("tester-7"));
    EXPECT_FALSE(session.identity().secret()) << "the kept signature is gone";
    std::vector<std::string> left;
    for (const auto& cookie : jar->cookies())
        left.push_back(cookie.name + "@" + cookie.domain);
    // Three login cookies of the service host are gone. The other host's cookie survives by its
    // domain and the theme cookie by its name.
    EXPECT_EQ(left, (std::vector<std::string>{"JSESSIONID@other.test", "theme@127.0.0.1"}));
    // A second store opened on the same file. The jar holds two cookies, but the one for
    // other.test has no expiry and lives in memory only, which leaves 1 on file.
    platform::CookieStore reread(platform::Paths::documents() / "Cookies");
    EXPECT_EQ(reread.cookies().size(), 1u) << "only the lasting theme cookie is on file";

    auto next = fetchedPage(local.url("lite/profile.ouid"));
    next->initiateGetWithDelegate(&outcomes);
    // The outcomes object keeps counting from the login request, so the second answer is awaited
    // as number 2.
    ASSERT_TRUE(outcomes.waitFor(2));
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].header("x-ostrana-userid"), "tester-7");
    EXPECT_NE(seen[1].header("x-ostrana-secret"), oldSecret);
    EXPECT_EQ(seen[1].signature, RecordedRequest::Signature::Valid);
    // The other host's JSESSIONID is still in the jar but is not sent to the service.
    EXPECT_EQ(seen[1].header("Cookie"), "theme=dark");
    EXPECT_EQ(storedSessionFields()["spoofuserid"], Value("tester-7"));
}

TEST(PrivateSession, EveryIdentityResetDropsTheOldPagesAndStartsTheDayAfresh) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    auto& fetch = OvFetchManager::sharedInstance();
    auto& login = OvLoginHandler::sharedInstance();
    // A page kept in the permanent cache and its file, as the player's own start page is.
    const std::string page = "/lite/mine.ouid";
    // The word "basedata" in the envelope is what puts the page in the permanent cache. Without it
    // the checks on that cache and on the file would have nothing to find.
    local.service().script(
        {.path = page, .body = socialtest::pageEnvelope(R"({"cache": "basedata", "t": 1})")});
    // local.url() is given paths without the leading slash, so "/lite/mine.ouid" is cut to
    // "lite/mine.ouid".
    const std::string url = local.url(page.substr(1));
    // A page the service refuses stays queued, waiting for the network to change.
    const std::string waiting = local.url("lite/refused.ouid");
    local.service().script({.path = "/lite/refused.ouid", .status = 500});
    const std::string cacheFile = fetch.file().string();

    struct Case {
        int setting;
        std::optional<std::string> value;
    };
    // Each setting takes part in the identity, whether it is given a value or cleared. SpoofUserId
    // stands last because the request after the loop is expected to carry "tester-8".
    const Case cases[] = {{OvPrivateSession::SpoofUdid, "udid-1"},
                          {OvPrivateSession::SpoofUuid, "uuid-1"},
                          {OvPrivateSession::UdidEnabled, "YES"},
                          {OvPrivateSession::UuidEnabled, std::nullopt},
                          {OvPrivateSession::SpoofUserId, "tester-8"}};
    // What the next launch would find in the cache file.
    auto pagesOnFile = [&] {
        std::vector<std::string> urls;
        for (const auto& record :
             OvRecordArchive::readFile(cacheFile, "Fetch cache", OvFetchManager::kMaxFileBytes)
                 .records)
            urls.push_back(record->url().value_or(""));
        return urls;
    };
    // Number of requests the page should have caused so far. It grows by one each round, because
    // the reset before it dropped the page; a page that survived would be answered from the cache
    // and leave the count behind.
    std::size_t asked = 0;
    for (const auto& c : cases) {
        fetch.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
        ASSERT_TRUE(LocalService::waitUntil([&] { return fetch.statusForURL(url) == 1; }));
        EXPECT_EQ(socialtest::requestsFor(local, page), ++asked);
        // The cache file is written after a delay and in the background. The clock is moved just
        // past the delay, then the write is awaited, so the file is complete when it is read.
        test.advance(OvFetchManager::kWriteDelay + 0.1);
        fetch.waitForBackgroundWrite();
        // Makes sure the page is on file before the reset. Without this an empty file afterwards
        // would prove nothing.
        ASSERT_EQ(pagesOnFile(), std::vector<std::string>{url}) << c.setting;
        if (asked == 1) { // and as a reader that shares nothing with the client sees it
            ASSERT_NE(dumpIndependently(cacheFile).find(url), std::string::npos);
        }
        fetch.queueServerData(std::make_shared<OvUIDescription>(waiting, 0, 0), 10, 0);
        // Waits until the refused page has used both attempts and is idle but still queued. The
        // reset then meets a record that is waiting, not one with a request under way.
        ASSERT_TRUE(LocalService::waitUntil([&] {
            auto queued = fetch.serverDataForURL(waiting);
            return queued && queued->networkOpAttemptCount() == 2 && !queued->networkOpInProgress();
        }));
        // Set to false by hand so that the reset has something to turn back.
        login.setIsFirstUiActivationToday(false);
        ASSERT_FALSE(login.isFirstUiActivationToday());

        session.activateOstranaSetting(c.setting, c.value);
        EXPECT_FALSE(fetch.serverDataForURL(url)) << c.setting;
        EXPECT_TRUE(fetch.permanentCache().empty()) << c.setting;
        // This covers the refused page, which was in the queue and not in the cache.
        EXPECT_TRUE(fetch.fetchQueue().empty()) << "fetching stopped, " << c.setting;
        EXPECT_TRUE(login.isFirstUiActivationToday()) << c.setting;
        // The emptied cache reaches the file: the next launch does not bring the page back.
        test.advance(OvFetchManager::kWriteDelay + 0.1);
        fetch.waitForBackgroundWrite();
        EXPECT_TRUE(pagesOnFile().empty()) << c.setting;
    }
    EXPECT_EQ(dumpIndependently(cacheFile).find(url), std::string::npos);
    // The page is asked for again, for the identity now in use.
    fetch.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
    ASSERT_TRUE(LocalService::waitUntil([&] { return fetch.statusForURL(url) == 1; }));
    auto seen = local.service().requests();
    // The loop made five requests, one for each setting, so this is the sixth.
    ASSERT_EQ(socialtest::requestsFor(local, page), asked + 1);
    EXPECT_EQ(seen.back().header("x-ostrana-userid"), "tester-8");
    EXPECT_EQ(seen.back().signature, RecordedRequest::Signature::Valid);
}

namespace {

// The pages a start would find in the fetch manager's cache file.
std::vector<std::string> pagesOnCacheFile() {
    std::vector<std::string> urls;
    // The file is named directly, so looking at it does not need a fetch manager, and the tests
    // can check it whichever instance is alive.
    auto file = platform::Paths::documents() / "FetchManager";
    for (const auto& record :
         OvRecordArchive::readFile(file, "Fetch cache", OvFetchManager::kMaxFileBytes).records)
        urls.push_back(record->url().value_or(""));
    return urls;
}

// What a player leaves for the next one: their start page in the cache and its file, a
// lasting login cookie, and the day's first activation behind them. Answers the page's URL.
std::string oldPlayersTraces(testsupport::TestHost& test, LocalService& local) {
    // Needs a started session. The expectations here do not stop the test, so the callers get a
    // URL back even when one of them fails.
    auto& fetch = OvFetchManager::sharedInstance();
    local.service().script({.path = "/lite/mine.ouid",
                            .body = socialtest::pageEnvelope(R"({"cache": "basedata", "t": 1})")});
    const std::string url = local.url("lite/mine.ouid");
    fetch.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
    EXPECT_TRUE(LocalService::waitUntil([&] { return fetch.statusForURL(url) == 1; }));
    test.advance(OvFetchManager::kWriteDelay + 0.1);
    fetch.waitForBackgroundWrite();
    EXPECT_EQ(pagesOnCacheFile(), std::vector<std::string>{url});
    // The expiry one day ahead is needed: a cookie without one ends with the session and is not
    // written to the file, so the next start would have nothing to clear.
    OvPrivateSession::sharedInstance().cookieStore()->setCookie(
        {.name = "REMEMBER_ME",
         .value = "r",
         .domain = "127.0.0.1",
         .expires = platform::Clock::current().absoluteTime() + 86400});
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(false);
    return url;
}

// The next start finds none of the old player's traces, and the page is asked for again for
// the new player.
void expectNoTracesAfterTheNextStart(socialtest::Host& host, LocalService& local,
                                     const std::string& url) {
    // Drops the singletons that still hold the old player's state in memory. From here on the new
    // session knows just what the files tell it.
    OvSharedInstances::releaseAll();
    socialtest::startSession(host, local);
    // The mark must be gone once the clearing is finished, or each further start would clear the
    // new player's pages again.
    EXPECT_FALSE(storedSessionFields().contains("identityresetpending"));
    EXPECT_TRUE(pagesOnCacheFile().empty());
    EXPECT_TRUE(OvLoginHandler::sharedInstance().isFirstUiActivationToday());
    platform::CookieStore reread(platform::Paths::documents() / "Cookies");
    EXPECT_TRUE(reread.cookies().empty()) << "the login cookie is gone from the file";
    auto& fetch = OvFetchManager::sharedInstance();
    EXPECT_FALSE(fetch.serverDataForURL(url));
    // The old player's own request is already in the record, so the new one is counted from here.
    std::size_t before = socialtest::requestsFor(local, "/lite/mine.ouid");
    fetch.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
    ASSERT_TRUE(LocalService::waitUntil([&] { return fetch.statusForURL(url) == 1; }));
    ASSERT_EQ(socialtest::requestsFor(local, "/lite/mine.ouid"), before + 1);
    // Fixed to "tester-9": a caller must have changed the user id to that value before calling.
    EXPECT_EQ(local.service().requests().back().header("x-ostrana-userid"), "tester-9");
}

// Takes the place of rename() when property lists are written. It fails with EACCES for a target
// named "FetchManager" and passes other targets on, so the data store and the cookies can still be
// saved in the same run.
int failingCacheFileRename(const char* from, const char* to) {
    if (std::filesystem::path(to).filename() == "FetchManager") {
        errno = EACCES;
        return -1;
    }
    return ::rename(from, to);
}

} // namespace

// The keychain forms of the user id, as a host calls them: the id kept in the keychain item,
// found there at the next start, made anew on asking, and every request signed for it.
TEST(PrivateSession, TheKeychainFormsKeepTheUserIdInTheKeychainAndRequestsAreSignedForIt) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    Outcomes outcomes;
    // What the service heard of the next request: its user id and its signature's verdict.
    auto nextRequest = [&] {
        // Forgets earlier requests, so that exactly one is expected below and index 0 is the page
        // just sent.
        local.service().clearRequests();
        auto page = fetchedPage(local.url("lite/profile.ouid"));
        page->initiateGetWithDelegate(&outcomes);
        // One outcomes object serves all calls of this helper, so it waits for one more answer
        // than have been told so far.
        EXPECT_TRUE(outcomes.waitFor(outcomes.told.size() + 1));
        auto seen = local.service().requests();
        EXPECT_EQ(seen.size(), 1u);
        // The size check above reports a failure but goes on, so an empty list must not be
        // indexed. The empty pair then fails the caller's comparison too.
        return seen.empty()
                   ? std::pair<std::string, RecordedRequest::Signature>()
                   : std::pair{seen[0].header("x-ostrana-userid").value_or(""), seen[0].signature};
    };
    // Every leaf of the keychain item, as the independent reader sees it.
    KeychainWrapper item("brackwell", "uniqueid", std::nullopt);
    // Compares the leaf values and ignores their paths, so the check does not depend on how the
    // item is laid out.
    auto keptInKeychain = [&](const std::string& id) {
        for (const auto& [path, value] : readIndependently(item.itemPath()))
            if (value == id)
                return true;
        return false;
    };

    auto fromDataStore = session.userID();
    ASSERT_TRUE(fromDataStore);
    EXPECT_EQ(nextRequest(), std::pair(*fromDataStore, RecordedRequest::Signature::Valid));

    // An empty keychain: a new id is made and kept there; the DataStore's stays as it was.
    session.initialiseUserIdUsingKeychain(std::nullopt);
    auto fromKeychain = session.userID();
    ASSERT_TRUE(fromKeychain);
    EXPECT_NE(fromKeychain, fromDataStore);
    EXPECT_TRUE(keptInKeychain(*fromKeychain));
    // The two places are independent: making an id in the keychain leaves the one in the data
    // store untouched.
    EXPECT_EQ(storedUserId(), fromDataStore);
    EXPECT_EQ(nextRequest(), std::pair(*fromKeychain, RecordedRequest::Signature::Valid));

    // The next start finds it there.
    session.initialiseUserIdUsingDataStore();
    // The step before switched the session to the data store's id. Getting the earlier keychain id
    // back therefore shows that it was read from the item and not left in memory.
    session.initialiseUserIdUsingKeychain(std::nullopt);
    EXPECT_EQ(session.userID(), fromKeychain);
    EXPECT_EQ(nextRequest(), std::pair(*fromKeychain, RecordedRequest::Signature::Valid));

    // Creating always makes another.
    session.createNewUserIdUsingKeychain(std::nullopt);
    auto created = session.userID();
    ASSERT_TRUE(created);
    EXPECT_NE(created, fromKeychain);
    EXPECT_TRUE(keptInKeychain(*created));
    // The item holds one id; the new one has replaced the old, which the next start could no
    // longer find.
    EXPECT_FALSE(keptInKeychain(*fromKeychain));
    EXPECT_EQ(nextRequest(), std::pair(*created, RecordedRequest::Signature::Valid));

    // A group the keychain refuses: the id lasts for this run and the log says so.
    std::filesystem::create_directories(KeychainWrapper::keychainFolder());
    // A plain file takes the place where the group's folder would be, so nothing can be stored
    // beneath it and the write is refused.
    std::ofstream(KeychainWrapper::keychainFolder() / "TEAMX.sharedstore") << "not a folder";
    Log::Capture log;
    session.initialiseUserIdUsingKeychain(std::string("TEAMX.sharedstore"));
    auto unkept = session.userID();
    ASSERT_TRUE(unkept);
    // A refusal does not leave the session without a user or fall back to the id made before. It
    // gets a fresh id, and the request below is signed for it.
    EXPECT_NE(unkept, created);
    EXPECT_TRUE(log.contains("the keychain refused the new user id"));
    EXPECT_EQ(nextRequest(), std::pair(*unkept, RecordedRequest::Signature::Valid));
}

// A process ended at each durable step of an identity change: the next start finishes the
// clearing, so the old player's page neither comes back from the cache file nor keeps its
// login cookie.
TEST(PrivateSession, AnIdentityChangeCutShortIsFinishedByTheNextStart) {
    using Step = OvPrivateSession::IdentityResetStep;
    // The steps in the order the change takes them. A kill after Marked leaves all the clearing to
    // the next start; after CookiesDeleted just the mark remains to be removed.
    for (Step step : {Step::Marked, Step::CacheFileEmptied, Step::CookiesDeleted}) {
        SCOPED_TRACE(static_cast<int>(step));
        testsupport::TestHost test;
        LocalService local(test);
        socialtest::Host host;
        socialtest::startSession(host, local);
        std::string url = oldPlayersTraces(test, local);

        // The change, in a process that ends right after the step.
        pid_t child = ::fork();
        // The child has its own copy of the singletons but shares the files with the parent.
        // SIGKILL runs no destructors and no exit handlers, so what the parent finds is what was
        // already written at that step.
        if (child == 0) {
            auto& session = OvPrivateSession::sharedInstance();
            session.afterIdentityResetStep = [step](Step done) {
                if (done == step)
                    ::kill(::getpid(), SIGKILL);
            };
            session.activateOstranaSetting(OvPrivateSession::SpoofUserId, "tester-9");
            // Leaves without destructors or exit handlers, so the child cannot clean up the
            // parent's files or go on running tests. A normal exit also fails the check for
            // SIGKILL below.
            std::_Exit(3); // the step never came
        }
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t ended = 0;
        // Polls for up to 20 seconds without blocking. With WNOHANG waitpid() gives 0 while the
        // child runs, its pid once it has ended and -1 on an error; the last two both stop the
        // loop.
        testsupport::ChildProgram::waitUntil(20, [&] {
            ended = ::waitpid(child, &status, WNOHANG);
            return ended != 0;
        });
        // Still running after the time limit: the child is killed and reaped before the test
        // fails, so it neither lives on nor stays a zombie.
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the changing process did not end";
        }
        // Catches the -1 of a failed waitpid(), in which case status says nothing.
        ASSERT_EQ(ended, child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Read from the file, because the parent's own singletons have not seen the change and
        // still hold the old player.
        Value left = storedSessionFields();
        EXPECT_EQ(left["spoofuserid"], Value("tester-9")) << "the change itself is on file";
        EXPECT_EQ(left["identityresetpending"], Value(true)) << "and so is what it still owes";
        // Done for the last step alone: even with the file emptied and the cookies deleted, the
        // mark stays until the change is complete.
        if (step == Step::CookiesDeleted) { // as a reader that shares nothing with the client
            ASSERT_NE(dumpIndependently(platform::Paths::documents() / "DataStore")
                          .find("identityresetpending"),
                      std::string::npos);
        }

        expectNoTracesAfterTheNextStart(host, local, url);
    }
}

// A cache file that cannot be written keeps the mark: the rest of the clearing is done at
// once, and the next start empties the file.
TEST(PrivateSession, AnIdentityChangeWhoseCacheFileFailsIsFinishedByTheNextStart) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    std::string url = oldPlayersTraces(test, local);
    Log::Capture log;
    // Installed after the old player's page has been saved and taken out straight after the
    // change. The next start must be able to write the file again.
    platform::PropertyList::setRenameFunctionForTesting(failingCacheFileRename);
    OvPrivateSession::sharedInstance().activateOstranaSetting(OvPrivateSession::SpoofUserId,
                                                              std::string("tester-9"));
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_TRUE(log.contains("the fetch cache file could not be emptied"));
    // The failed rename leaves the former file whole, with the old page in it. This is why the
    // mark has to stay: a start that trusted the file would bring the page back.
    EXPECT_EQ(pagesOnCacheFile(), std::vector<std::string>{url}) << "the old file stays";
    EXPECT_FALSE(OvFetchManager::sharedInstance().serverDataForURL(url)) << "but not in memory";
    EXPECT_EQ(storedSessionFields()["identityresetpending"], Value(true));
    EXPECT_TRUE(OvLoginHandler::sharedInstance().isFirstUiActivationToday());
    // The failure does not end the clearing early: the cookies are deleted although the cache file
    // could not be emptied.
    EXPECT_TRUE(platform::CookieStore(platform::Paths::documents() / "Cookies").cookies().empty());

    // With rename() working again the start acts on the mark and empties the file.
    expectNoTracesAfterTheNextStart(host, local, url);
}

TEST(PrivateSession, TheIdentifierSettingsTurnTheSharedIdentifierOnAndOff) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    // Gives the shared identifier a known value, so there is something to send whenever the
    // setting allows it.
    session.activateOstranaSetting(OvPrivateSession::SpoofUuid, std::string("shared-1"));
    // The steps build on each other, as they run in one session. The last one clears UdidEnabled
    // while UuidEnabled still holds "no", so the header stays away.
    struct Step {
        int setting;
        std::optional<std::string> value;
        bool uuidSent;
    };
    const Step steps[] = {{OvPrivateSession::UuidEnabled, std::nullopt, false},
                          {OvPrivateSession::UuidEnabled, std::string("YES"), true},
                          {OvPrivateSession::UuidEnabled, std::string("no"), false},
                          {OvPrivateSession::UdidEnabled, std::nullopt, false}};
    Outcomes outcomes;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        session.activateOstranaSetting(steps[i].setting, steps[i].value);
        auto record = fetchedPage(local.url("lite/profile.ouid"));
        record->initiateGetWithDelegate(&outcomes);
        // Answers add up over the loop: in step i the one awaited is number i + 1.
        ASSERT_TRUE(outcomes.waitFor(i + 1));
        auto request = local.service().requests().back();
        EXPECT_EQ(request.header("x-ostrana-uuid").has_value(), steps[i].uuidSent) << i;
        EXPECT_FALSE(request.header("x-ostrana-udid")) << "never in this edition";
        // The signature must hold with the identifier and without it, so it has to be made anew
        // when the set of identity fields changes.
        EXPECT_EQ(request.signature, RecordedRequest::Signature::Valid);
    }
    EXPECT_FALSE(OvDataStore::sharedInstance().UDIDEnabled());
}

TEST(PrivateSession, StoredSettingsAndWhatTheyDo) {
    testsupport::TestHost test;
    auto& session = OvPrivateSession::sharedInstance();
    session.activateOstranaSetting(OvPrivateSession::AvoidBackgroundActivity, std::string("YES"));
    session.disableAvoidBackgroundActivity();
    // Disabling stores "NO" under the setting's number and does not remove the entry, so a later
    // reader can tell it from a setting that was not made.
    EXPECT_EQ(session.valueForWorkaroundSetting(2), "NO");
    EXPECT_FALSE(session.alwaysPostAnalytics());
    session.activateOstranaSetting(OvPrivateSession::PostAnalyticsWithoutTerms, std::string("YES"));
    EXPECT_TRUE(session.alwaysPostAnalytics());
    session.activateOstranaSetting(OvPrivateSession::PostAnalyticsWithoutTerms, std::string("yes"));
    EXPECT_FALSE(session.alwaysPostAnalytics()) << "only exactly YES";
    // A number without a behaviour of its own in this test is still stored and read back; giving
    // it no value removes it.
    session.activateOstranaSetting(42, std::string("kept"));
    EXPECT_EQ(session.valueForWorkaroundSetting(42), "kept");
    session.activateOstranaSetting(42, std::nullopt);
    EXPECT_FALSE(session.valueForWorkaroundSetting(42));
    EXPECT_EQ(session.managerForService("social"), nullptr);
}

TEST(PrivateSession, FollowsTheApplicationsLifeCycle) {
    testsupport::TestHost test;
    auto& session = OvPrivateSession::sharedInstance();
    // The analytics timer is started by work queued when the session is made, so the clock has to
    // move a little before it can be seen running.
    test.advance(0.01);
    EXPECT_TRUE(session.analytics().isTimerRunning());
    auto& application = platform::Application::shared();
    application.resignActive();
    EXPECT_FALSE(session.analytics().isTimerRunning());
    application.becomeActive();
    EXPECT_TRUE(session.analytics().isTimerRunning());
    // The day or time has changed: the session marks its current analytics to be posted.
    application.significantTimeChange();
    EXPECT_TRUE(session.analytics().postCurrentSessionAnalytics);
    // There is no expectation after this line. The two calls below must simply do nothing to the
    // released session; an observer left behind would be called on an object that is gone.
    OvPrivateSession::releaseSharedInstance();
    application.resignActive(); // nobody listens any more
    application.becomeActive();
}

TEST(PrivateSession, AnswersQuestionsAboutTheDevice) {
    // Pairs a system version with the answers expected from the 2.x, 3.x and 4.x questions. "4"
    // without a dot counts as 4.x, and "20.1" is not taken for 2.x although it begins with that
    // digit.
    struct Case {
        const char* version;
        bool two, three, four;
    };
    const Case cases[] = {{"2.2.1", true, false, false}, {"3.0", false, true, false},
                          {"4", false, false, true},     {"5.1", false, false, false},
                          {"20.1", false, false, false}, {"", false, false, false}};
    for (const auto& c : cases) {
        testsupport::TestHost test;
        // Set before the session is first asked for in this round; the new TestHost of each round
        // keeps the versions apart.
        OvPrivateSession::setSystemVersionForTesting(std::string(c.version));
        auto& session = OvPrivateSession::sharedInstance();
        EXPECT_EQ(session.is2dotXOSVersion(), c.two) << c.version;
        EXPECT_EQ(session.is3dotXOSVersion(), c.three) << c.version;
        EXPECT_EQ(session.is4dotXOSVersion(), c.four) << c.version;
        // True exactly when one of the three version answers is. An empty version is therefore not
        // counted as old.
        EXPECT_EQ(session.isOnPreiOS5(), c.two || c.three || c.four) << c.version;
    }
    struct Device {
        platform::Screen screen;
        bool pad, tall;
    };
    // The two answers are independent: the tablet is not tall, the tall phone is not a tablet, and
    // the ordinary phone is neither.
    for (const auto& d : {Device{platform::Screen::tablet(), true, false},
                          Device{platform::Screen::phone(), false, false},
                          Device{platform::Screen::tallPhone(), false, true}}) {
        testsupport::TestHost test;
        platform::Screen::setMain(d.screen);
        auto& session = OvPrivateSession::sharedInstance();
        EXPECT_EQ(session.isRunningOniPad(), d.pad);
        EXPECT_EQ(session.isRunningOnRetina4Device(), d.tall);
        EXPECT_FALSE(session.isSMSMessagingSupported());
        EXPECT_TRUE(session.supportsMultitasking());
    }
}

namespace {

/// A root controller that turns to one orientation only.
class TurnsTo : public platform::ViewController {
public:
    explicit TurnsTo(unsigned mask) : mask(mask) {}
    unsigned supportedInterfaceOrientations() const override { return mask; }

private:
    unsigned mask;
};

} // namespace

TEST(PrivateSession, TheOrientationStartsFromTheStatusBarWhenItIsAllowed) {
    using Mask = platform::InterfaceOrientationMask;
    enum class Window { None, LandscapeLeftRoot, PortraitRoot, WideWithoutRoot };
    struct Case {
        Window window;
        std::vector<int> allowed;
        int expected;
    };
    // The rule behind the table: the status bar's orientation is taken if the list contains it,
    // otherwise the first entry, and an empty list gives 0. In the second case the list {4, 3}
    // gives 3 and not its first entry, because 3 is what the status bar says.
    const Case cases[] = {
        {Window::LandscapeLeftRoot, {3, 4}, 4},  // the status bar is landscape left
        {Window::WideWithoutRoot, {4, 3}, 3},    // a wide window reads as landscape right
        {Window::PortraitRoot, {3, 4}, 3},       // portrait is not allowed: the first entry
        {Window::PortraitRoot, {3, 4, 1, 2}, 1}, // the default list allows it
        {Window::None, {4, 3}, 3},               // no window yet: the initial orientation
        {Window::None, {1, 2}, 1},               // which is landscape right, not allowed
        {Window::None, {}, 0},
    };
    for (const auto& c : cases) {
        testsupport::TestHost test;
        // WideWithoutRoot gets a window but no root controller, and None gets no window at all, so
        // in both cases no controller decides the orientation.
        if (c.window != Window::None) {
            auto& window = test.makeWindow(platform::Screen::phone());
            if (c.window == Window::LandscapeLeftRoot)
                window.setRootViewController(std::make_shared<TurnsTo>(Mask::kLandscapeLeft));
            else if (c.window == Window::PortraitRoot)
                window.setRootViewController(std::make_shared<TurnsTo>(Mask::kPortrait));
        }
        auto& session = OvPrivateSession::sharedInstance();
        session.lockToOrientationList(c.allowed);
        // c refers to an element of the array itself, so the distance from its start is the index
        // of the case. Copying the element in the loop would break this.
        int index = static_cast<int>(&c - cases);
        // Must be asked before the device orientation, since that question settles the value.
        // Until then the interface orientation is 1, whatever the list allows.
        EXPECT_EQ(session.currentInterfaceOrientation(), 1) << "none known yet, case " << index;
        EXPECT_EQ(session.currentDeviceOrientation(), c.expected) << "case " << index;
        // Once known, it stays, whatever the status bar says later.
        platform::Application::shared().setKeyWindow(nullptr);
        EXPECT_EQ(session.currentDeviceOrientation(), c.expected) << "case " << index;
    }

    testsupport::TestHost test;
    auto& session = OvPrivateSession::sharedInstance();
    session.lockToOrientationList({3, 4});
    int willChange = 0;
    // The counter's address serves as the observer's identity, and the same address takes it away
    // at the end.
    platform::NotificationCenter::defaultCenter().addObserver(
        &willChange, OvPrivateSession::kOrientationWillChangeNotification,
        [&](const platform::Notification&) { ++willChange; });
    // Values 1 to 4 are taken over as they are, even 2 and 1, which the list {3, 4} does not
    // contain: the list guides the starting value, not what is set later. 0 and 7 are no interface
    // orientations and read as 1.
    for (auto [set, interface] : {std::pair{2, 2}, {3, 3}, {4, 4}, {1, 1}, {0, 1}, {7, 1}}) {
        session.setCurrentDeviceOrientation(set);
        EXPECT_EQ(session.currentInterfaceOrientation(), interface) << set;
    }
    // A rotation to the orientation set is no rotation.
    session.setCurrentDeviceOrientation(4);
    EXPECT_EQ(session.currentDeviceOrientation(), 4);
    // The device is already at 4, so nothing is announced. The turn to 3 below is a real change
    // and raises the counter to 1.
    session.willRotateToInterfaceOrientation(4, 0.3);
    EXPECT_EQ(willChange, 0);
    session.willRotateToInterfaceOrientation(3, 0.3);
    EXPECT_EQ(willChange, 1);
    // The callback refers to the local counter, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(&willChange);
}

TEST(PrivateSession, AReceivedPageMarkedUpdateUserDataAnnouncesChangedPlayerData) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    auto& center = platform::NotificationCenter::defaultCenter();
    int updates = 0;
    center.addObserver(&updates, OvPrivateSession::kUpdatePlayerInfoNotification,
                       [&](const platform::Notification& n) {
                           // Listeners may filter by sender, so the session itself has to be the
                           // object of the announcement, and nothing about the player is sent
                           // along.
                           EXPECT_EQ(n.object, &session);
                           EXPECT_TRUE(n.userInfo.isNone() || n.userInfo.count() == 0);
                           ++updates;
                       });
    auto& manager = OvFetchManager::sharedInstance();
    // Queues the page and waits for its completion; answers the status it was announced with.
    auto fetch = [&](const std::string& page) {
        std::string url = local.url("lite/" + page);
        std::optional<int> status;
        // The observer is added before the page is queued, so the completion cannot slip past.
        // Naming the manager as sender leaves out announcements of the same name from elsewhere.
        center.addObserver(
            &status, url,
            [&](const platform::Notification& n) { status = n.userInfo["status"].intValue(); },
            &manager);
        manager.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
        // The result of the wait is not checked here. If nothing was announced status stays empty
        // and -1 is returned, which the caller's comparison reports.
        LocalService::waitUntil([&] { return status.has_value(); });
        // The callback writes to a local of this helper, so it must be gone before the helper
        // returns.
        center.removeObserver(&status);
        return status.value_or(-1);
    };
    // profile.ouid carries the cache word "update_user_data", newsfeed.ouid does not.
    EXPECT_EQ(fetch("newsfeed.ouid"), OvFetchManager::Cached);
    // The page was received and cached like the other, but without the word no change of player
    // data is announced.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(fetch("profile.ouid"), OvFetchManager::Cached);
    EXPECT_EQ(updates, 1);
    // The same page failing while its old copy is kept is announced with status 2: nothing.
    local.service().script({.path = "/lite/profile.ouid", .status = 503});
    EXPECT_EQ(fetch("profile.ouid"), OvFetchManager::CachedAndQueued);
    // The old copy carries the word too, but nothing new was received, so the counter stays at 1.
    EXPECT_EQ(updates, 1);
    center.removeObserver(&updates);
}

TEST(PrivateSession, SignedInIsASignInCookieOfTheServiceThatHasNotExpired) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    // A started session with a user id is not yet signed in; that takes the cookie.
    EXPECT_FALSE(session.isUserSignedIn());
    local.service().script(
        {.path = "/lite/signin",
         .body = "{}",
         .headers = {{"Set-Cookie", "SPRING_SECURITY_REMEMBER_ME_COOKIE=s; Max-Age=60; Path=/"}}});
    Outcomes outcomes;
    fetchedPage(local.url("lite/signin"))->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    EXPECT_TRUE(session.isUserSignedIn());
    // The cookie lasts 60 seconds, so one second more ends the sign-in, although nothing has
    // deleted the cookie and no request has been made.
    test.clock().advance(61);
    EXPECT_FALSE(session.isUserSignedIn()) << "expired";
}

TEST(PrivateSession, AnUpdatedSharedIdentityStartsTheFetchManagerAndThePostQueue) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& session = OvPrivateSession::sharedInstance();
    session.setupDataSharing();
    auto& fetcher = OvFetchManager::sharedInstance();
    auto& posts = OvAsyncPostManager::sharedInstance();
    // A signed notice may go (the interface was opened and viewed today), but the queue is
    // not posting: it waits.
    OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
    // Together with the activation above this meets both conditions for a null post. The stopped
    // queue is then the one thing that holds the notice back.
    session.updateOstranaLastViewedTimestamp();
    local.service().script({.path = "/lite/notice", .body = ""});
    posts.stopPosting();
    posts.scheduleDataForPost(std::make_shared<OvNullPost>(local.url("lite/notice")));
    // Both are confirmed idle first, so that the checks after the update show a change and not a
    // state that was already there.
    ASSERT_FALSE(fetcher.isFetching());
    EXPECT_EQ(socialtest::requestsFor(local, "/lite/notice"), 0u);

    session.dataSharingUpdated();
    EXPECT_TRUE(session.isReadyForNetworkTransfers());
    EXPECT_TRUE(fetcher.isFetching());
    EXPECT_TRUE(posts.isPosting());
    // The record scheduled while the queue was stopped goes out now, without being scheduled
    // again.
    EXPECT_TRUE(LocalService::waitUntil([&] { return posts.queue().empty(); }));
    EXPECT_EQ(socialtest::requestsFor(local, "/lite/notice"), 1u);
}

TEST(PrivateSession, TestOperationsEmptyTheStoreAndListCookiesWithoutValues) {
    testsupport::TestHost test;
    // There is no local service in this test, so the session is given a service address; the
    // cookie set below belongs to that host.
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl,
                                           "https://social.example.com/");
    auto& session = OvPrivateSession::sharedInstance();
    Log::Capture log;
    session.TEST_ostranaPrintSessionCookies();
    EXPECT_TRUE(log.contains("--------------> No cookies found"));
    session.cookieStore()->setCookiesFromHeaders("https://social.example.com/lite/",
                                                 {"JSESSIONID=secret-value; Path=/"});
    // The cookie was set without an expiry, so the line ends with "end of session" instead of a
    // time.
    session.TEST_ostranaPrintSessionCookies();
    EXPECT_TRUE(log.contains("cookie JSESSIONID domain social.example.com path / expires end of "
                             "session"));
    // The value of a login cookie must stay out of the log: whoever has it could act as the
    // signed-in player.
    EXPECT_FALSE(log.contains("secret-value"));

    // Puts something in the store first, so that finding no fields afterwards means they were
    // removed.
    OvDataStore::sharedInstance().setSpoofUserId("x");
    session.TEST_deleteOstranaUserData();
    EXPECT_EQ(storedSessionFields().count(), 0u);
}
