#include "ostrana/core/OstranaTrimwellSession.h"

#include "ostrana/core/OstranaTrimwellSessionDelegate.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "support/StandInPullTab.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Log;
using testsupport::StandInPullTab;

namespace {

// A fixed text that is easy to search for, so that the log can be checked line by line for it.
constexpr const char* kSecret = "abcdefghij0123456789klmnopqrst";

// Overrides nothing, so it also shows that a host may leave out every delegate method.
class Host : public OstranaTrimwellSessionDelegate {};

// The host is handed over by address, so it must be declared by the caller and stay alive while
// the session may still call it.
void start(Host& host, const char* appId = "tottermere-app") {
    OstranaTrimwellSession::initWithAppID(std::string(appId), &host, 2.1, std::string("ttmr_02"),
                                          std::string(kSecret));
}

} // namespace

TEST(OstranaTrimwellSession, StartsTheSessionWithTheHostsValuesAndNeverLogsTheSecret) {
    testsupport::TestHost test;
    Host host;
    Log::Capture log;
    start(host);
    auto& session = OvPrivateSession::sharedInstance();
    EXPECT_EQ(session.appId(), "tottermere-app");
    EXPECT_DOUBLE_EQ(session.version(), 2.1);
    EXPECT_EQ(session.currentTheme(), "ttmr_02");
    EXPECT_FALSE(session.validateSession());
    // The test sets no workaround itself, so this value comes from the start.
    EXPECT_EQ(session.valueForWorkaroundSetting(9), "YES");
    // The delegates form a chain: the session reports to the private glue object, and that object
    // holds the host's delegate.
    EXPECT_EQ(session.delegate(), &OvPrivateOstranaTrimwellSession::sharedInstance());
    EXPECT_EQ(OvPrivateOstranaTrimwellSession::sharedInstance().delegate(), &host);
    // The version is written with six decimals, so 2.1 appears as 2.100000.
    EXPECT_TRUE(log.contains("*** appId tottermere-app version 2.100000 theme ttmr_02 "
                             "ostrana-trimwell 0.4 build 95 ***"));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

TEST(OstranaTrimwellSession, WithoutAnApplicationIdTheSessionSaysSoAndShowsNothing) {
    testsupport::TestHost test;
    std::vector<StandInPullTab::Made> made;
    // With a factory in place, an empty list further down means that no tab was asked for, not
    // that none could be made.
    StandInPullTab::install(made);
    Log::Capture log;
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive()) << "before any start";
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    EXPECT_TRUE(log.contains("Ostrana Error:  Unable to show Ostrana tab overlay - The "
                             "application ID is unset"));
    Host host;
    // The missing application ID is reported in the log and the call returns normally, so a host
    // learns of the failure from the log line or from the interface staying inactive.
    OstranaTrimwellSession::initWithAppID(std::nullopt, &host, 2.1, std::string("ttmr_02"),
                                          std::nullopt);
    EXPECT_TRUE(log.contains("Ostrana Error:  Session activation failed - The application ID "
                             "is unset"));
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    // Counts over the whole capture, which spans the attempt before the start and the one after
    // the failed start. Two attempts leave one line.
    int said = 0;
    for (const auto& line : log.lines())
        said += line.find("Unable to show Ostrana tab overlay") != std::string::npos;
    EXPECT_EQ(said, 1) << "the menus ask at every turn; the reason is written once";
}

TEST(OstranaTrimwellSession, OnlyTheEdgeWordsBottomAndTopShowThePullTab) {
    struct Case {
        const char* word;
        int edge; // -1: refused
    };
    // The word must match exactly: a capital letter, a trailing space or an empty word is refused,
    // and so are "left" and "right". The accepted words map to edges 0 and 2.
    const Case cases[] = {{"bottom", 0},  {"top", 2},      {"left", -1}, {"right", -1},
                          {"Bottom", -1}, {"bottom ", -1}, {"", -1}};
    for (const auto& c : cases) {
        // A new host for each word keeps a tab shown by one case from counting as active in the
        // next.
        testsupport::TestHost test;
        Host host;
        start(host);
        std::vector<StandInPullTab::Made> made;
        StandInPullTab::install(made);
        // Opened after the start, so the capture holds just the lines of the activation under
        // test.
        Log::Capture log;
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge(c.word);
        bool refused = c.edge < 0;
        EXPECT_EQ(log.contains("Ostrana Error:  Invalid screen edge requested for Ostrana "
                               "Trimwell tab overlay"),
                  refused)
            << c.word;
        EXPECT_EQ(OstranaTrimwellSession::isOstranaUIActive(), !refused) << c.word;
        if (!refused) {
            // One tab is recorded, with its name, the edge taken from the word, and false for
            // closed.
            EXPECT_EQ(made,
                      (std::vector<StandInPullTab::Made>{{"ostranatrimwell", c.edge, false}}));
        }
    }
}

TEST(OstranaTrimwellSession, NoPullTabExistsUntilTheSocialInterfaceProvidesOne) {
    testsupport::TestHost test;
    Host host;
    start(host);
    Log::Capture log;
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    EXPECT_TRUE(log.contains("Ostrana tab configuration data is not available"));
    OstranaTrimwellSession::deactivateOstranaUI(); // harmless
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
}

TEST(OstranaTrimwellSession, TheInterfaceStaysActiveUntilTheTabsRemovalHasFinished) {
    testsupport::TestHost test;
    Host host;
    start(host);
    std::vector<StandInPullTab::Made> made;
    StandInPullTab::install(made);
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    // The first tab is still up, so the second request adds nothing to the list.
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    EXPECT_EQ(made.size(), 1u) << "one tab at a time";
    OstranaTrimwellSession::deactivateOstranaUI();
    // Stops 0.01 seconds before the removal ends, when the interface must still count as active.
    // The next step of 0.02 goes 0.01 past the end.
    test.advance(StandInPullTab::kRemovalDuration - 0.01);
    EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive());
    test.advance(0.02);
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive());
    OstranaTrimwellSession::closeOstranaSession();
    // The earlier tab is gone by now, so this makes the second one. The request for edge 1 that
    // follows finds it still up, which is why the list ends at two.
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive()) << "closing changes nothing";
    OstranaTrimwellSession::activateOstranaPullTabUIFromScreenEdge(1);
    EXPECT_EQ(made.size(), 2u);
}

TEST(OstranaTrimwellSession, ANewsTabOpensOnTheBottomAndTopWhateverTheCallerAsks) {
    struct Case {
        int edge;
        bool closed;
        bool opensClosed;
    };
    // On edges 0 and 2 a request for a closed tab is overruled and the tab opens. On edge 1 the
    // request for closed is kept, and on edge 3 so is the request for open.
    const Case cases[] = {{0, true, false}, {2, true, false}, {1, true, true}, {3, false, false}};
    for (const auto& c : cases) {
        testsupport::TestHost test;
        Host host;
        start(host);
        std::vector<StandInPullTab::Made> made;
        StandInPullTab::install(made);
        OstranaTrimwellSession::activateOstranaPullTabUIFromScreenEdge(c.edge, c.closed);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].closed, c.opensClosed) << c.edge;
    }
}

TEST(OstranaTrimwellSession, RotationsArePassedOnInPairsToAllowedOrientationsOnly) {
    testsupport::TestHost test;
    std::vector<std::string> posted;
    // The same callback listens for both names, so the list records the order of the notifications
    // as well as their number.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {OvPrivateSession::kOrientationWillChangeNotification,
                             OvPrivateSession::kOrientationDidChangeNotification})
        center.addObserver(&posted, name, [&](const platform::Notification& n) {
            posted.push_back(n.name);
            EXPECT_EQ(n.object, &OvPrivateSession::sharedInstance());
        });
    auto& session = OvPrivateSession::sharedInstance();
    // This is the list before any lock. Orientation 3 is also the current one, which is why the
    // first rotation below, to 3, is dropped.
    EXPECT_EQ(session.deviceOrientationLockList(), (std::vector<int>{3, 4, 1, 2}));
    OstranaTrimwellSession::lockToOrientationList({3, 4});
    EXPECT_EQ(session.deviceOrientationLockList(), (std::vector<int>{3, 4}));
    // A rotation to the current orientation posts nothing, and the did-rotate that follows is
    // dropped too, because no will-rotate was passed on before it.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(3, 0.3); // already there
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(4);
    EXPECT_TRUE(posted.empty());
    OstranaTrimwellSession::willRotateToInterfaceOrientation(4, 0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    // The pair before it is complete, so this third call has nothing to finish and posts nothing.
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3); // no will-rotate before it
    EXPECT_EQ(posted, (std::vector<std::string>{"OvOrientationWillChangeNotification",
                                                "OvOrientationDidChangeNotification"}));
    EXPECT_EQ(session.currentDeviceOrientation(), 4);
    posted.clear();
    // Orientation 1 is not in the list {3, 4}. Both halves of the rotation are dropped and the
    // current orientation stays 4.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(1, 0.3); // portrait: not allowed
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(4);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(session.currentDeviceOrientation(), 4);
    center.removeObserver(&posted);
}

TEST(OstranaTrimwellSession, TraceLinesFollowTheVerboseSetting) {
    testsupport::TestHost test;
    Log::Capture log;
    OstranaTrimwellSession::lockToOrientationList({3, 4});
    EXPECT_TRUE(log.contains("--> lockToOrientationList: [(3, 4)]"));
    // For setting 1 the value "YES" turns tracing off. The call's own trace line is still written,
    // so the change takes effect after it.
    OstranaTrimwellSession::activateOstranaSetting(1, std::string("YES"));
    EXPECT_TRUE(log.contains("--> activateOstranaSetting: [set 1][val YES]"));
    log.clear();
    OstranaTrimwellSession::isOstranaUIActive();
    OstranaTrimwellSession::closeOstranaSession();
    EXPECT_EQ(log.count("-->"), 0u);
    // A missing value leaves the setting as it was, so tracing stays off. It takes "NO" to turn it
    // on again.
    OstranaTrimwellSession::activateOstranaSetting(1, std::nullopt);
    EXPECT_FALSE(OstranaTrimwellSession::isVerboseLogEnabled()) << "nothing leaves it";
    OstranaTrimwellSession::activateOstranaSetting(1, std::string("NO"));
    OstranaTrimwellSession::isOstranaUIActive();
    EXPECT_TRUE(log.contains("--> isOstranaUIActive"));
    log.clear();
    // Setting 2 has no private counterpart, shown by the -1 from the mapping, so the call leaves
    // its trace line and stores no workaround value.
    OstranaTrimwellSession::activateOstranaSetting(2, std::string("YES"));
    EXPECT_EQ(log.count("-->"), 1u) << "only its own trace line";
    EXPECT_EQ(OstranaTrimwellSession::mapTrimwellSettingToPrivateSetting(2), -1);
    EXPECT_FALSE(OvPrivateSession::sharedInstance().valueForWorkaroundSetting(2));
}

TEST(OstranaTrimwellSession, ShowingAndHidingThePullTabAreLoggedAsUsage) {
    testsupport::TestHost test;
    Host host;
    start(host);
    std::vector<StandInPullTab::Made> made;
    StandInPullTab::install(made);
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    OstranaTrimwellSession::deactivateOstranaUI();
    // Held by reference, so it shows the store's present rows: one for showing the tab and one for
    // hiding it. Column 1 holds the event and column 6 its detail.
    const auto& usage = OvDataStore::sharedInstance().currentUsageData();
    ASSERT_EQ(usage.count(), 2u);
    EXPECT_EQ(usage[0][1], platform::Value("UI_START"));
    EXPECT_EQ(usage[0][6], platform::Value("OSTRANATRIMWELL_PULLTAB"));
    EXPECT_EQ(usage[1][6], platform::Value("DEACTIVATED_PULLTAB"));
    // The rows are in memory at once but reach the file later, so time has to pass before a second
    // store can read them.
    test.advance(0.01);
    OvDataStore reread(platform::Paths::documents() / "DataStore");
    EXPECT_EQ(reread.currentUsageData().count(), 2u) << "written on a later turn";
}

TEST(OstranaTrimwellSession, ASecondStartReplacesTheValuesButKeepsTheUser) {
    testsupport::TestHost test;
    Host host;
    Log::Capture log;
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive()) << "before any start";
    auto user = OvPrivateSession::sharedInstance().userID();
    EXPECT_FALSE(user) << "the user id comes with the glue, at the first start";
    start(host, "first-app");
    user = OvPrivateSession::sharedInstance().userID();
    ASSERT_TRUE(user);
    // The second start takes over the new application ID and logs its own start line, while the
    // user ID from the first start remains.
    start(host, "second-app");
    EXPECT_EQ(OvPrivateSession::sharedInstance().appId(), "second-app");
    EXPECT_EQ(OvPrivateSession::sharedInstance().userID(), user);
    EXPECT_EQ(log.count("*** appId "), 2u);
    // A count of 1 after two starts means that the glue is registered once. With two registrations
    // each event would reach it twice.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(
                  OvPrivateOstranaTrimwellSession::kEventNotification),
              1u);
}
