/*
 * Checks how achievement reports and scores travel from AchievementManager and AppDelegate to the
 * GameCenter service and back. A call on the delegate only starts a request; the answer arrives
 * when the host's run loop turns, and then the delegate's cache, banner list and log change, so
 * the tests advance the host before looking at results. The delegate and the service are shared
 * objects, and their saved state is in two preference files that outlive a reset of either. Two
 * parameter tables cover the rule for sending a report and the sweep over saved progress, and the
 * last test stops the game at its file writes to compare the two files.
 */
#include "AppTestSupport.h"
#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"
#include "support/IndependentPlist.h"
#include "support/KillAtWrite.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::GameCenter;
using platform::GameCenterCall;
using platform::Value;

namespace {

// Identifiers of the achievement reports the service received (successful or not).
std::vector<std::string> reported(bool succeededOnly = false) {
    std::vector<std::string> list;
    // Requests are read in the order they were recorded and repeats are kept, so callers can check
    // both the number and the order of reports.
    for (const auto& request : GameCenter::shared().requests())
        if (request.call == GameCenterCall::ReportAchievement &&
            (!succeededOnly || request.succeeded))
            list.push_back(request.identifier);
    return list;
}

// A host with the prefix set and the player signed in, achievements loaded.
struct SignedIn {
    // Built before the constructor body runs, so the prefix and the sign-in already act inside a
    // live host.
    testsupport::TestHost host;
    SignedIn() {
        apptest::useGameCenterPrefix();
        AppDelegate::shared().authenticatePlayer();
        // Advancing by zero still turns the run loop, which delivers the answer to the sign-in
        // without moving the game's clock.
        host.advance(0);
        // Drops what the sign-in recorded, so that a test counts only its own reports.
        GameCenter::shared().clearRequests();
    }
};

// One row of the sending rule: the percentage already cached, the percentage now reported, and
// whether a request is expected. An empty cached value means the dictionary gets no entry at all
// for the identifier.
struct ReportCase {
    std::optional<double> cached;
    double reported;
    bool sent;
};

class ReportCondition : public ::testing::TestWithParam<ReportCase> {};

// A report is sent when it is higher than the cached percentage and the cached one is still under
// 100. A missing entry counts as 0, so a first report of 0 stays home while 40 goes out.
TEST_P(ReportCondition, GoesOutOnlyAboveTheCacheAndBelowAHundred) {
    const auto& c = GetParam();
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    std::string id = apptest::identifier("slider");
    // The cache is filled directly, without a request, so the count below sees the tested report
    // alone.
    if (c.cached)
        delegate.achievementsDictionary[id] = {id, *c.cached};
    delegate.reportAchievementIdentifier(id, c.reported);
    app.host.advance(0);
    EXPECT_EQ(reported().size(), c.sent ? 1u : 0u);
    if (c.sent) {
        // After a successful answer the cache holds the new value, for example 80 where it held
        // 40.
        EXPECT_DOUBLE_EQ(delegate.achievementsDictionary[id].percentComplete, c.reported);
    }
}

// The rows sit on the edges of the rule: 40 over 40 is no progress, 40 over 80 would go backwards,
// 99 to 100 is the last step that counts, and 150 over 100 is stopped by the cap alone.
INSTANTIATE_TEST_SUITE_P(Cases, ReportCondition,
                         ::testing::Values(ReportCase{std::nullopt, 0, false},
                                           ReportCase{std::nullopt, 40, true},
                                           ReportCase{40.0, 40, false}, ReportCase{40.0, 80, true},
                                           ReportCase{80.0, 40, false}, ReportCase{99.0, 100, true},
                                           ReportCase{100.0, 100, false},
                                           ReportCase{100.0, 150, false}));

TEST(GameCenterReporting, ARepeatWhileTheFirstIsUnansweredIsNotSent) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    delegate.reportAchievementIdentifier(apptest::identifier("ib"), 100);
    // No answer has come yet and the cache still lacks the 100, so the cache alone would let this
    // repeat through; the delegate also has to know which reports are pending.
    delegate.reportAchievementIdentifier(apptest::identifier("ib"), 100);
    app.host.advance(0);
    // By now the answer is in and the cache holds 100, so this third call is stopped by the
    // ordinary rule.
    delegate.reportAchievementIdentifier(apptest::identifier("ib"), 100);
    EXPECT_EQ(reported().size(), 1u);
}

TEST(GameCenterReporting, CompletionsRunOnTheMainRunLoop) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    std::string id = apptest::identifier("hattrick");
    delegate.reportAchievementIdentifier(id, 100);
    EXPECT_DOUBLE_EQ(delegate.achievementsDictionary[id].percentComplete, 0.0)
        << "the cache waits for the answer";
    EXPECT_TRUE(delegate.bannerRequests.empty());
    app.host.advance(0);
    EXPECT_DOUBLE_EQ(delegate.achievementsDictionary[id].percentComplete, 100.0);
    // The caller passes only an identifier; the title and description of the banner are found from
    // it by the delegate.
    EXPECT_EQ(delegate.bannerRequests,
              (std::vector<AppDelegate::BannerRequest>{{"Hattrick", "Won 3 levels in a row"}}));
}

TEST(GameCenterReporting, TheBannerHookShowsEachSuccessfulReport) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    std::vector<std::string> shown;
    // The hook is called once for each successful answer, and the titles are collected in the
    // order in which the reports were made.
    delegate.showAchievementBanner = [&](const auto& banner) { shown.push_back(banner.title); };
    delegate.reportAchievementIdentifier(apptest::identifier("kk"), 100);
    delegate.reportAchievementIdentifier(apptest::identifier("mb"), 100);
    app.host.advance(0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Karate Kid", "Movie Stuff"}));
}

// A failure must also end the pending state of the report. If it did not, the second attempt would
// be taken for a repeat of an unanswered one and never leave.
TEST(GameCenterReporting, AFailedReportLeavesTheCacheAndIsSentAgain) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    std::string id = apptest::identifier("gg");
    platform::Log::Capture log;
    GameCenter::shared().setFailing(true);
    delegate.reportAchievementIdentifier(id, 100);
    app.host.advance(0);
    EXPECT_TRUE(log.contains("Error: The Game Center service is not reachable"));
    EXPECT_DOUBLE_EQ(delegate.achievementsDictionary[id].percentComplete, 0.0);
    EXPECT_TRUE(delegate.bannerRequests.empty());

    GameCenter::shared().setFailing(false);
    delegate.reportAchievementIdentifier(id, 100);
    app.host.advance(0);
    // Only the second attempt succeeded; the failed one is in the request list as well, which is
    // why the filter is needed.
    EXPECT_EQ(reported(true), std::vector<std::string>{id});
}

TEST(GameCenterReporting, CompletionsNotConfirmedAreReportedAfterTheNextSignIn) {
    // A plain host is used instead of SignedIn, because the achievements have to be completed
    // before any sign-in.
    testsupport::TestHost host;
    apptest::useGameCenterPrefix();
    AchievementManager manager;
    manager.initializeAllAchievements();
    // Completed while the player is not signed in: the report fails.
    manager.checkMovieAchievement();
    manager.checkUnlockAllLevelsAchievement();
    host.advance(0);
    EXPECT_TRUE(reported(true).empty());
    // Both attempts reached the service and were refused, so they count here but not among the
    // successful ones above.
    EXPECT_EQ(reported().size(), 2u);

    // The sign-in alone triggers the new reports; nothing is completed a second time.
    AppDelegate::shared().authenticatePlayer();
    host.advance(0);
    auto confirmed = reported(true);
    // Sorting keeps the test independent of the order in which the completions are sent again.
    std::sort(confirmed.begin(), confirmed.end());
    EXPECT_EQ(confirmed,
              (std::vector<std::string>{apptest::identifier("mb"), apptest::identifier("mk")}));
    EXPECT_EQ(AppDelegate::shared().bannerRequests.size(), 2u);

    // Once confirmed, a later sign-in sends nothing more.
    AppDelegate::resetShared();
    // New shared objects start with an empty cache and an empty request list, so only what was
    // saved can tell the next sign-in that both achievements are already confirmed.
    GameCenter::resetShared();
    AppDelegate::shared().authenticatePlayer();
    host.advance(0);
    EXPECT_TRUE(reported().empty());
}

TEST(GameCenterReporting, AFailedSignInLeavesTheCacheEmpty) {
    testsupport::TestHost host;
    apptest::useGameCenterPrefix();
    // Set before the sign-in is attempted, so that no achievements can be loaded into the cache.
    GameCenter::shared().setFailing(true);
    platform::Log::Capture log;
    AppDelegate::shared().authenticatePlayer();
    host.advance(0);
    EXPECT_TRUE(log.contains("Game Center sign-in failed"));
    EXPECT_TRUE(AppDelegate::shared().achievementsDictionary.empty());
}

TEST(GameCenterReporting, WithoutAPrefixTheDesktopsUserIsSignedInUnderTheBareCodes) {
    testsupport::TestHost host;
    AchievementManager manager;
    manager.initializeAllAchievements();
    AppDelegate::shared().authenticatePlayer();
    host.advance(0);
    auto& center = GameCenter::shared();
    ASSERT_TRUE(center.isAuthenticated());
    EXPECT_EQ(center.localPlayerAlias(), GameCenter::desktopUserName());
    manager.checkMovieAchievement();
    AppDelegate::shared().reportScore(100, "oym");
    host.advance(0);
    // Index 27 is the achievement that checkMovieAchievement completes, the same one the service
    // keeps as "mb".
    EXPECT_TRUE(manager.getAllDataForAchievement(27)->isCompleted());
    EXPECT_EQ(center.bestScore("oym"), 100);
    bool reported = false;
    for (const auto& entry : center.achievements())
        reported |= entry.identifier == "mb" && entry.isCompleted();
    EXPECT_TRUE(reported) << "the movie achievement is kept under its code";
    // The store on disk says so to a reader of its own.
    auto stored = readIndependently(host.home() / "Preferences" / "GameCenter.plist");
    // The independent reader gives each leaf of the file under its dotted path, as text. The
    // percentage is compared as a number, so its written form does not matter, while the score
    // must be written exactly as 100.
    EXPECT_EQ(stored["localPlayer.alias"], GameCenter::desktopUserName());
    EXPECT_EQ(std::stod(stored["achievements.mb"]), 100.0);
    EXPECT_EQ(stored["scores.oym.best"], "100");
}

TEST(GameCenterReporting, ScoresGoToTheLeaderboardOfTheirPack) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    // The score of a pack is the sum over its levels: levels 1 and 24 with 100 each make 200 for
    // pack 0, and level 5 alone makes 4200 for pack 2.
    apptest::writePack(0, {}, {{1, 100}, {24, 100}});
    apptest::writePack(2, {}, {{5, 4200}});
    platform::Log::Capture log;
    for (std::int32_t pack : {0, 2})
        delegate.reportScore(delegate.getScoreForPack(pack),
                             *AppDelegate::leaderboardCategoryForPack(pack));
    app.host.advance(0);
    // The text is spelled as the log spells it; correcting it only here would make the count 0.
    EXPECT_EQ(log.count("Score Submited"), 2u);
    auto& center = GameCenter::shared();
    EXPECT_EQ(center.bestScore(apptest::identifier("oym")), 200);
    EXPECT_EQ(center.bestScore(apptest::identifier("tia")), 4200);
    // Pack 1 was not submitted, so its leaderboard has no best score at all, which is different
    // from a score of 0.
    EXPECT_FALSE(center.bestScore(apptest::identifier("hns")).has_value());

    const char* codes[] = {"oym", "hns", "tia", "sns"};
    for (std::int32_t pack = 0; pack < 4; ++pack)
        EXPECT_EQ(AppDelegate::leaderboardCategoryForPack(pack), apptest::identifier(codes[pack]));
    // Packs 0 to 3 have a leaderboard. Any caller that dereferences the category has to stay in
    // that range.
    EXPECT_FALSE(AppDelegate::leaderboardCategoryForPack(4).has_value());

    center.setFailing(true);
    delegate.reportScore(10, *AppDelegate::leaderboardCategoryForPack(1));
    app.host.advance(0);
    EXPECT_EQ(log.count("Submit failed"), 1u);
}

TEST(GameCenterReporting, AResetEmptiesTheCacheAndTheService) {
    SignedIn app;
    auto& delegate = AppDelegate::shared();
    delegate.reportAchievementIdentifier(apptest::identifier("sh"), 100);
    app.host.advance(0);
    delegate.resetAchievements();
    // The reset is answered through the run loop as well, so both sides are examined only after
    // this turn.
    app.host.advance(0);
    EXPECT_TRUE(delegate.achievementsDictionary.empty());
    EXPECT_TRUE(GameCenter::shared().achievements().empty());
}

// ---------------------------------------------------------------------------------------
// The launch sweep

struct SweepCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only characters that googletest allows there.
    const char* name;
    std::function<void()> progress;
    // The expected codes, without prefix, in the order in which the sweep reports them.
    std::vector<std::string> codes;
};

// Reads the whole record, changes one field and writes the record back, so several calls on the
// same record add up instead of replacing each other. The record must already exist.
void setField(const char* record, const char* field, std::int32_t value) {
    Value saved = *AppDelegate::shared().getValueForKey(record);
    saved.set(field, value);
    AppDelegate::shared().saveValueForKey(record, saved);
}

// Fills all 24 levels with 6 half stars, that is 3 whole stars, which makes 144 in the pack.
// Passing 5 for the last level leaves the pack at 143, a single half star short of full.
void fullPack(int pack, int lastLevelHalfStars = 6) {
    std::map<int, int> halfStars;
    for (int level = 1; level <= 24; ++level)
        halfStars[level] = level == 24 ? lastLevelHalfStars : 6;
    apptest::writePack(pack, halfStars);
}

class LaunchSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(LaunchSweep, ReportsWhatTheSavedProgressEarns) {
    const auto& c = GetParam();
    SignedIn app;
    c.progress();
    AppDelegate::shared().checkValueOfAllKeys();
    AppDelegate::shared().checkForAllAchievements();
    app.host.advance(0);
    std::vector<std::string> expected;
    for (const auto& code : c.codes)
        expected.push_back(apptest::identifier(code));
    // The comparison includes the order, so changing the order of the checks in the sweep breaks
    // the cases with several codes.
    EXPECT_EQ(reported(), expected);
}

// Each threshold is tried from both sides where it matters: 24999 bonus points earn nothing, 59999
// earn "pm", 60000 add "ss" and 90000 add "gg". The lower awards are reported along with the
// higher ones.
INSTANTIATE_TEST_SUITE_P(
    Progress, LaunchSweep,
    ::testing::Values(
        SweepCase{"Nothing", [] {}, {}},
        SweepCase{"Movie", [] { setField("movie", "Lock", 1); }, {"mb"}},
        SweepCase{"AllLevels", [] { setField("allLevelUnlocked", "Lock", 1); }, {"mk"}},
        SweepCase{"FullPacks",
                  [] {
                      fullPack(1);
                      fullPack(3);
                  },
                  {"mm", "sws"}},
        SweepCase{"AlmostFullPack", [] { fullPack(0, 5); }, {}},
        SweepCase{"FourStamps", [] { setField("Achievement", "Stamps", 4); }, {"sc"}},
        SweepCase{"SevenShields", [] { setField("Achievement", "Shield", 7); }, {"us"}},
        SweepCase{"TwoShields", [] { setField("Achievement", "Shield", 2); }, {}},
        SweepCase{"ThreeWings", [] { setField("Achievement", "Wings", 3); }, {"sd"}},
        SweepCase{"ThreeHolyWaters", [] { setField("Achievement", "Holywater", 3); }, {"pp"}},
        SweepCase{"Bonus24999", [] { setField("Achievement", "BonusPoints", 24999); }, {}},
        SweepCase{"Bonus59999", [] { setField("Achievement", "BonusPoints", 59999); }, {"pm"}},
        SweepCase{
            "Bonus60000", [] { setField("Achievement", "BonusPoints", 60000); }, {"pm", "ss"}},
        SweepCase{"Bonus90000",
                  [] { setField("Achievement", "BonusPoints", 90000); },
                  {"pm", "ss", "gg"}},
        SweepCase{"Everything",
                  [] {
                      setField("movie", "Lock", 1);
                      setField("allLevelUnlocked", "Lock", 1);
                      fullPack(0);
                      fullPack(2);
                      setField("Achievement", "Stamps", 4);
                      setField("Achievement", "Wings", 4);
                      // At 60000 points "gg" is still out of reach, so it is missing from the
                      // expected list.
                      setField("Achievement", "BonusPoints", 60000);
                  },
                  {"mb", "mk", "ql", "rm", "sc", "sd", "pm", "ss"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameCenterReporting, TheLaunchSweepShowsItsBannersAgainAtEveryLaunch) {
    testsupport::TestHost host;
    apptest::useGameCenterPrefix();
    setField("movie", "Lock", 1);
    for (int launch = 0; launch < 2; ++launch) {
        // New shared objects stand for a new launch, while the host and its saved movie record
        // last through both rounds.
        AppDelegate::resetShared();
        GameCenter::resetShared();
        auto& delegate = AppDelegate::shared();
        delegate.authenticatePlayer();
        delegate.checkValueOfAllKeys();
        // The sweep runs before the run loop turns, so the answer to the sign-in has not filled
        // the cache yet and the achievement is reported again, although the service confirmed it
        // in the first round.
        delegate.checkForAllAchievements();
        host.advance(0);
        EXPECT_EQ(delegate.bannerRequests,
                  (std::vector<AppDelegate::BannerRequest>{{"Movie Stuff", "Download Movie"}}))
            << "launch " << launch;
    }
}

// A completion is written to the defaults, with the unlock it brings, before Game Center hears
// of it: killed at any write, the two files agree once the game is launched again, and what
// Game Center (and so its banner) had as done is done in the defaults too.
TEST(GameCenterReporting, ACompletionKilledAtAnyWriteLeavesTheDefaultsAndGameCenterAgreeing) {
    // The path is worked out at every call, so it follows the preferences directory in use at that
    // moment.
    auto gameCenterFile = [] { return platform::Paths::preferences() / "GameCenter.plist"; };
    auto gameCenterHasSlider = [&] {
        auto leaves = readIndependently(gameCenterFile());
        // A missing file entry reads as 0 and so counts as not done.
        return leaf(leaves, "achievements." + AppDelegate::gameCenterIdentifier("slider"), 0) ==
               100;
    };
    testsupport::KillSweep sweep;
    // Only writes to these two files are points at which the game is killed; other files are
    // written undisturbed.
    sweep.counts = [&](const std::filesystem::path& file) {
        return file == gameCenterFile() || file == platform::UserDefaults::standard().path();
    };
    sweep.scenario = [](testsupport::TestHost& host, const std::function<void()>& arm) {
        host.launch();
        host.advance(0.5); // signed in to Game Center; the splash needs not end
        auto& manager = *sharedServices().achievementManager;
        for (int slide = 1; slide < 5; ++slide) // the streak so far, waiting in memory
            manager.checkSliderAchievement();
        // Kill points count from here on, so the start of the game and the first four slides are
        // not part of the sweep.
        arm();
        manager.checkSliderAchievement(); // the fifth: "Slider" is done, "Super Slider" opens
        host.advance(1.0);
        EXPECT_EQ(AppDelegate::shared().bannerRequests.size(), 1u) << "the player saw it";
    };
    sweep.check = [&](testsupport::TestHost& host, const std::string&) {
        // Read before the relaunch below, which would bring the two files into agreement and hide
        // a wrong order of writes.
        bool shown = gameCenterHasSlider();
        // A new manager is made for each look, so the answer comes from the saved defaults and not
        // from the memory of the killed game.
        auto slider = AchievementManager().getAllDataForAchievement(0);
        auto superSlider = AchievementManager().getAllDataForAchievement(2);
        bool done = slider && slider->isCompleted();
        // The check goes one way only: a kill between the two writes may leave the defaults done
        // and Game Center not yet told, but never the reverse.
        if (shown) {
            EXPECT_TRUE(done) << "Game Center had it done: so have the defaults";
        }
        if (superSlider) {
            EXPECT_EQ(superSlider->lockFlag, done) << "the unlock is written with it";
        }
        host.launch(); // signs in, and reports what the defaults hold done
        host.advance(0.5);
        // The relaunch closes that gap, so here both must be equal, whichever write was cut off.
        EXPECT_EQ(gameCenterHasSlider(), done);
        auto again = AchievementManager().getAllDataForAchievement(0);
        EXPECT_EQ(again && again->isCompleted(), done);
        // A write that was cut off may leave a temporary file behind; none may remain after the
        // relaunch.
        EXPECT_EQ(testsupport::temporaryFilesLeft(), 0);
    };
    EXPECT_GE(sweep.run(), 4) << "before and after the defaults' write and Game Center's";
}

} // namespace
