/*
 * Gives a test a temporary home, a clock moved by hand, a fixed random seed and process-wide
 * objects put back to a known state. The constructor, the destructor and `restart` share one
 * reset, so a test starts from the same state whatever ran before it in the process. Time moves
 * through `advance` and `jump`, which also let the main run loop work.
 */
#include "support/TestHost.h"

#include "app/AppDelegate.h"
#include "app/ProgressReset.h"
#include "levels/LevelLayout.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServerDataTransport.h"
#include "ostrana/core/OvSharedInstances.h"
#include "platform/animation/AnimationScheduler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/moviedecoding/AvMovieDecoder.h"
#include "platform/net/Reachability.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/services/GameCenter.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/RatePrompt.h"
#include "platform/sounddevice/SoundDevices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shared/SharedRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {
// State that outlives a single test belongs here: a new singleton or testing hook that is not
// reset would leak from one test into the next. Since `restart` runs this too, anything a test has
// set through these calls, such as another screen or a bundle, must be set again afterwards.
void resetProcessState() {
    platform::Reachability::setSystemStatusForTesting(std::nullopt);
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    platform::UserDefaults::resetStandard();
    platform::Settings::reload();
    platform::Log::resetOnce();
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    platform::Application::shared().resetForTesting();
    platform::AnimationScheduler::shared().reset();
    platform::Image::clearCache();
    platform::Screen::setMain(platform::Screen::tablet());
    platform::Paths::setBundle(std::nullopt);
    // Sound and movies as the game has them in this environment: with the null driver of
    // the test runs, the silent output.
    platform::SoundDevices::install(platform::SoundDevices::forRun(false));
    platform::AvMovieDecoder::install();
    LevelLayout::setFolder(std::nullopt);
    AppDelegate::resetShared();
    // Clears the hook itself, through the reference returned, so that a callback left by one test
    // is not called in another after its captures are gone.
    ProgressReset::afterStep() = nullptr;
    platform::GameCenter::resetShared();
    platform::AchievementBanner::resetShared();
    platform::GameCenterSheet::setLook({});
    platform::AchievementBanner::setLook({});
    platform::Analytics::resetShared();
    platform::LocalNotifications::resetShared();
    platform::RatePrompt::resetShared();
    platform::UncaughtException::resetForTesting();
    OvSharedInstances::releaseAll();
    OvPrivateSession::setSystemVersionForTesting(std::nullopt);
    OvPrivateSession::adjustHttpClientOptionsForTesting(nullptr);
    OvServerDataTransport::setRedirectedPageHandler(nullptr);
    OstranaTrimwellSession::setVerboseLogEnabled(1);
    // Tests never start a browser: addresses are only recorded.
    platform::Browser::recordOnly();
    platform::PhotoAlbum::resetRecord();
    resetSharedRecords();
}
} // namespace

TestHost::TestHost()
    : manualClock(std::make_shared<platform::ManualClock>(kStartAbsoluteTime, kStartMediaTime)) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // `mkdtemp` replaces the X's in place, which is why the pattern is a modifiable string and
    // becomes the home's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tottermere-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary home");
    homeFolder = pattern;
    // Clock and home are set before the reset, so that whatever it reloads finds the test's own
    // and not those of the user running the tests.
    platform::Clock::setCurrent(manualClock);
    platform::Paths::setHome(homeFolder);
    platform::Random::seed(1);
    resetProcessState();
}

TestHost::~TestHost() {
    // The order is the constructor's in reverse: the window goes first, then the reset runs while
    // the test's home and clock are still in place, and only then are these taken away.
    outlets.clear();
    // Animations hold their layers (as the game's own do); take them off so nothing cycles.
    if (keyWindow)
        keyWindow->layer()->removeAllAnimationsInTree();
    keyWindow.reset();
    resetProcessState();
    platform::Paths::setHome(std::nullopt);
    platform::Clock::setCurrent(nullptr);
    // With an error code `remove_all` does not throw on a file system error, which in a destructor
    // would end the process.
    std::error_code error;
    fs::remove_all(homeFolder, error);
}

// Acts as a second launch: the home folder with its files, the clock's time and the random
// sequence carry on, while the window and the process-wide state start afresh.
void TestHost::restart() {
    outlets.clear();
    if (keyWindow)
        keyWindow->layer()->removeAllAnimationsInTree();
    keyWindow.reset();
    resetProcessState();
}

void TestHost::advance(double seconds) {
    // The loop is given the end time and runs up to it, so work falling due on the way gets its
    // turn.
    platform::RunLoop::main().runUntil(now() + seconds);
}

void TestHost::jump(double seconds) {
    // The clock moves the whole way before the loop gets a single turn: after `jump(60)`, work
    // that was due at 10 s runs with the clock already at 60 s.
    manualClock->advance(seconds);
    platform::RunLoop::main().runOnce();
}

std::vector<nlohmann::json> TestHost::analyticsLines() const {
    std::vector<nlohmann::json> lines;
    // If the file does not exist, the stream fails to open, the loop is not entered and the result
    // is empty.
    std::ifstream in(platform::Analytics::shared().path());
    std::string line;
    while (std::getline(in, line)) {
        // The last argument turns exceptions off, so a bad line yields a discarded value. It is
        // reported and still added, which keeps indexes in step with the file's lines.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << "analytics line is not JSON: " << line;
        lines.push_back(std::move(parsed));
    }
    return lines;
}

fs::path TestHost::fixture(const std::string& name) {
    return fs::path(TOTTERMERE_FIXTURES) / name;
}

} // namespace testsupport
