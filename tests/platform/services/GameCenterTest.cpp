/*
 * Exercises GameCenter, which keeps the player, achievements and scores in a property list and
 * answers calls through completions. A report takes effect within the call, so achievements() and
 * bestScore() can be read straight after it, but its completion waits for a turn of the main run
 * loop, which deliver() gives. Reports and loads fail until authenticateLocalPlayer has succeeded.
 * Several tests call resetShared() so that the next shared() call builds a new instance, either to
 * act as a restart or to pick up changed settings.
 */
#include "platform/services/GameCenter.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::GameCenter;
using platform::GameCenterCall;
using platform::GameCenterError;
namespace fs = std::filesystem;

namespace {

constexpr const char* kGameCenterPrefix = "org.example.tottermere";

// Call this before taking a reference from shared(): the reset replaces the instance, so a
// reference taken earlier no longer stands for the current one.
void usePrefix() {
    platform::Settings::overrideForTesting(platform::Settings::kGameCenterIdentifierPrefix,
                                           std::string(kGameCenterPrefix));
    GameCenter::resetShared();
}

// Runs one turn of the main run loop, where every completion arrives.
void deliver(testsupport::TestHost& host) {
    host.advance(0);
}

TEST(GameCenter, CompletionsArriveOnTheMainRunLoopNotInsideTheCall) {
    testsupport::TestHost host;
    auto& center = GameCenter::shared();
    bool answered = false;
    center.authenticateLocalPlayer([&](auto error) {
        answered = true;
        EXPECT_FALSE(error.has_value());
    });
    // The completion must not have run yet, so a caller can finish its own work after the call
    // before the answer comes in.
    EXPECT_FALSE(answered);
    deliver(host);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(center.isAuthenticated());
}

TEST(GameCenter, TheLocalPlayerIsTheDesktopsUserUnderTheAccountsPresentName) {
    testsupport::TestHost host;
    fs::path store = host.home() / "GameCenter.plist";
    fs::path descriptions = host.home() / "none.plist";
    int changes = 0;
    // The address of changes serves as the observer's key, and the block captures changes by
    // reference. It therefore has to be removed under the same key before the variable goes out of
    // scope.
    platform::NotificationCenter::defaultCenter().addObserver(
        &changes, GameCenter::kPlayerDidChangeNotification,
        [&](const platform::Notification&) { ++changes; });
    // Each pass builds its own GameCenter over the same store. The first creates the player, the
    // second finds it on disk under an unchanged name, and neither may post the notification.
    for (int run = 0; run < 2; ++run) {
        GameCenter center(store, descriptions, "", "Ann Example");
        center.authenticateLocalPlayer(nullptr);
        deliver(host);
        ASSERT_TRUE(center.isAuthenticated());
        EXPECT_EQ(center.localPlayerAlias(), "Ann Example");
        EXPECT_EQ(center.localPlayerID(), "G:local");
    }
    EXPECT_EQ(changes, 0) << "a player met for the first time, then under the same name";
    // The account was renamed: the same player signs in under the new name, and says so.
    GameCenter center(store, descriptions, "", "Ann Renamed");
    center.authenticateLocalPlayer(nullptr);
    deliver(host);
    EXPECT_EQ(center.localPlayerAlias(), "Ann Renamed");
    EXPECT_EQ(center.localPlayerID(), "G:local");
    EXPECT_EQ(changes, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&changes);
    // Read from the file instead of from center, to show that the new alias was saved while the
    // player ID stayed as it was.
    auto onDisk = readIndependently(store);
    EXPECT_EQ(onDisk["localPlayer.alias"], "Ann Renamed");
    EXPECT_EQ(onDisk["localPlayer.playerID"], "G:local");

    // Whatever the account holds, the name is short and printable.
    std::string name = GameCenter::desktopUserName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 40u);
    // The limit of 40 above counts bytes, not characters. The cast matters for names beyond ASCII:
    // their UTF-8 bytes are 0x80 or more and would be negative in a signed char, failing the
    // comparison with 0x20.
    for (char ch : name)
        EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << name;
}

TEST(GameCenter, CallsFailUntilThePlayerIsSignedIn) {
    testsupport::TestHost host;
    auto& center = GameCenter::shared();
    std::optional<GameCenterError> reportError, scoreError, loadError;
    center.reportAchievement("a.b", 100, [&](auto error) { reportError = error; });
    center.reportScore("a.oym", 10, [&](auto error) { scoreError = error; });
    center.loadAchievements([&](auto list, auto error) {
        EXPECT_FALSE(list.has_value());
        loadError = error;
    });
    deliver(host);
    // All three completions must have run before the errors are read, since reportError is
    // dereferenced next.
    ASSERT_TRUE(reportError && scoreError && loadError);
    EXPECT_EQ(reportError->description, "The local player is not authenticated");
    EXPECT_TRUE(center.achievements().empty());
    EXPECT_FALSE(center.bestScore("a.oym").has_value());
    // A refused call changes no achievement or score, yet it is still entered in requests(),
    // marked as not succeeded.
    ASSERT_EQ(center.requests().size(), 3u);
    EXPECT_FALSE(center.requests()[0].succeeded);
}

TEST(GameCenter, KeepsTheHighestPercentageAcrossRestarts) {
    testsupport::TestHost host;
    {
        auto& center = GameCenter::shared();
        center.authenticateLocalPlayer(nullptr);
        // The later 20 must not lower the 40 already held, and 250 is cut to 100, so 40 and 100
        // are what the next instance loads.
        center.reportAchievement("x.slider", 40, nullptr);
        center.reportAchievement("x.slider", 20, nullptr);
        center.reportAchievement("x.hattrick", 250, nullptr);
        deliver(host);
    }
    // Dropping the instance stands in for a restart: the achievements come back from the store,
    // but the signed-in state does not.
    GameCenter::resetShared();
    auto& center = GameCenter::shared();
    EXPECT_FALSE(center.isAuthenticated()) << "each run signs in again";
    center.authenticateLocalPlayer(nullptr);
    std::vector<platform::GameCenterAchievement> loaded;
    center.loadAchievements([&](auto list, auto error) {
        ASSERT_TRUE(list.has_value());
        EXPECT_FALSE(error.has_value());
        loaded = *list;
    });
    deliver(host);
    ASSERT_EQ(loaded.size(), 2u);
    // x.hattrick was reported last but comes first, in the order of the identifiers rather than of
    // the reports.
    EXPECT_EQ(loaded[0].identifier, "x.hattrick");
    EXPECT_DOUBLE_EQ(loaded[0].percentComplete, 100.0);
    EXPECT_EQ(loaded[1].identifier, "x.slider");
    EXPECT_DOUBLE_EQ(loaded[1].percentComplete, 40.0);
    EXPECT_TRUE(fs::exists(platform::Paths::preferences() / "GameCenter.plist"));
}

TEST(GameCenter, AFailingServiceKeepsNothingAndSaysSo) {
    testsupport::TestHost host;
    auto& center = GameCenter::shared();
    center.authenticateLocalPlayer(nullptr);
    center.setFailing(true);
    std::vector<std::string> errors;
    // A failed ASSERT_TRUE leaves only this lambda, not the test. The count of 4 below is what
    // shows that each of the four calls answered with an error.
    auto collect = [&](auto error) {
        ASSERT_TRUE(error.has_value());
        errors.push_back(error->description);
    };
    center.reportAchievement("x.slider", 100, collect);
    center.reportScore("x.oym", 500, collect);
    center.resetAchievements(collect);
    center.authenticateLocalPlayer(collect);
    deliver(host);
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_TRUE(center.achievements().empty());
    EXPECT_FALSE(center.bestScore("x.oym").has_value());
    center.setFailing(false);
    // No new sign-in is needed here: the failed authenticateLocalPlayer above did not sign out the
    // player who was already in.
    center.reportAchievement("x.slider", 100, nullptr);
    EXPECT_EQ(center.achievements().size(), 1u);
}

TEST(GameCenter, ScoresAreKeptPerCategory) {
    testsupport::TestHost host;
    auto& center = GameCenter::shared();
    center.authenticateLocalPlayer(nullptr);
    struct Report {
        const char* category;
        std::int64_t score;
    };
    // x.oym gets 3000, 2500 and 9100: the best is 9100, and the count is 3 because the lower 2500
    // is counted too.
    const Report reports[] = {{"x.oym", 3000}, {"x.hns", 200}, {"x.oym", 2500}, {"x.oym", 9100}};
    for (const auto& report : reports)
        center.reportScore(report.category, report.score, nullptr);
    EXPECT_EQ(center.bestScore("x.oym"), 9100);
    EXPECT_EQ(center.scoreReports("x.oym"), 3);
    EXPECT_EQ(center.bestScore("x.hns"), 200);
    // A category without reports has no best score at all, which differs from a best score of 0.
    EXPECT_FALSE(center.bestScore("x.tia").has_value());
    EXPECT_EQ(center.scoreReports("x.tia"), 0);
}

TEST(GameCenter, ResetForgetsTheAchievementsOnly) {
    testsupport::TestHost host;
    auto& center = GameCenter::shared();
    center.authenticateLocalPlayer(nullptr);
    center.reportAchievement("x.slider", 100, nullptr);
    center.reportScore("x.oym", 10, nullptr);
    // No deliver() is needed before the checks, as the reset takes effect within the call. Scores
    // have to survive it.
    center.resetAchievements(nullptr);
    EXPECT_TRUE(center.achievements().empty());
    EXPECT_EQ(center.bestScore("x.oym"), 10);
}

TEST(GameCenter, DescriptionsComeFromTheBundleWithThePrefix) {
    testsupport::TestHost host;
    usePrefix();
    auto& center = GameCenter::shared();
    center.authenticateLocalPlayer(nullptr);
    std::vector<platform::GameCenterAchievementDescription> descriptions;
    center.loadAchievementDescriptions([&](auto list, auto error) {
        ASSERT_TRUE(list.has_value()) << (error ? error->description : "");
        descriptions = *list;
    });
    deliver(host);
    // The size is asserted first because entries 0 and 39 are read below. With slider first and
    // glu last, this list is not sorted by identifier.
    ASSERT_EQ(descriptions.size(), 40u);
    EXPECT_EQ(descriptions[0].identifier, std::string(kGameCenterPrefix) + ".slider");
    EXPECT_EQ(descriptions[0].title, "Slider");
    EXPECT_EQ(descriptions[0].achievedDescription, "Slid 5 bars in a row without spilling");
    EXPECT_EQ(descriptions[0].unachievedDescription, "Slide 5 bars in a row without spilling");
    EXPECT_EQ(descriptions[39].identifier, std::string(kGameCenterPrefix) + ".glu");
}

TEST(GameCenter, MissingDescriptionsAreAnError) {
    testsupport::TestHost host;
    // The bundle is moved to a folder the test never creates, and the reset follows so that the
    // new instance looks there. Signing in still matters: without it the load would fail for that
    // reason instead.
    platform::Paths::setBundle(host.home() / "empty-bundle");
    GameCenter::resetShared();
    auto& center = GameCenter::shared();
    center.authenticateLocalPlayer(nullptr);
    std::optional<GameCenterError> failure;
    center.loadAchievementDescriptions([&](auto list, auto error) {
        EXPECT_FALSE(list.has_value());
        failure = error;
    });
    deliver(host);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->description.find("No achievement descriptions"), std::string::npos);
}

TEST(GameCenter, AnUnreadableStoreIsMovedAside) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::preferences() / "GameCenter.plist";
    // The temporary stream closes at the end of this statement, so the bad content is on disk
    // before shared() builds the instance that reads it. The log capture also has to begin before
    // that, or the line would be missed.
    std::ofstream(file) << "garbage";
    platform::Log::Capture log;
    auto& center = GameCenter::shared();
    EXPECT_TRUE(center.achievements().empty());
    EXPECT_EQ(log.count("moved aside"), 1u);
    int aside = 0;
    // The comparison with 0 accepts only names that begin with this prefix, and each match adds 1.
    // Exactly one file set aside means the store was moved once.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        aside += entry.path().filename().string().find("GameCenter.plist.unreadable-") == 0;
    EXPECT_EQ(aside, 1);
}

} // namespace
