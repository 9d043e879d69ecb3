/*
 * Checks what an analytic record takes from the data store and when the logs it carried are
 * removed again. A fixture starts a session against a local service; the tests make logs ready,
 * build a record from the store, hand it to the shared post manager and then look at the store in
 * memory and on disk. The order matters: logs must be moved to ready before the record is
 * populated, and the record must be told to clear them before it is scheduled. The session, the
 * store and the post queue are shared instances, so each test starts and releases its own session.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvAnalyticData.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvGameSession.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/GameCenter.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Value;
using testsupport::LocalService;

namespace {

// The members are built in this order because the local service needs the test host, and the
// session needs both the service and its own host. The destructor's body runs before any member is
// destroyed, so the session is released while the things it uses still exist.
struct AnalyticFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    AnalyticFixture() {
        socialtest::startSession(host, local);
        test.advance(0.01); // the session's post-initialisation begins the analytics session
    }
    ~AnalyticFixture() { OvGameSession::releaseSharedInstance(); }
    OvDataStore& store() { return OvDataStore::sharedInstance(); }
    /// The DataStore file's keys as the property-list reader alone sees them.
    Value fileFields() {
        // The file is read afresh on each call, so this shows what was really written, whatever
        // the store holds in memory. A file that can't be read gives an empty value.
        auto root = platform::PropertyList::readFile(store().file());
        return root ? (*root)["$fields"] : Value();
    }
    // A logged entry is only pending until it is moved, and the move takes along the other pending
    // entries too. That is why the install event logged at launch turns up beside the test's own
    // entry.
    void readyGameUsage(const std::string& id) {
        store().logGameUsageData(id, Value());
        store().moveGameUsageDataToReadyToGo();
    }
    // Each name gives the record its own path, so the service can be scripted to fail one record
    // and accept another. The record is filled at once, so whatever it should carry has to be
    // ready before this call.
    std::shared_ptr<OvAnalyticData> record(const std::string& name) {
        auto made = std::make_shared<OvAnalyticData>();
        made->setUrl(local.url("ostrana/" + name));
        made->populateWithCurrentData();
        return made;
    }
    // Seeing the request isn't enough: the service gets it before the game has handled the answer,
    // and the logs are cleared only on delivery. An empty queue shows that the post is over.
    bool delivered(const std::string& name) {
        return LocalService::waitUntil([&] {
            return socialtest::requestsFor(local, "/ostrana/" + name) > 0 &&
                   OvAsyncPostManager::sharedInstance().queue().empty();
        });
    }
};

// The launch has already logged its install event here, but nothing moved it to ready, so the
// record leaves the three log keys out altogether instead of carrying them empty.
TEST(AnalyticRecord, WithoutReadyLogsTheRecordCarriesNoneAndTheStoreIsUntouched) {
    AnalyticFixture f;
    Value before = f.store().dictionary();
    auto r = f.record("analytic");
    const Value& data = r->mainDataDictionary();
    EXPECT_EQ(r->dataType(), 1);
    for (const char* key : {"usage", "impression", "gameusage"})
        EXPECT_FALSE(data.contains(key)) << key;
    EXPECT_EQ(data["analyticsversion"], Value(3));
    EXPECT_EQ(data["appid"], Value(LocalService::kApplicationId));
    EXPECT_EQ(data["appversion"].realValue(), 2.1);
    EXPECT_EQ(data["extrasessiondata"]["sdkVersion"], Value("0.4 build 95"));
    EXPECT_EQ(data["gamesession"]["configuration"], Value("none"));
    // Either connection is accepted, so the test doesn't depend on which one is reported where it
    // runs.
    EXPECT_TRUE(data["connection"] == Value("none") || data["connection"] == Value("wifi"));
    EXPECT_TRUE(data["clientsessionid"].isString());
    EXPECT_FALSE(data["deviceuname"].stringValue().empty());
    EXPECT_FALSE(data.contains("gkplayerid"));
    // Only the presence of the keys is compared, before and after the record was made.
    for (const char* key : {"usage", "impression", "gameusage", "readygameusagedata"})
        EXPECT_EQ(f.store().dictionary().contains(key), before.contains(key)) << key;

    // The body is the data object.
    std::string body(r->postData()->begin(), r->postData()->end());
    // The body is parsed back and not compared as text, so neither key order nor spacing is fixed
    // by this test.
    auto parsed = platform::Json::parse(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["analyticsversion"].integerValue(), 3);
}

TEST(AnalyticRecord, ReadyLogsStayUntilTheRecordIsDelivered) {
    AnalyticFixture f;
    f.readyGameUsage("LEVEL_WON");
    auto first = f.record("down");
    // The launch logged the installation first.
    ASSERT_EQ(first->mainDataDictionary()["gameusage"].count(), 2u);
    // An entry is a pair of time and event name, so index 1 is the name. Entries stay in the order
    // they were logged.
    EXPECT_EQ(first->mainDataDictionary()["gameusage"][0][1], Value("GAME_APP_INSTALL"));
    EXPECT_EQ(first->mainDataDictionary()["gameusage"][1][1], Value("LEVEL_WON"));
    EXPECT_TRUE(f.store().dictionary().contains("readygameusagedata"));

    // A post that fails for good keeps the logs, and the next record carries them again.
    f.local.service().script(
        {.method = "POST", .path = "/ostrana/down", .status = 500, .body = ""});
    // This call clears nothing by itself: the ready logs are still in the store after the failed
    // post.
    first->clearReadyLogsAfterDelivery();
    OvAsyncPostManager::sharedInstance().scheduleDataForPost(first);
    OvAsyncPostManager::sharedInstance().startPosting();
    // Two requests mean that the post was tried again after the first 500. The second condition
    // waits for the answer to the last one, since the count goes up while the operation is still
    // running.
    ASSERT_TRUE(LocalService::waitUntil([&] {
        return socialtest::requestsFor(f.local, "/ostrana/down") >= 2 &&
               !first->networkOpInProgress();
    }));
    EXPECT_TRUE(f.store().dictionary().contains("readygameusagedata"));

    // Emptying the queue leaves the second record alone in it, so the wait for an empty queue
    // below tells of that record only.
    OvAsyncPostManager::sharedInstance().clearData();
    auto second = f.record("analytic");
    EXPECT_EQ(second->mainDataDictionary()["gameusage"], first->mainDataDictionary()["gameusage"]);
    f.local.service().script({.method = "POST", .path = "/ostrana/analytic", .body = ""});
    second->clearReadyLogsAfterDelivery();
    OvAsyncPostManager::sharedInstance().scheduleDataForPost(second);
    OvAsyncPostManager::sharedInstance().startPosting();
    ASSERT_TRUE(f.delivered("analytic"));
    // Memory and file are both checked, because logs cleared only in memory would be sent again
    // after the next launch.
    EXPECT_FALSE(f.store().dictionary().contains("readygameusagedata"));
    EXPECT_FALSE(f.fileFields().contains("readygameusagedata"));
}

} // namespace

namespace {

// The player is signed in for both records, so the setting alone makes the difference. Each call
// builds a new record, which is why the second one sees the setting just activated. The short
// advance lets the sign-in complete on the test clock.
TEST(AnalyticRecord, CarriesTheGameCenterPlayerOnlyWithSupportAndASignedInPlayer) {
    AnalyticFixture f;
    platform::GameCenter::shared().authenticateLocalPlayer(nullptr);
    f.test.advance(0.01);
    EXPECT_FALSE(f.record("analytic")->mainDataDictionary().contains("gkplayerid"));
    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvGameCenterSupport::kGameCenterSupportSetting, "YES");
    EXPECT_EQ(f.record("analytic")->mainDataDictionary()["gkplayerid"], Value("G:local"));
}

} // namespace
