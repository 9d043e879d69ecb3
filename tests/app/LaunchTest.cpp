// The launch: the order of its steps as the player's files and the screen show them.
#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "app/ViewController.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using platform::Screen;
using platform::Settings;
using platform::Value;

namespace {

// An installation of the earlier version: a balance and `stars` whole stars in pack 0 and 1,
// and no record of a conversion in the progress file.
void writeOldInstallation(std::int32_t shells, int stars) {
    // Begins with the full default file, so every record the launch expects is there, and then
    // takes out the entry that would mark the conversion as done.
    Value root = ProgressStore::defaultProgressFile();
    root.erase(ProgressStore::kConversionEntry);
    root.set("shell", Value::dictionary().set("Count", shells));
    ProgressStore::writeProgressFile(root);
    // Two packs hold at most 2 x 24 x 3 = 144 stars; a larger number would be cut off there. The
    // second pack is written only if stars are left over from the first.
    for (int pack = 0; pack < 2 && stars > 0; ++pack) {
        std::map<int, int> halfStars;
        for (int level = 1; level <= 24 && stars > 0; ++level) {
            // Levels are filled with 3 stars in turn and the last one takes the remainder: 60
            // stars fill levels 1 to 20 of pack 0, and 28 would fill nine levels and leave 1 star
            // for the tenth.
            int here = std::min(stars, 3);
            halfStars[level] = 2 * here;
            stars -= here;
        }
        apptest::writePack(pack, halfStars);
    }
}

} // namespace

TEST(Launch, TheConversionRunsBeforeTheTablesAreFilledSoTheyShowItsResult) {
    testsupport::TestHost host;
    writeOldInstallation(100, 60); // 60 stars: 1800 shells less 1500 for opening pack 2
    host.launch();
    auto& tables = progressTables();
    // The old balance is kept and the conversion added to it: 100 + 60 x 30 - 1500 = 400.
    EXPECT_EQ(tables[ProgressRecord::Shell]["Count"].intValue(), 400);
    EXPECT_EQ(tables[ProgressRecord::Pack2Unlocked]["Lock"].intValue(), 1)
        << "the tables were filled after the conversion opened pack 2";
    EXPECT_EQ(tables[ProgressRecord::Pack3Unlocked]["Lock"].intValue(), 0);
    // The mirror is a separate copy of the balance, so it has to be filled after the conversion
    // too.
    EXPECT_EQ(progressMirror().shellBalance, 400);
    EXPECT_EQ(platform::UserDefaults::standard().integer("shellconversionkey"), 2);
}

TEST(Launch, AFirstLaunchWithoutAProgressFileStartsWithNothing) {
    testsupport::TestHost host;
    ASSERT_FALSE(ProgressStore::progressFileExists());
    // Set to the opposite of the expected value, so that the check after the launch proves the
    // launch cleared it.
    promoPopupOptOut() = true;
    host.launch();
    EXPECT_EQ(progressMirror().shellBalance, 0);
    EXPECT_FALSE(progressMirror().rewardPackUnlocked);
    EXPECT_FALSE(promoPopupOptOut());
    EXPECT_TRUE(ProgressStore::progressFileExists()) << "written with its defaults";
    Value defaults = ProgressStore::defaultProgressFile();
    // Every record is compared, so a table that the launch forgets to fill is named in the failure
    // message.
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        EXPECT_EQ(progressTables()[record], defaults[progressRecordName(record)])
            << progressRecordName(record);
    }
    EXPECT_EQ(appStatus().appState, AppState::Active) << "active right after the launch";
}

TEST(Launch, TheMirrorsComeFromTheProgressFile) {
    struct Case {
        int count;
        int lockFlag;
        bool unlocked;
    };
    // The flag 5 shows that a value other than 1 also counts as unlocked.
    const Case cases[] = {{250, 1, true}, {0, 0, false}, {7, 5, true}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        // Marks the conversion as already done, the same value a finished conversion leaves, so
        // the launch does not alter the shell count under test.
        platform::UserDefaults::standard().set("shellconversionkey", 2);
        Value root = ProgressStore::defaultProgressFile();
        root.set("shell", Value::dictionary().set("Count", c.count));
        root.set("rewardPack", Value::dictionary().set("LockFlag", c.lockFlag));
        ProgressStore::writeProgressFile(root);
        host.launch();
        EXPECT_EQ(progressMirror().shellBalance, c.count);
        EXPECT_EQ(progressMirror().rewardPackUnlocked, c.unlocked) << c.lockFlag;
    }
}

TEST(Launch, TheRootInterfaceFollowsTheLayoutAndOnlyPhonesAreTestedForTheTallScreen) {
    struct Case {
        Screen screen;
        const char* file;
        bool pad;
        platform::Size interface;
    };
    // The last two rows have custom screens given upright, while the expected interface sizes are
    // lying down, with width and height exchanged. At 567.9 points a phone misses the tall layout
    // by a tenth of a point, and the window still takes the real size of the screen.
    const Case cases[] = {
        {Screen::tablet(), "ViewController_iPad", true, {1024, 768}},
        {Screen::phone(), "ViewController_iPhone", false, {480, 320}},
        {Screen::tallPhone(), "ViewController_iPhone5", false, {568, 320}},
        // A tablet 568 points high is still a tablet; a phone of another height is not tall.
        {Screen({320, 568}, 2, platform::UserInterfaceIdiom::Pad),
         "ViewController_iPad",
         true,
         {568, 320}},
        {Screen({320, 567.9}, 2, platform::UserInterfaceIdiom::Phone),
         "ViewController_iPhone",
         false,
         {567.9, 320}},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& delegate = host.launch(c.screen);
        // Stops the test here if no controller was made, since the following lines dereference it.
        ASSERT_TRUE(delegate.viewController);
        EXPECT_EQ(delegate.viewController->interfaceName(), c.file);
        EXPECT_TRUE(delegate.viewController->loadError().empty())
            << delegate.viewController->loadError();
        EXPECT_EQ(appStatus().deviceIsPad, c.pad) << c.file;
        EXPECT_EQ(delegate.window->bounds().size, c.interface) << c.file;
        // The same objects are expected, not just equal ones: the delegate's window is the key
        // window and its controller is the root.
        EXPECT_EQ(platform::Application::shared().keyWindow(), delegate.window.get());
        EXPECT_EQ(delegate.window->rootViewController(), delegate.viewController.get());
    }
}

TEST(Launch, StartsTheSocialSessionWithItsSettingsAfterTheRootViewHasLoaded) {
    testsupport::TestHost host;
    // The settings have to be in place before the launch, because the session is started during
    // it.
    Settings::overrideForTesting(Settings::kOstranaApplicationId, std::string("app-1234"));
    Settings::overrideForTesting(Settings::kOstranaApplicationSecret,
                                 std::string("s3cr3ts3cr3ts3cr3ts3cr3ts3cr3t"));
    // Capturing begins before the launch, so the search at the end covers everything the launch
    // logs.
    platform::Log::Capture log;
    auto& delegate = host.launch();
    auto& session = OvPrivateSession::sharedInstance();
    EXPECT_EQ(session.appId(), "app-1234");
    EXPECT_DOUBLE_EQ(session.version(), 2.1);
    EXPECT_EQ(session.currentTheme(), "ttmr_02");
    EXPECT_EQ(session.deviceOrientationLockList(), (std::vector<int>{3, 4}));
    EXPECT_TRUE(delegate.viewController->isViewLoaded());
    ASSERT_TRUE(sharedServices().audioPlayer) << "the shared services were made first";
    // The secret repeats one short piece, so looking for that piece also finds a shortened copy of
    // it in the log.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST(Launch, WithoutItsSettingsEachServiceStaysOffAndSaysSo) {
    // No setting is overridden here, and the launch still has to finish with the three services
    // off.
    testsupport::TestHost host;
    platform::Log::Capture log;
    host.launch();
    EXPECT_TRUE(log.contains("analytics is off"));
    EXPECT_TRUE(log.contains("the rate prompt is off"));
    EXPECT_TRUE(log.contains("Session activation failed - The application ID is unset"));
    EXPECT_FALSE(platform::Analytics::shared().isOn());
    EXPECT_TRUE(host.analyticsLines().empty());
}

TEST(Launch, StartsAnalyticsAndTellsTheRatePromptOfTheLaunch) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kAnalyticsApiKey, std::string("analytics-key"));
    // The rate prompt stays off without a store address, and then it would count no uses.
    Settings::overrideForTesting(Settings::kStoreAddress,
                                 std::string("https://store.example.com/tottermere"));
    host.launch();
    auto lines = host.analyticsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["type"], "session");
    EXPECT_EQ(platform::UserDefaults::standard().integer("RatePromptUseCount"), 1);
    // Coming back from the background counts as another use, so the counter goes from 1 to 2
    // without a second launch.
    platform::Application::shared().sendToBackground();
    platform::Application::shared().returnToForeground();
    EXPECT_EQ(platform::UserDefaults::standard().integer("RatePromptUseCount"), 2);
}

TEST(Launch, AnExceptionThatNobodyCatchesIsReportedAsACrashOnlyAfterTheLaunch) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kAnalyticsApiKey, std::string("analytics-key"));
    // The handler is installed by the launch itself, so an exception before it would find none.
    EXPECT_FALSE(platform::UncaughtException::hasHandler()) << "not before the launch";
    host.launch();
    ASSERT_TRUE(platform::UncaughtException::report(
        std::make_exception_ptr(std::out_of_range("vector::_M_range_check"))));
    auto lines = host.analyticsLines();
    // The first line is the session that the launch started; the crash follows it as the second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["type"], "error");
    EXPECT_EQ(lines[1]["identifier"], "Uncaught");
    // The message is the same for every crash tested here, and the exception's own text goes into
    // a separate field.
    EXPECT_EQ(lines[1]["message"], "Crash!");
    EXPECT_EQ(lines[1]["exception"], "vector::_M_range_check");
}

TEST(LaunchDeathTest, AnExceptionEndingTheProcessReachesAnalyticsFirst) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kAnalyticsApiKey, std::string("analytics-key"));
    // The statement runs in a child process, which ends when the exception leaves the thread and
    // the runtime terminates it. This process never launches the game, so it can see the child's
    // analytics only because they were written to disk before the end.
    EXPECT_DEATH(
        {
            host.launch();
            std::thread([] { throw std::runtime_error("escaped a worker thread"); }).join();
        },
        "");
    auto lines = host.analyticsLines();
    ASSERT_EQ(lines.size(), 2u) << "the dying launch wrote its session and its crash";
    EXPECT_EQ(lines[1]["identifier"], "Uncaught");
    EXPECT_EQ(lines[1]["message"], "Crash!");
    EXPECT_EQ(lines[1]["exception"], "escaped a worker thread");
}

TEST(Launch, ConnectsTheAchievementBannerToGameCentersAnswers) {
    testsupport::TestHost host;
    apptest::useGameCenterPrefix();
    auto& delegate = host.launch();
    host.advance(6); // signed in, the splash and the movie are over
    // Both reports succeed in the same short step, which puts two banners in line at once.
    delegate.reportAchievementIdentifier(apptest::identifier("ql"), 100);
    delegate.reportAchievementIdentifier(apptest::identifier("mm"), 100);
    // Long enough for the answers to arrive and short enough that the first banner is still
    // showing.
    host.advance(0.1);
    auto& banner = platform::AchievementBanner::shared();
    ASSERT_NE(banner.bannerView(), nullptr);
    EXPECT_EQ(banner.bannerView()->window(), delegate.window.get());
    EXPECT_EQ(banner.titleLabel()->text, "Quick Learner");
    EXPECT_EQ(banner.pendingCount(), 1u) << "the second waits its turn";
    // The delegate lists both requests, although the screen shows one banner and keeps the other
    // pending.
    EXPECT_EQ(delegate.bannerRequests.size(), 2u);
}
