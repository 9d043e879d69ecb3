/*
 * Checks what the achievement, leaderboard and offer buffers report to a local service and what
 * they hold back as already reported. A report goes from a buffer into the queue of the shared
 * post manager and on over HTTP; the tests then read the requests the service recorded. The
 * session, login handler and post manager are shared instances, so tests that post build the
 * fixture first. A second buffer object in the same test plays a restart: it knows only what was
 * stored.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ServiceSignature.h"
#include "ostrana/core/OvAchievementBuffer.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLeaderboardBuffer.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvOffersBuffer.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Value;
using testsupport::LocalService;

namespace {

/// What the service heard of one kind of notification: the decoded parameters of each.
using Heard = std::vector<std::map<std::string, std::string>>;

// Members are built in the order they are declared. `local` takes `test`, so the test host has to
// come first; it is also destroyed last.
struct BufferFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    std::vector<std::string> popups;
    BufferFixture() {
        socialtest::startSession(host, local);
        OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
        OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
        OvAsyncPostManager::sharedInstance().startPosting();
        local.service().script({.path = "/lite/*", .body = ""});
        // The hook captures `this`, so the fixture must not be copied or moved while popups may
        // still be shown.
        OvGameCenterSupport::sharedInstance().presentPopup = [this](const std::string& title,
                                                                    const std::string& body) {
            popups.push_back(title + ": " + body);
        };
    }
    // The signature covers the value alone, not the achievement, board or offer id: two reports of
    // "1" carry the same signature.
    static std::string expectedSig(const std::string& value) {
        return ServiceSignature::expected(value, LocalService::kApplicationId,
                                          LocalService::kApplicationSecret, LocalService::kSalt1,
                                          LocalService::kSalt2);
    }
    /// Waits until the post queue is empty, then what the service heard at `name`.
    Heard heard(const std::string& name) {
        // Posts are sent in the background, so reading the requests before the queue has drained
        // could miss some.
        LocalService::waitUntil(
            [] { return OvAsyncPostManager::sharedInstance().queue().empty(); });
        Heard found;
        // The requests go back to the start of the fixture, so a second call returns the earlier
        // reports as well as the new ones.
        for (const auto& request : local.service().requests()) {
            if (request.path != "/lite/" + name)
                continue;
            std::map<std::string, std::string> params(request.params.begin(), request.params.end());
            found.push_back(params);
        }
        return found;
    }
};

TEST(ReportBuffers, AnAchievementIsReportedWhenItsFlagChangesSignedAsTheValue) {
    BufferFixture f;
    OvAchievementBuffer buffer;
    // Sent unencoded, the ampersand would end the parameter early and cut the id short.
    std::string id = "first win & more";
    buffer.postAchievement(id, true, "", false, "");
    buffer.postAchievement(id, true, "", false, "");
    auto once = f.heard("achievement_obtained");
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0]["achievementID"], id);
    EXPECT_EQ(once[0]["value"], "1");
    EXPECT_EQ(once[0]["sig"], BufferFixture::expectedSig("1"));

    buffer.postAchievement(id, false, "", false, "");
    auto twice = f.heard("achievement_obtained");
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[1]["value"], "0");
    EXPECT_EQ(twice[1]["sig"], BufferFixture::expectedSig("0"));

    // The values survive a restart.
    OvAchievementBuffer restarted;
    // False is what was reported last, so a buffer that had not loaded it would send a third
    // report.
    restarted.postAchievement(id, false, "", false, "");
    EXPECT_EQ(f.heard("achievement_obtained").size(), 2u);
}

TEST(ReportBuffers, TheAchievementPopupShowsOnceUnlessAlwaysAsked) {
    BufferFixture f;
    OvAchievementBuffer buffer;
    // The result does not tell whether a popup came up: the one-letter description gives true
    // without one. The repeat gives false, and its longer description shows nothing either.
    EXPECT_TRUE(buffer.postAchievement("short", true, "A", false, ""));
    EXPECT_FALSE(buffer.postAchievement("short", true, "A long description", false, ""));
    EXPECT_TRUE(f.popups.empty());

    EXPECT_TRUE(buffer.postAchievement("won", true, "You won", false, ""));
    EXPECT_FALSE(buffer.postAchievement("won", true, "You won", false, ""));
    EXPECT_EQ(f.popups, std::vector<std::string>{"Achievement: You won"});

    // With the fourth argument true, a repeat shows the popup again and returns true although the
    // flag is unchanged. One popup from "won" and two from here make 3, and no mark is kept for
    // this id.
    EXPECT_TRUE(buffer.postAchievement("always", true, "Again", true, ""));
    EXPECT_TRUE(buffer.postAchievement("always", true, "Again", true, ""));
    EXPECT_EQ(f.popups.size(), 3u);
    EXPECT_FALSE(buffer.popupMarks().contains("always"));
}

TEST(ReportBuffers, AScoreIsReportedOnlyWhenItBeatsTheLastOne) {
    BufferFixture f;
    OvAchievementBuffer buffer;
    // The third argument true means that lower is better. 12.5 goes out as the first score, the
    // second 12.5 only equals it, 12.4 beats it, and 12.6 is worse than 12.4, so two of the four
    // are sent.
    for (double value : {12.5, 12.5, 12.4, 12.6})
        buffer.postLeaderboardResult(value, "fastest", true, "", false);
    // 0.1 compares equal to itself: it is not sent again and again.
    for (double value : {0.1, 0.1, 0.1})
        buffer.postLeaderboardResult(value, "highest", false, "", false);
    auto heard = f.heard("leaderboard_score_obtained");
    std::vector<std::pair<std::string, std::string>> sent;
    for (auto& params : heard) {
        sent.emplace_back(params["leaderboardID"], params["value"]);
        EXPECT_EQ(params["sig"], BufferFixture::expectedSig(params["value"]));
    }
    // Two post at once, so they may arrive in either order.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent,
              (std::vector<std::pair<std::string, std::string>>{
                  {"fastest", "12.400000"}, {"fastest", "12.500000"}, {"highest", "0.100000"}}));
    EXPECT_EQ(buffer.previousValues()["highest"].realValue(), 0.1);
}

TEST(ReportBuffers, ATimeBasedBoardSendsTheFirstScoreOfEachPacificDay) {
    BufferFixture f;
    OvAchievementBuffer buffer;
    // 09:00 UTC on the host's Monday is 01:00 in Los Angeles (standard time).
    EXPECT_EQ(OvAchievementBuffer::pacificDayOfMonth(f.test.clock().absoluteTime()), 2);
    // The last argument turns on the daily rule. 50 goes out as the day's first score and 40 is
    // held back. A day later 30 goes out, although higher is better here and 30 is below 50,
    // because 50 was sent on another day.
    buffer.postLeaderboardResult(50, "daily", false, "", true);
    buffer.postLeaderboardResult(40, "daily", false, "", true);
    f.test.clock().advance(24 * 3600);
    buffer.postLeaderboardResult(30, "daily", false, "", true);
    std::vector<std::string> values;
    for (auto& params : f.heard("leaderboard_score_obtained"))
        values.push_back(params["value"]);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"30.000000", "50.000000"}));
    // Daylight time: 2026-07-01 06:30 UTC is still 30 June in Los Angeles.
    auto july = platform::Clock::absoluteFromUnix(1782887400.0);
    // Daylight time is seven hours behind UTC, so 06:30 becomes 23:30 the evening before. Taking
    // the day from UTC would give 1.
    EXPECT_EQ(OvAchievementBuffer::pacificDayOfMonth(july), 30);
}

TEST(ReportBuffers, WithoutAServiceNothingIsQueuedAndNothingRemembered) {
    BufferFixture f;
    OvAchievementBuffer buffer;
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl, std::nullopt);
    buffer.postAchievement("lost", true, "", false, "");
    buffer.postLeaderboardResult(9, "board", false, "", false);
    // Achievement flags and scores share one map, keyed by id. Had a dropped report been entered
    // there, the same post would look like a repeat once the service is back and would not be
    // sent.
    EXPECT_FALSE(buffer.previousValues().contains("lost"));
    EXPECT_FALSE(buffer.previousValues().contains("board"));

    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl, f.local.url(""));
    buffer.postAchievement("lost", true, "", false, "");
    buffer.postLeaderboardResult(9, "board", false, "", false);
    EXPECT_EQ(f.heard("achievement_obtained").size(), 1u);
    EXPECT_EQ(f.heard("leaderboard_score_obtained").size(), 1u);
}

TEST(ReportBuffers, AnOfferIsReportedOnceAlsoAfterARestart) {
    BufferFixture f;
    {
        // The inner block destroys this buffer before the next one is built, so the second can
        // learn of the offer only from what was stored.
        OvOffersBuffer offers;
        offers.postOffer("tide/pools?x=1");
        offers.postOffer("tide/pools?x=1");
    }
    OvOffersBuffer restarted;
    restarted.postOffer("tide/pools?x=1");
    auto heard = f.heard("post_app_install");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["offerID"], "tide/pools?x=1");
    EXPECT_EQ(heard[0]["value"], "1");
    EXPECT_EQ(heard[0]["sig"], BufferFixture::expectedSig("1"));

    restarted.clearBuffer();
    restarted.postOffer("tide/pools?x=1");
    EXPECT_EQ(f.heard("post_app_install").size(), 2u);
}

TEST(ReportBuffers, TheSessionsBuffersReportOnceAndAUserSwitchEmptiesThem) {
    BufferFixture f;
    auto& session = OvPrivateSession::sharedInstance();
    // Until a host sets the buffers up, reports go nowhere.
    EXPECT_FALSE(session.postAchievement("first-win", true, "First win", false));
    session.postOffer("tide/pools");
    EXPECT_TRUE(f.heard("achievement_obtained").empty());
    EXPECT_TRUE(f.heard("post_app_install").empty());

    // The attempts above left no trace, which is why the same achievement still counts as new
    // below and returns true.
    session.setupBuffers();
    ASSERT_TRUE(session.achievementBuffer());
    ASSERT_TRUE(session.offerBuffer());
    ASSERT_TRUE(session.leaderboardBuffer());
    EXPECT_TRUE(session.postAchievement("first-win", true, "First win", false));
    EXPECT_FALSE(session.postAchievement("first-win", true, "First win", false));
    session.postOffer("tide/pools");
    session.postOffer("tide/pools");
    auto achievements = f.heard("achievement_obtained");
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0]["achievementID"], "first-win");
    EXPECT_EQ(achievements[0]["sig"], BufferFixture::expectedSig("1"));
    EXPECT_EQ(f.heard("post_app_install").size(), 1u);
    EXPECT_EQ(f.popups, std::vector<std::string>{"Achievement: First win"});
    session.leaderboardBuffer()->setTimestampForLeaderboard("board");

    // Another player: what was reported for the old one is reported again.
    OvLoginHandler::sharedInstance().userWasSwitched();
    // The buffer is fetched from the session again, so the check holds whether the switch empties
    // the old buffer or puts another in its place.
    EXPECT_FALSE(session.leaderboardBuffer()->timestampForLeaderboard("board"));
    session.postAchievement("first-win", true, "First win", false);
    session.postOffer("tide/pools");
    EXPECT_EQ(f.heard("achievement_obtained").size(), 2u);
    EXPECT_EQ(f.heard("post_app_install").size(), 2u);
}

TEST(ReportBuffers, LeaderboardTimesAreKeptAcrossRestarts) {
    testsupport::TestHost test;
    OvLeaderboardBuffer buffer;
    EXPECT_FALSE(buffer.timestampForLeaderboard("board"));
    buffer.setTimestampForLeaderboard("board");
    OvLeaderboardBuffer restarted;
    ASSERT_TRUE(restarted.timestampForLeaderboard("board"));
    EXPECT_EQ(restarted.timestampForLeaderboard("board")->absoluteTime,
              test.clock().absoluteTime());
    restarted.clearBuffer();
    // A fresh buffer is asked, not `restarted`, to show that clearing reached the stored copy too.
    EXPECT_FALSE(OvLeaderboardBuffer().timestampForLeaderboard("board"));
}

} // namespace
