/*
 * Takes the analytics session through launches, minutes of play, absences and final posts on a
 * test clock, and compares its figures with what it wrote to the DataStore file. A test host has
 * to exist first; the launch helper then creates the shared session and moves the clock a little,
 * because the analytics session begins only in that deferred step. Whatever should count as left
 * by an earlier run must therefore be in the store before the helper is called. The session and
 * the store are shared instances, while the file outlives them and links one launch to the next.
 */
#include "ostrana/core/OvAnalyticsSession.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvSharedInstances.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Value;

namespace {

// Read from disk on each call, so a check passes only if the session has really saved the figure,
// not just changed it in memory.
Value storedFields() {
    auto root = platform::PropertyList::readFile(platform::Paths::documents() / "DataStore");
    return root ? (*root)["$fields"] : Value();
}

// The stored times are Unix seconds, so the clock's absolute time is converted before comparing.
// It follows the test clock, which makes the expected times exact whatever the machine's own time
// is.
double unixNow() {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
}

/// The session made and its launch's post-initialisation run, as at the game's start.
OvAnalyticsSession& launched(testsupport::TestHost& test) {
    // The first call creates the session, and the millisecond after it runs the work that was put
    // off until the clock moved. Checks against the launch time allow 0.01 s, which covers this
    // step. The returned reference holds only until the shared instances are released.
    auto& session = OvPrivateSession::sharedInstance();
    test.advance(0.001);
    return session.analytics();
}

} // namespace

// With no stored history the figures read as -1 for unknown, and the previous session's id is the
// text "-1". The current session has no id yet, which is a different state from that text. The
// session count and the start time are already in the file, before any minute has passed.
TEST(AnalyticsSession, AFreshInstallationBeginsItsFirstSession) {
    testsupport::TestHost test;
    auto& analytics = launched(test);
    EXPECT_EQ(analytics.previousSessionId(), "-1");
    EXPECT_FALSE(analytics.currentSessionId());
    EXPECT_EQ(analytics.previousSessionLastSessionMinutes(), -1);
    EXPECT_EQ(analytics.previousSessionMinsSinceLastSession(), -1);
    EXPECT_EQ(analytics.currentSessionLastSessionMinutes(), -1);
    EXPECT_EQ(analytics.currentSessionMinsSinceLastSession(), -1);
    EXPECT_EQ(analytics.analyticsSessionPostIndex(), 0);
    EXPECT_TRUE(analytics.analyticsIsFinalSessionPost());
    EXPECT_EQ(analytics.analyticsSessionId(), "-1");
    Value fields = storedFields();
    EXPECT_EQ(fields["sessioncountsinceappinstall"].intValue(), 1);
    EXPECT_EQ(fields["currentsessionmins"].intValue(), 0);
    EXPECT_NEAR(fields["lastsessioninterval"].realValue(), unixNow(), 0.01);
    EXPECT_TRUE(analytics.isTimerRunning());
}

// In 210 seconds the timer ticks at 60, 120 and 180, so three minutes are stored and the last time
// saved is the start plus 180. The 30 seconds after the third tick aren't in the file.
TEST(AnalyticsSession, EveryMinuteOfPlayIsStored) {
    testsupport::TestHost test;
    launched(test);
    double start = unixNow();
    test.advance(3 * 60 + 30);
    Value fields = storedFields();
    EXPECT_EQ(fields["currentsessionmins"].intValue(), 3);
    EXPECT_NEAR(fields["lastsessioninterval"].realValue(), start + 180, 0.01);
    auto& analytics = OvPrivateSession::sharedInstance().analytics();
    EXPECT_EQ(analytics.currentSessionMinutes(), 3);
    EXPECT_NEAR(analytics.currentSessionStartTimestamp(), start, 0.01);
}

// The limit is in whole minutes since the last stored tick. Four minutes away are 240 + 30 = 270 s
// since that tick, or 4 whole minutes; five are 330 s, or 5, and still go on; six are 390 s, or 6,
// and begin a new session.
TEST(AnalyticsSession, ReturningWithinFiveMinutesGoesOnAndLaterBeginsANewSession) {
    struct Case {
        double awaySeconds;
        bool newSession;
    };
    // Two minutes of play stop 30 s after the second tick; "away" counts from there, so
    // 5 minutes away are 5 whole minutes since that tick, and 6 are 6.
    const Case cases[] = {{4 * 60, false}, {5 * 60, false}, {6 * 60, true}};
    for (const auto& c : cases) {
        testsupport::TestHost test;
        auto& analytics = launched(test);
        auto& application = platform::Application::shared();
        test.advance(2 * 60 + 30);
        // Leaving stops the minute timer, so time spent away is never counted as play.
        application.resignActive();
        EXPECT_FALSE(analytics.isTimerRunning());
        test.advance(c.awaySeconds);
        EXPECT_EQ(storedFields()["currentsessionmins"].intValue(), 2) << "no ticks while away";
        application.becomeActive();
        // One more minute gives one tick in every case. It takes a continued session from 2
        // minutes to 3, and a new one from 0 to 1.
        test.advance(60);
        Value fields = storedFields();
        if (c.newSession) {
            EXPECT_EQ(fields["sessioncountsinceappinstall"].intValue(), 2) << c.awaySeconds;
            // The 2 minutes of the session that ended become the last session's length.
            EXPECT_EQ(analytics.currentSessionLastSessionMinutes(), 2);
            EXPECT_EQ(fields["currentsessionmins"].intValue(), 1);
        } else {
            EXPECT_EQ(fields["sessioncountsinceappinstall"].intValue(), 1) << c.awaySeconds;
            EXPECT_EQ(fields["currentsessionmins"].intValue(), 3);
        }
    }
}

TEST(AnalyticsSession, ATickOfMinuteZeroStoresWithoutMarkingAPost) {
    testsupport::TestHost test;
    auto& analytics = launched(test);
    // Cleared by hand, so the check below speaks only for the call with minute zero and not for
    // anything the launch has set.
    analytics.postCurrentSessionAnalytics = false;
    // The clock is moved directly and the tick is called by hand. No time passes between the save
    // and the check, so the stored time can be compared as an exact double.
    test.clock().advance(10);
    analytics.clockSessionMinutes(0);
    EXPECT_FALSE(analytics.postCurrentSessionAnalytics);
    EXPECT_DOUBLE_EQ(storedFields()["lastsessioninterval"].realValue(), unixNow());
}

// A post needs the interface closed and either no earlier post at all, or newly logged usage and
// about half an hour since the last one. The rows with 29.5 and 31 minutes stand on either side of
// that limit. Usage alone isn't enough at 20 minutes, nor is age alone at 45.
TEST(AnalyticsSession, AMinuteTickMarksAPostOnlyWhenThereIsSomethingNewToSend) {
    struct Case {
        double lastPostMinutesAgo; // negative: never posted
        bool usageLogged;
        bool interfaceOpen;
        bool posts;
    };
    const Case cases[] = {{45, false, false, false}, {45, true, false, true},
                          {20, true, false, false},  {-1, false, false, true},
                          {31, true, false, true},   {29.5, true, false, false},
                          {45, true, true, false},   {-1, false, true, false}};
    auto container = std::make_shared<platform::ViewController>();
    for (const auto& c : cases) {
        testsupport::TestHost test;
        auto& analytics = launched(test);
        int posts = 0;
        // The poster is replaced by a counter, so the test sees the decision to post without a
        // request being made.
        analytics.analyticsPoster = [&] { ++posts; };
        test.advance(60); // the launch's own post is made at the first tick
        posts = 0;
        // While the main interface is open, its own visit is what gets posted.
        OvPrivateSession::sharedInstance().setMainInterfaceLookup(
            [&]() -> platform::ViewController* {
                return c.interfaceOpen ? container.get() : nullptr;
            });
        auto& store = OvDataStore::sharedInstance();
        // The extra 60 s make up for the minute that passes before the next tick. For 31 the stamp
        // is now - 1860 + 60, and the tick at now + 60 finds it 1860 s old, which is 31 minutes. A
        // negative figure writes no stamp, and the counting poster leaves none either, so the
        // store still reads as never posted.
        if (c.lastPostMinutesAgo >= 0)
            store.dictionary().set("lastsessiondatainterval",
                                   store.intervalSince1970WithAnalyticOffset() -
                                       c.lastPostMinutesAgo * 60 + 60);
        if (c.usageLogged)
            store.logUsageDataForUiActivatedWithType("OSTRANATRIMWELL_PULLTAB");
        test.advance(60);
        // Exactly one tick falls in that minute, so the count can only be 0 or 1 if a tick posts
        // once at most.
        EXPECT_EQ(posts, c.posts ? 1 : 0)
            << c.lastPostMinutesAgo << " " << c.usageLogged << " " << c.interfaceOpen;
    }
}

// The four launches share one host and so one set of files; only the shared instances are released
// between them. That makes the second and later launches see the first one's installed mark.
TEST(AnalyticsSession, OnlyTheFirstLaunchEverLogsTheInstallEvent) {
    testsupport::TestHost test;
    std::optional<double> installedAt;
    for (int launch = 1; launch <= 4; ++launch) {
        launched(test);
        // Kept from the first round only. Later launches are compared with this same time, so an
        // entry written anew ten minutes later would fail even though the log still held one
        // entry.
        if (launch == 1)
            installedAt = unixNow();
        Value fields = storedFields();
        EXPECT_EQ(fields["appinstalled"], Value(true)) << launch;
        EXPECT_EQ(fields["sessioncountsinceappinstall"].intValue(), launch);
        const Value& log = fields["gameusagedata"];
        // An assertion and not an expectation, because the lines below index into the first entry.
        ASSERT_EQ(log.count(), 1u) << "one entry at launch " << launch;
        EXPECT_EQ(log[0][1], Value("GAME_APP_INSTALL"));
        EXPECT_NEAR(log[0][0].realValue(), *installedAt, 0.01);
        // The first and last launches are enough for the independent reader. It gives each leaf as
        // text under a dotted path, so a second log entry would show up as a key with index 1.
        if (launch == 1 || launch == 4) {
            // As a reader that shares nothing with the game sees the file.
            auto leaves = readIndependently(platform::Paths::documents() / "DataStore");
            EXPECT_EQ(leaves["$fields.appinstalled"], "true") << launch;
            EXPECT_EQ(leaves["$fields.gameusagedata.0.1"], "GAME_APP_INSTALL") << launch;
            EXPECT_FALSE(leaves.contains("$fields.gameusagedata.1.1")) << launch;
        }
        // The process ends; the files stay.
        OvSharedInstances::releaseAll();
        // Ten minutes lie beyond the five within which a return goes on with the old session.
        test.jump(10 * 60);
    }
}

TEST(AnalyticsSession, AFinalPostBeginsTheNextSessionAtTheNextBecomingActive) {
    testsupport::TestHost test;
    auto& analytics = launched(test);
    auto& store = OvDataStore::sharedInstance();
    // Gives the final post something to carry: the usage logged here is what must be found as
    // ready usage data afterwards.
    store.logUsageDataForUiActivatedWithType("OSTRANATRIMWELL_PULLTAB");
    test.advance(60);
    analytics.analyticsUpdateCurrentSessionDataForNextPost();
    EXPECT_EQ(storedFields()["analyticssessionidx"].intValue(), 1);
    // The final post stores its mark and moves the usage to ready, but it doesn't begin the next
    // session itself. The session count stays at 1 until the game becomes active again, which then
    // counts the new session and removes the mark.
    analytics.postCurrentSessionAnalyticsDataAsFinalData();
    Value fields = storedFields();
    EXPECT_EQ(fields["postedfinalsessiondataonexit"], Value("YES"));
    EXPECT_TRUE(fields["readyusagedata"].isArray());
    EXPECT_EQ(fields["sessioncountsinceappinstall"].intValue(), 1) << "not counted";

    auto& application = platform::Application::shared();
    application.resignActive();
    application.becomeActive(); // within five minutes, but the final post began a new one
    EXPECT_EQ(storedFields()["sessioncountsinceappinstall"].intValue(), 2);
    EXPECT_FALSE(storedFields().contains("postedfinalsessiondataonexit"));
    EXPECT_FALSE(analytics.previousSessionId()) << "the previous session was posted as final";
    EXPECT_EQ(analytics.analyticsSessionPostIndex(), 1);
}

TEST(AnalyticsSession, StoredValuesOfTheWrongKindReadAsUnknown) {
    testsupport::TestHost test;
    auto& store = OvDataStore::sharedInstance();
    // Written before the launch, because the session reads these values as it begins. The first
    // three are a text, an array and a boolean where numbers belong; the true must not pass for a
    // 1, so the post index reads 0. The id is a text as it should be and is kept.
    store.dictionary()
        .set("currentsessionmins", "seven")
        .set("lastsessioninterval", Value::array())
        .set("analyticssessionidx", true)
        .set("lastanalyticssessionid", "previous-session");
    auto& analytics = launched(test);
    EXPECT_EQ(analytics.currentSessionLastSessionMinutes(), -1);
    EXPECT_EQ(analytics.currentSessionMinsSinceLastSession(), -1);
    EXPECT_EQ(analytics.analyticsSessionPostIndex(), 0);
    EXPECT_EQ(analytics.previousSessionId(), "previous-session");
    // The start is estimated as now minus the last session's length and the minutes since it. Both
    // are -1 here, so the sum is -2 minutes and the estimate comes out 120 s after now.
    EXPECT_NEAR(analytics.previousSessionStartTimestamp(), unixNow() - (-1 + -1) * 60.0, 0.01)
        << "estimated from the unknown figures";
}
