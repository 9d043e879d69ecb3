/*
 * Drives the Game Center support object through sign-in, syncing, progress reports, historic data
 * and its sheets, against a local Game Center and a local service. The support, the session and
 * the data store are shared instances, so each test creates its host first and then switches the
 * support setting as it needs. Historic data takes the longest path: it is fetched from the
 * service, queued as reports to Game Center, and marked as posted in the data store only after
 * those reports are accepted. Waiting takes two forms: advancing the test clock for Game Center's
 * answers, and `waitUntil` for the service's.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ServiceSignature.h"
#include "ostrana/core/OvAchievementBuffer.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/GameCenter.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::GameCenter;
using platform::Value;
using testsupport::LocalService;

namespace {

/// The popups the support asked for, as (title, body).
struct Popups {
    std::vector<std::pair<std::string, std::string>> shown;
    // The answer the support gets when it asks whether a popup is already up; tests set it by
    // hand.
    bool active = false;
    // Both hooks capture this object, so it has to live for as long as the support may call them.
    void attach(OvGameCenterSupport& support) {
        support.presentPopup = [this](const std::string& t, const std::string& b) {
            shown.emplace_back(t, b);
        };
        support.isPopupActive = [this] { return active; };
    }
};

OvGameCenterSupport& support() {
    return OvGameCenterSupport::sharedInstance();
}

// An empty optional is passed on as no value, which leaves the support disabled just as a wrong
// value does.
void setSupport(std::optional<std::string> value) {
    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvGameCenterSupport::kGameCenterSupportSetting, std::move(value));
}

TEST(GameCenterSupport, WithoutSupportOnlyTheSyncLimitRuns) {
    testsupport::TestHost test;
    Popups popups;
    popups.attach(support());
    // The value is matched exactly: a missing one, a lower-case "yes" and "1" all leave the
    // support off.
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("yes"),
          std::optional<std::string>("1")}) {
        setSupport(value);
        EXPECT_FALSE(support().isGameCenterSupportEnabled());
    }
    bool called = false;
    support().authenticateLocalPlayerWithCompletionHandler([&](auto) { called = true; });
    // Time passes so that a late answer would be noticed as well; the handler is dropped, not
    // called with an error.
    test.advance(0.1);
    EXPECT_FALSE(called);
    EXPECT_FALSE(support().gameCenterPostManager());

    auto& store = OvDataStore::sharedInstance();
    // Marks left by an earlier sync. The sync removes them and stores its time even with the
    // support off, but shows no popup.
    store.dictionary().set(OvGameCenterSupport::kPostedLeaderboardsKey, "YES");
    store.dictionary().set(OvGameCenterSupport::kPostedAchievementsKey, "YES");
    support().doGameCenterSync();
    EXPECT_FALSE(store.dictionary().contains(OvGameCenterSupport::kPostedLeaderboardsKey));
    EXPECT_FALSE(store.dictionary().contains(OvGameCenterSupport::kPostedAchievementsKey));
    EXPECT_EQ(store.dictionary()[OvGameCenterSupport::kSyncKey].realValue(),
              test.clock().absoluteTime());
    EXPECT_TRUE(popups.shown.empty());

    // Exactly one interval after the last sync is still too soon; the limit is passed only one
    // second later, further down. That the extra second is enough also shows that a refused
    // attempt does not move the stored time.
    test.clock().advance(OvGameCenterSupport::kSyncInterval);
    support().doGameCenterSync();
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].first, "Game Center Sync");
    EXPECT_EQ(popups.shown[0].second, "Too soon since last sync, please try again in the future");
    // The same refusal again, but with a popup already up no second one is asked for.
    popups.active = true;
    support().doGameCenterSync();
    EXPECT_EQ(popups.shown.size(), 1u);

    test.clock().advance(1);
    EXPECT_TRUE(support().canSyncGameCenterData());
    // A sync time in the future holds the next one back until an hour after it.
    store.dictionary().set(OvGameCenterSupport::kSyncKey, test.clock().absoluteTime() + 600);
    // The stored time lies 600 seconds ahead, so one interval from now only the interval less 600
    // seconds has passed since it. The 601 seconds after that bring it to the interval plus one,
    // just over the limit.
    test.clock().advance(OvGameCenterSupport::kSyncInterval);
    EXPECT_FALSE(support().canSyncGameCenterData());
    test.clock().advance(601);
    EXPECT_TRUE(support().canSyncGameCenterData());
}

TEST(GameCenterSupport, SignInRecordsThePlayerAndItsSignature) {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    socialtest::startSession(host, local);
    setSupport("YES");
    support().registerForGameCenterNotifications();

    std::vector<std::optional<OvGameCenterSupport::Error>> answers;
    support().authenticateLocalPlayerWithCompletionHandler([&](auto e) { answers.push_back(e); });
    // The answer never comes within the call when a sign-in is needed, yet the post manager exists
    // already, before the player is known.
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(support().gameCenterPostManager());
    test.advance(0.1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(support().isLocalPlayerAuthenticated());
    ASSERT_EQ(support().gcPlayerID(), "G:local");
    // The local Game Center's player is the desktop's user.
    EXPECT_EQ(support().gcPlayerAlias(), platform::GameCenter::desktopUserName());
    // The secret depends on the service's user as well as on the player: the signed text is the
    // player's id directly followed by the user's id.
    auto userId = OvPrivateSession::sharedInstance().userID();
    ASSERT_TRUE(userId);
    EXPECT_EQ(support().gcSecret(),
              ServiceSignature::expected("G:local" + *userId, LocalService::kApplicationId,
                                         LocalService::kApplicationSecret, LocalService::kSalt1,
                                         LocalService::kSalt2));

    // Requests carry the player, after the library's version.
    platform::HttpRequest request;
    OvPrivateSession::sharedInstance().addHeadersToURLRequest(request);
    EXPECT_EQ(request.headers.get("x-ostrana-gcid"), "G:local");
    EXPECT_EQ(request.headers.get("x-ostrana-gcalias"), platform::GameCenter::desktopUserName());
    EXPECT_EQ(request.headers.get("x-ostrana-gcsecret"), support().gcSecret());
    // Header order matters here, so the names are collected in the order of the fields and the one
    // just before the player's id is checked.
    std::vector<std::string> names;
    for (const auto& field : request.headers.fields())
        names.push_back(field.first);
    auto at = std::find(names.begin(), names.end(), "x-ostrana-gcid");
    // Guards the step back below, which needs a field in front of the found one.
    ASSERT_NE(at, names.begin());
    EXPECT_EQ(*(at - 1), "x-ostrana-ostranaversion");
    // The player is still signed in; the setting alone takes the headers away.
    setSupport("NO");
    platform::HttpRequest without;
    OvPrivateSession::sharedInstance().addHeadersToURLRequest(without);
    EXPECT_FALSE(without.headers.contains("x-ostrana-gcid"));
    EXPECT_FALSE(without.headers.contains("x-ostrana-gcsecret"));
    setSupport("YES");

    // Already signed in: answered at once, without asking Game Center.
    GameCenter::shared().clearRequests();
    // The clock is not advanced: the handler runs inside the call, and the empty request list
    // proves that the known sign-in was reused.
    support().authenticateLocalPlayerWithCompletionHandler([&](auto e) { answers.push_back(e); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(GameCenter::shared().requests().empty());

    // The optional separates no answer at all from an answer with an empty list, which is what the
    // local player gets.
    std::optional<std::vector<std::string>> friends;
    support().getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(
        [&](auto ids, auto) { friends = ids; });
    test.advance(0.1);
    ASSERT_TRUE(friends);
    EXPECT_TRUE(friends->empty());

    // Player and secret are gone right after the sign-out, without the clock moving.
    GameCenter::shared().signOut();
    EXPECT_FALSE(support().gcPlayerID());
    EXPECT_FALSE(support().gcSecret());
    // Without a player the refusal also comes within the call, as the support's own error and not
    // one from Game Center.
    std::optional<OvGameCenterSupport::Error> refusal;
    support().getGameCenterLocalPlayerFriendIDsListWithCompletionHandler(
        [&](auto, auto e) { refusal = e; });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->domain, "ostrana");
    EXPECT_EQ(refusal->code, -1);
}

TEST(GameCenterSupport, ProgressReportsAndTheirReplacementTexts) {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    socialtest::startSession(host, local);
    setSupport("YES");
    support().authenticateLocalPlayerWithCompletionHandler(nullptr);
    test.advance(0.1);
    // The change of player is reported by a direct call here; this test does not register for the
    // notifications.
    support().doGameCenterLocalPlayerAuthenticationChanged();
    auto buffer = std::make_shared<OvAchievementBuffer>();
    support().setAchievementBuffer(buffer);

    // The two values sit on either side of completion. 99.99 is not rounded up: it goes to Game
    // Center as it is and stays out of the buffer, while 100.0 goes to both. The replacement text
    // is stored in either case.
    support().postAchievementProgressWithOstranaId("ov-half", "gc.half", 99.99, "Halfway there");
    support().postAchievementProgressWithOstranaId("ov-full", "gc.full", 100.0, "All done");
    auto& store = OvDataStore::sharedInstance();
    EXPECT_EQ(store.textForToken("ov-half"), "Halfway there");
    EXPECT_EQ(store.textForToken("ov-full"), "All done");
    // Only the whole one is reported to the service.
    EXPECT_FALSE(buffer->previousValues().contains("ov-half"));
    EXPECT_EQ(buffer->previousValues()["ov-full"], Value(true));

    test.advance(0.5);
    // Percentages are compared along with identifiers, in the order of reporting, so a rounded or
    // swapped report would fail.
    std::vector<std::pair<std::string, double>> reported;
    for (const auto& r : GameCenter::shared().requests())
        if (r.call == platform::GameCenterCall::ReportAchievement)
            reported.emplace_back(r.identifier, r.percentComplete);
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, double>>{{"gc.half", 99.99},
                                                                     {"gc.full", 100.0}}));
}

// A session signed in to both Game Center and the service, with the historic answers scripted in
// advance. Nothing is requested by the setup itself, so the tests can count fetches from zero.
struct HistoricFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    HistoricFixture() {
        socialtest::startSession(host, local);
        setSupport("YES");
        support().authenticateLocalPlayerWithCompletionHandler(nullptr);
        test.advance(0.1);
        support().doGameCenterLocalPlayerAuthenticationChanged();
        // Signed in to the service.
        platform::Cookie login{OvLoginHandler::kLoginCookie, "remember",
                               OvServiceSettings::serviceHost()};
        // One day ahead of the test clock, so the login does not expire while a test advances it.
        login.expires = test.clock().absoluteTime() + 86400;
        OvPrivateSession::sharedInstance().cookieStore()->setCookie(login);
        // One score is a number and the other a string; only the number is usable as a score.
        local.service().script(
            {.path = "/lite/game_center_leaderboards",
             .body = R"({"meta": {"type": "gkleaderboard", "timestamp": 1772442000},
                         "data": {"board.best": 120, "board.text": "7"}})"});
        // Three forms of value, of which only the string "1.0" leads to a report; the number 1 and
        // the string "0" do not.
        local.service().script(
            {.path = "/lite/game_center_achievements",
             .body = R"({"meta": {"type": "gkachievement", "timestamp": 1772442000},
                         "data": {"ach.one": "1.0", "ach.number": 1, "ach.zero": "0"}})"});
    }
    // A mark that was never set comes back as a none value, which is how the tests recognise
    // unposted data.
    Value flag(const char* key) { return OvDataStore::sharedInstance().dictionary()[key]; }
    // A recorded request shows only that the service was asked. Waiting for the fetch queue to
    // empty as well makes sure that neither fetch is still pending when the checks begin.
    bool bothFetched() {
        return LocalService::waitUntil([&] {
            return socialtest::requestsFor(local, "/lite/game_center_leaderboards") > 0 &&
                   socialtest::requestsFor(local, "/lite/game_center_achievements") > 0 &&
                   OvFetchManager::sharedInstance().fetchQueue().empty();
        });
    }
};

TEST(GameCenterSupport, HistoricDataIsMarkedPostedOnlyOnceGameCenterHasIt) {
    HistoricFixture f;
    Popups popups;
    popups.attach(support());
    support().setAchievementBuffer(std::make_shared<OvAchievementBuffer>());
    // Game Center refuses the reports at first: nothing is marked.
    GameCenter::shared().setFailing(true);
    // No sync time is stored yet, so the limit does not apply and the popup announces a sync
    // instead of a refusal.
    support().doGameCenterSync();
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].second, "Syncronising with Game Center");
    ASSERT_TRUE(f.bothFetched());
    // Gives Game Center time to refuse the reports. The fetches have succeeded by now, so the
    // missing marks show that fetching alone is not enough.
    f.test.advance(0.5);
    EXPECT_TRUE(f.flag(OvGameCenterSupport::kPostedLeaderboardsKey).isNone());
    EXPECT_TRUE(f.flag(OvGameCenterSupport::kPostedAchievementsKey).isNone());

    GameCenter::shared().setFailing(false);
    // Refused reports wait for a network change; calling the manager directly stands for one and
    // sends them again, without a new fetch from the service.
    support().gameCenterPostManager()->reachabilityChanged();

    ASSERT_TRUE(LocalService::waitUntil([&] {
        return f.flag(OvGameCenterSupport::kPostedLeaderboardsKey) == Value("YES") &&
               f.flag(OvGameCenterSupport::kPostedAchievementsKey) == Value("YES");
    }));
    // The numeric score of 120 arrived, while the board with the text "7" has no score at all.
    // Unusable entries do not keep their kind from being marked as posted.
    EXPECT_EQ(GameCenter::shared().bestScore("board.best"), 120);
    EXPECT_FALSE(GameCenter::shared().bestScore("board.text"));
    std::vector<std::string> achievements;
    for (const auto& a : GameCenter::shared().achievements())
        achievements.push_back(a.identifier);
    EXPECT_EQ(achievements, std::vector<std::string>{"ach.one"});
}

// Differs from the test above in that no achievement buffer is set. Both fetches still take place,
// but neither kind is marked, leaderboards included, and no achievement reaches Game Center.
TEST(GameCenterSupport, WithoutABufferHistoricDataStaysUnmarkedSoTheNextSyncAsksAgain) {
    HistoricFixture f;
    support().requestHistoricLeaderboardAndAchievementData();
    ASSERT_TRUE(f.bothFetched());
    f.test.advance(0.5);
    EXPECT_TRUE(f.flag(OvGameCenterSupport::kPostedLeaderboardsKey).isNone());
    EXPECT_TRUE(f.flag(OvGameCenterSupport::kPostedAchievementsKey).isNone());
    EXPECT_TRUE(GameCenter::shared().achievements().empty());
}

TEST(GameCenterSupport, TheFirstOpeningAUserSwitchAndAPlayerChangeAskForTheHistoricData) {
    HistoricFixture f;
    support().registerForGameCenterNotifications();
    auto& login = OvLoginHandler::sharedInstance();
    // Waits until each kind has been fetched `times` times and nothing more is queued.
    auto fetched = [&](std::size_t times) {
        return LocalService::waitUntil([&] {
            return socialtest::requestsFor(f.local, "/lite/game_center_leaderboards") == times &&
                   socialtest::requestsFor(f.local, "/lite/game_center_achievements") == times &&
                   OvFetchManager::sharedInstance().fetchQueue().empty();
        });
    };
    // Confirms that setup and registration asked for nothing, so each later count belongs to the
    // step before it.
    ASSERT_TRUE(fetched(0));

    login.uiHasBeenActivated();
    EXPECT_TRUE(fetched(1)) << "the first opening since installation";
    login.uiHasBeenActivated();
    // Checked right after the second opening, before anything could leave the queue; the count of
    // one below then confirms it.
    EXPECT_TRUE(OvFetchManager::sharedInstance().fetchQueue().empty()) << "only the first";
    EXPECT_TRUE(fetched(1));

    login.userWasSwitched();
    EXPECT_TRUE(fetched(2)) << "a user switch";

    // The desktop's account was renamed since Game Center last saw its player: signing in
    // again under the new name is a change of the local player.
    GameCenter::shared().signOut();
    // The saved state is edited between two lives of the shared Game Center: signed out first,
    // then the alias is changed in the file, and only then is the instance dropped, so that the
    // next one starts from the edited file.
    auto file = GameCenter::shared().path();
    auto kept = platform::PropertyList::readFile(file);
    ASSERT_TRUE(kept);
    kept->dictionaryValue()->at("localPlayer").set("alias", "Before The Rename");
    ASSERT_TRUE(platform::PropertyList::writeFile(file, *kept));
    GameCenter::resetShared();
    // The id is the same as before and only the alias differs from the saved one, which is enough
    // to count as a change and bring the third fetch.
    GameCenter::shared().authenticateLocalPlayer(nullptr);
    f.test.advance(0.1);
    EXPECT_TRUE(fetched(3)) << "a change of the local player";
    // Every request carried the Game Center player with its signature.
    for (const auto& request : f.local.service().requests())
        if (request.path.rfind("/lite/game_center_", 0) == 0) {
            // Other requests of the session are passed over; only the two historic paths are
            // checked, over all three rounds.
            EXPECT_EQ(request.header("x-ostrana-gcid"), "G:local");
            EXPECT_EQ(request.signature, RecordedRequest::Signature::Valid);
        }
    // Ends the registration made at the start of this test.
    support().unregisterFromGameCenterNotifications();
}

TEST(GameCenterSupport, ASheetIsKeptOnlyWhileItShows) {
    testsupport::TestHost test;
    setSupport("YES");
    // No root to present from: nothing is kept, so a later request still works.
    support().displayGKLeaderboardViewControllerWithCategory(std::string("board.best"));
    EXPECT_FALSE(support().leaderboardSheet());

    auto& window = test.makeWindow();
    auto root = std::make_shared<platform::ViewController>();
    window.setRootViewController(root);
    // The support is given a plain pointer, so `root` has to stay alive here until the pointer is
    // cleared at the end of the test.
    support().rootViewController = root.get();
    support().displayGKLeaderboardViewControllerWithCategory(std::string("board.best"));
    ASSERT_TRUE(support().leaderboardSheet());
    EXPECT_EQ(root->presentedViewController(), support().leaderboardSheet());
    // One at a time: the achievement sheet waits while the leaderboard shows.
    support().displayGKAchievementViewController();
    EXPECT_FALSE(support().achievementSheet());

    // Plays the part of the user closing the sheet. The second that follows lets the dismissal
    // finish, after which the support has let go of the sheet and the root presents nothing.
    support().leaderboardSheet()->onFinish(*support().leaderboardSheet());
    test.advance(1.0);
    EXPECT_FALSE(support().leaderboardSheet());
    EXPECT_FALSE(root->presentedViewController());
    // The same request that was ignored above now succeeds. It was not remembered in the meantime,
    // so it has to be made again.
    support().displayGKAchievementViewController();
    EXPECT_TRUE(support().achievementSheet());
    // Cleared before `root` goes out of scope, so the shared support does not keep a pointer to a
    // destroyed controller.
    support().rootViewController = nullptr;
}

} // namespace
