/*
 * Exercises the game session against a scripted local service, a test clock and the DataStore
 * file: logging the install event, downloading the configuration about once a day, and taking one
 * from the host or the keychain. Most tests script an answer, switch downloads on, then judge the
 * outcome by the announcements an Updates observer has collected and by the number of requests the
 * service saw. The session and the DataStore are shared singletons, so releasing one and asking
 * for it again stands for a restart, and the tests release the session at their end.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ServiceSignature.h"
#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Value;
using testsupport::LocalService;

namespace {

constexpr const char* kConfigPath = "/lite/abconfigurations/request";

// dataJson is pasted in unquoted, so it must be a complete JSON value: {"name": "x"} gives
// {"meta": {...}, "data": {"name": "x"}}.
std::string configEnvelope(const std::string& dataJson) {
    return R"({"meta": {"type": "configurationdata", "timestamp": 1772442000}, "data": )" +
           dataJson + "}";
}

/// Every configuration announcement, in order.
struct Updates {
    // The callback holds this object's address and the destructor unregisters by the same address,
    // so the object must stay where it was made. No sender is named, so announcements are heard
    // from a session made after a restart too.
    Updates() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, OvGameSession::kConfigurationUpdateNotification,
            [this](const platform::Notification& n) { heard.push_back(n.userInfo); });
    }
    ~Updates() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    // Waits for at least count announcements. Where one too many would matter, the tests compare
    // the exact size themselves.
    bool waitFor(std::size_t count) {
        return LocalService::waitUntil([&] { return heard.size() >= count; });
    }
    std::vector<Value> heard;
};

// The members are built in order, the test host before the service that takes it. The destructor's
// body runs before they are destroyed, so the session is released while the service and the host
// still exist.
struct GameSessionFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    GameSessionFixture() { socialtest::startSession(host, local); }
    ~GameSessionFixture() { OvGameSession::releaseSharedInstance(); }
    OvGameSession& game() { return OvGameSession::sharedInstance(); }
    // The envelope is the same whatever the status, so an error answer still carries a well-formed
    // body.
    void serve(const std::string& dataJson, int status = 200) {
        local.service().script(
            {.path = kConfigPath, .status = status, .body = configEnvelope(dataJson)});
    }
    std::size_t downloads() { return socialtest::requestsFor(local, kConfigPath); }
    /// The stored download time as the next run reads the DataStore file.
    Value storedStamp() {
        // Reads the file and not the store's dictionary in memory, so a value here shows that it
        // reached the disk. An unreadable file gives none.
        auto root = platform::PropertyList::readFile(OvDataStore::sharedInstance().file());
        return root ? (*root)["$fields"][OvGameSession::kTimestampKey] : Value();
    }
};

TEST(GameSession, TheInstallEventIsLoggedOncePerInstallationWithANullDataSlot) {
    testsupport::TestHost test;
    OvGameSession::sharedInstance().logApplicationInstallEvent();
    OvGameSession::sharedInstance().logApplicationInstallEvent();
    // The second call above repeats the event within one run. Releasing both singletons makes the
    // third call a new run, and the count of one below shows that the event was found again in
    // what was stored.
    OvGameSession::releaseSharedInstance();
    OvDataStore::releaseSharedInstance();
    OvGameSession::sharedInstance().logApplicationInstallEvent();

    const Value& log = OvDataStore::sharedInstance().dictionary()["gameusagedata"];
    ASSERT_EQ(log.count(), 1u);
    // An entry keeps three slots even without data: the event's id is at index 1 and its data at
    // index 2, which is then none and not left out.
    EXPECT_EQ(log[0].count(), 3u);
    EXPECT_EQ(log[0][1], Value(OvGameSession::kInstallEvent));
    EXPECT_TRUE(log[0][2].isNone());

    // The id of 300 characters is cut to 255, and the empty id adds no entry, so the install event
    // and this one make two.
    OvGameSession::sharedInstance().logUsageForId(std::string(300, 'e'), Value("level 3"));
    OvGameSession::sharedInstance().logUsageForId("");
    const Value& after = OvDataStore::sharedInstance().dictionary()["gameusagedata"];
    ASSERT_EQ(after.count(), 2u);
    EXPECT_EQ(after[1][1].stringValue().size(), 255u);
    EXPECT_EQ(after[1][2], Value("level 3"));
    OvGameSession::releaseSharedInstance();
}

TEST(GameSession, ASignedDownloadSetsTheConfigurationAndItsTime) {
    GameSessionFixture f;
    // The configuration is JSON text inside a JSON string, hence the escaped quotes.
    f.serve(R"({"name": "spring", "type": "json", "configuration": "{\"gravity\": 9.8}"})");
    // Registered before downloads are switched on, because switching them on already starts the
    // first download.
    Updates updates;
    f.game().setDownloadConfigurationsEnabled(true);
    ASSERT_TRUE(updates.waitFor(1));
    EXPECT_EQ(updates.heard[0]["success"], Value(true));
    EXPECT_EQ(updates.heard[0]["config"]["name"], Value("spring"));
    ASSERT_TRUE(f.game().gameConfig());
    EXPECT_EQ(f.game().gameConfig()->configName(), "spring");
    EXPECT_EQ(f.game().gameSessionAnalytics()["configuration"], Value("spring"));
    // The clock counts absolute time and the stamp is stored as unix time, hence the conversion.
    // The exact comparison relies on the clock standing still since the download.
    EXPECT_EQ(f.storedStamp().realValue(),
              platform::Clock::unixFromAbsolute(f.test.clock().absoluteTime()));

    // The request's link carries the signature of the empty value.
    auto requests = f.local.service().requests();
    ASSERT_EQ(f.downloads(), 1u);
    std::string expected = ServiceSignature::expected("", LocalService::kApplicationId,
                                                      LocalService::kApplicationSecret,
                                                      LocalService::kSalt1, LocalService::kSalt2);
    // The whole query is compared, so a further parameter would fail the test just as a wrong
    // signature would.
    bool signedLink = false;
    for (const auto& request : requests)
        if (request.path == kConfigPath)
            signedLink = request.query == "sig=" + expected;
    EXPECT_TRUE(signedLink);

    // Within a day the configuration is announced again without a download.
    f.test.clock().advance(OvGameSession::kDownloadInterval - 1);
    f.game().downloadConfiguration();
    // Checked without waiting: with no transfer under way, the announcement is made inside the
    // call.
    ASSERT_EQ(updates.heard.size(), 2u);
    EXPECT_EQ(updates.heard[1]["success"], Value(true));
    EXPECT_EQ(f.downloads(), 1u);

    // A day and a second later it downloads again.
    f.test.clock().advance(2);
    // The repeated announcement did not renew the download time. The age is therefore
    // kDownloadInterval - 1 + 2, one second past the interval, and not just 2 seconds.
    f.game().downloadConfiguration();
    ASSERT_TRUE(updates.waitFor(3));
    EXPECT_EQ(f.downloads(), 2u);
}

TEST(GameSession, FailedOrNamelessDownloadsLeaveTheTimeSoTheNextOneAsksAgain) {
    struct Case {
        const char* name;
        int status;
        const char* data;
    };
    // The first answer has a name but fails by its status; the second arrives with 200 and fails
    // for want of a name.
    const Case cases[] = {
        {"a server error", 500, R"({"name": "x"})"},
        {"no name", 200, R"({"type": "json", "configuration": "{}"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameSessionFixture f;
        f.serve(c.data, c.status);
        Updates updates;
        f.game().setDownloadConfigurationsEnabled(true);
        ASSERT_TRUE(updates.waitFor(1));
        EXPECT_EQ(updates.heard[0]["success"], Value(false));
        EXPECT_FALSE(updates.heard[0].contains("config"));
        EXPECT_FALSE(f.game().gameConfig());
        EXPECT_EQ(f.game().gameConfigDownloadedTimeStamp(), 0);
        // The count is taken here and later compared as greater, not as an exact number, since a
        // failed request may be tried more than once.
        auto asked = f.downloads();
        f.game().downloadConfiguration();
        ASSERT_TRUE(updates.waitFor(2));
        EXPECT_GT(f.downloads(), asked);
    }
}

TEST(GameSession, AfterARestartWithinADayNothingIsDownloadedAndNothingIsSet) {
    GameSessionFixture f;
    f.serve(R"({"name": "spring", "type": "json", "configuration": "{}"})");
    Updates updates;
    f.game().setDownloadConfigurationsEnabled(true);
    ASSERT_TRUE(updates.waitFor(1));
    // Only the session goes; the DataStore keeps the download time. An hour later that time still
    // holds back a download, but the new session has no configuration to announce, so it reports
    // failure.
    OvGameSession::releaseSharedInstance();

    f.test.clock().advance(3600);
    f.game().downloadConfiguration();
    ASSERT_EQ(updates.heard.size(), 2u);
    EXPECT_EQ(updates.heard[1]["success"], Value(false));
    EXPECT_FALSE(updates.heard[1].contains("config"));
    EXPECT_EQ(f.downloads(), 1u);

    // A download time more than a day ahead (the clock was set back) downloads again too.
    OvGameSession::releaseSharedInstance();
    // Set while no session exists, so the next one meets it in the store. It lies ten seconds
    // beyond the one interval by which a time may be ahead.
    OvDataStore::sharedInstance().dictionary().set(
        OvGameSession::kTimestampKey,
        platform::Clock::unixFromAbsolute(f.test.clock().absoluteTime()) +
            OvGameSession::kDownloadInterval + 10);
    f.game().downloadConfiguration();
    ASSERT_TRUE(updates.waitFor(3));
    EXPECT_EQ(f.downloads(), 2u);

    // Switched off, nothing is asked and nothing announced.
    f.game().setDownloadConfigurationsEnabled(false);
    // Three intervals on, a download would be due by age, so it is the switch alone that holds it
    // back.
    f.test.clock().advance(3 * OvGameSession::kDownloadInterval);
    f.game().downloadConfiguration();
    EXPECT_EQ(updates.heard.size(), 3u);
}

TEST(GameSession, TheHostsConfigurationIsTakenOnlyAsJsonAndOnlyWhileNoneIsSet) {
    testsupport::TestHost test;
    Updates updates;
    auto& game = OvGameSession::sharedInstance();
    Value object = Value::dictionary();
    object.set("lives", 3);
    game.initialiseConfigurationWithData(object, "xml");
    EXPECT_FALSE(game.gameConfig());
    game.initialiseConfigurationWithData(object, "json");
    ASSERT_TRUE(game.gameConfig());
    EXPECT_EQ(game.gameConfig()->configName(), "default");
    // The dictionary is kept as compact JSON text, not as a dictionary, and takes the name
    // "default" because the host gives none.
    EXPECT_EQ(game.gameConfig()->configData(), Value(R"({"lives":3})"));
    // This call is refused although a configuration is set, and the type read next shows that the
    // earlier one stayed.
    game.initialiseConfigurationWithDataString("<x/>", "xml");
    EXPECT_EQ(game.gameConfig()->configDataType(), "json");
    // A refused call is announced too, so three calls give three announcements: false, true,
    // false.
    ASSERT_EQ(updates.heard.size(), 3u);
    EXPECT_EQ(updates.heard[0]["success"], Value(false));
    EXPECT_EQ(updates.heard[1]["success"], Value(true));
    EXPECT_EQ(updates.heard[2]["success"], Value(false));
    OvGameSession::releaseSharedInstance();
}

TEST(GameSession, WithKeychainAccessTheConfigurationSurvivesARestart) {
    testsupport::TestHost test;
    platform::Settings::overrideForTesting(platform::Settings::kOstranaKeychainTeams, "TEAMA");
    auto& game = OvGameSession::sharedInstance();
    game.initialiseConfigurationWithDataString("{\"lives\": 3}", "json");
    game.setEnableKeychainAccess(true);
    game.writeToFile();
    OvGameSession::releaseSharedInstance();

    // Made after the first session is gone, so it hears only what the second one announces.
    Updates updates;
    auto& next = OvGameSession::sharedInstance();
    EXPECT_FALSE(next.gameConfig());
    next.setEnableKeychainAccess(true);
    ASSERT_TRUE(next.gameConfig());
    EXPECT_EQ(next.gameConfig()->configData(), Value("{\"lives\": 3}"));
    // The configuration is in place as soon as keychain access is switched on, but its
    // announcement is put off and comes only once the host's time moves on.
    EXPECT_TRUE(updates.heard.empty());
    test.advance(0.01);
    ASSERT_EQ(updates.heard.size(), 1u);
    EXPECT_EQ(updates.heard[0]["success"], Value(true));
    OvGameSession::releaseSharedInstance();
}

} // namespace
