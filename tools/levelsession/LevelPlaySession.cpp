#include "LevelPlaySession.h"

#include "ToolArguments.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "menus/MenuScreens.h"
#include "menus/MoviePlayerView.h"
#include "ostrana/core/OvSharedInstances.h"
#include "platform/animation/AnimationScheduler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/SoundEngine.h"
#include "platform/present/SdlPresenter.h"
#include "platform/present/Snapshot.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/services/GameCenter.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/RatePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"
#include "shared/SharedRecords.h"

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace {

// The test host's start: 2026-03-02 09:00:00 UTC as seconds since 2001, media time 100.
constexpr double kStartAbsoluteTime = 794134800.0;
constexpr double kStartMediaTime = 100.0;
// The splash and the intro movie, played as the tests play them: the movie skipped the moment
// SKIP shows, whatever its length.
constexpr double kSplashSeconds = 6.0;

// The folder a temporary home is made in: as std::filesystem::temp_directory_path finds it,
// without its exception for one that is not there.
std::filesystem::path temporaryFolder() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "/tmp";
}

// Where the temporary homes are made: "tottermere-tool-" and six characters.
std::filesystem::path temporaryHomeStem() {
    return temporaryFolder() / "tottermere-tool-";
}

Screen screenOf(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Phone:
        return Screen::phone();
    case DeviceLayout::TallPhone:
        return Screen::tallPhone();
    case DeviceLayout::Tablet:
        break;
    }
    return Screen::tablet();
}

} // namespace

std::optional<DeviceLayout> LevelPlaySession::layoutNamed(const std::string& name) {
    return ToolArguments::layoutNamed(name);
}

const char* LevelPlaySession::nameOf(DeviceLayout layout) {
    return ToolArguments::nameOf(layout);
}

std::unique_ptr<LevelPlaySession> LevelPlaySession::launch(const Options& options,
                                                           std::string& error) {
    // Without its bundle the game would play a screen of placeholders.
    if (std::string problem = Paths::bundleProblem(); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    std::unique_ptr<LevelPlaySession> session(new LevelPlaySession());
    session->onGameEvent = options.onGameEvent;
    if (options.home) {
        Paths::setHome(*options.home);
        session->keptHome = Paths::home();
    } else {
        std::string why;
        session->temporaryHome = RunFolder::make(temporaryHomeStem(), why);
        if (!session->temporaryHome) {
            error = "cannot make a temporary home in " + temporaryFolder().string() + ": " + why;
            return nullptr;
        }
        Paths::setHome(session->temporaryHome->path());
    }
    // A temporary home goes with the session: its files need not reach the disk. A home
    // given to keep is written as the game writes, each file flushed once it replaces the
    // last.
    session->flushesBefore = PropertyList::flushesToDisk();
    PropertyList::setFlushesToDisk(session->flushesBefore && !session->temporaryHome);

    Screen::setMain(screenOf(options.layout));
    if (options.window)
        session->presenter = SdlPresenter::open(Screen::main().landscapeSize(),
                                                "Tottermere level play", session->noWindowReason);
    // Headless play has nobody to listen: no sound device is opened.
    session->devicesBefore = SoundEngine::devicesEnabled();
    session->skipsMovieBefore = MoviePlayerView::skipsMovie();
    SoundEngine::setDevicesEnabled(session->presenter != nullptr && session->devicesBefore);
    MoviePlayerView::setSkipsMovie(true);
    if (!session->presenter) {
        session->clock = std::make_shared<ManualClock>(kStartAbsoluteTime, kStartMediaTime);
        Clock::setCurrent(session->clock);
        Random::seed(1);
    }

    registerMenuScreens();
    auto& app = Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());
    app.launch();
    if (session->presenter) {
        // Past the splash and the movie, as a player would be when choosing a level.
        for (int i = 0; i < 100 && navigationState().gameState != GameState::Title; ++i)
            session->advance(0.1);
    } else {
        session->advance(kSplashSeconds);
    }
    session->passOnHomeNotices();
    return session;
}

std::string LevelPlaySession::refusalOfTemporaryHome() {
    std::filesystem::path folder = temporaryFolder();
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    std::string why;
    // The temporary home is made in it, never the folder itself.
    if (!std::filesystem::is_directory(status))
        why = folder.string() + ": " + (error ? error.message() : "not a folder");
    else
        why = Paths::refusalToWriteIn(folder);
    return why.empty() ? why : "cannot make a temporary home for the game's files: " + why;
}

std::vector<std::filesystem::path> LevelPlaySession::removeTemporaryHomesLeftBehind() {
    return RunFolder::removeLeftBehind(temporaryHomeStem());
}

void LevelPlaySession::passOnHomeNotices() {
    if (!keptHome) {
        heardUpTo = quiet.lines().size();
        return;
    }
    const std::string inHome = (*keptHome / "").string();
    const std::string failedSave = "Cannot write " + inHome;
    heardUpTo = quiet.passOn(heardUpTo, [&](std::string_view line) {
        return line.find(inHome) != std::string_view::npos && line.rfind(failedSave, 0) != 0;
    });
}

LevelPlaySession::~LevelPlaySession() {
    closeLevel();
    auto& app = Application::shared();
    app.terminate();
    passOnHomeNotices();
    if (AppDelegate::shared().window) {
        Window& w = window();
        // Animations hold their layers, as the game's own do; take them off so nothing cycles.
        for (int round = 0; round < 16 && w.layer()->animationCountInTree() > 0; ++round)
            w.layer()->removeAllAnimationsInTree();
    }
    // Everything the launch left in the process goes, as when the process ends, so that the
    // next session launches the game afresh here: the social client first (its data store
    // would write into the home removed below), then the run loop, the notices, the services
    // and the records. Decoded pictures stay: they are the bundle's, whoever launches next.
    OvSharedInstances::releaseAll();
    RunLoop::main().reset();
    NotificationCenter::defaultCenter().reset();
    AnimationScheduler::shared().reset();
    app.setKeyWindow(nullptr);
    app.resetForTesting();
    AppDelegate::resetShared();
    UserDefaults::resetStandard();
    GameCenter::resetShared();
    AchievementBanner::resetShared();
    Analytics::resetShared();
    LocalNotifications::resetShared();
    RatePrompt::resetShared();
    UncaughtException::resetForTesting();
    resetSharedRecords();
    SoundEngine::setDevicesEnabled(devicesBefore);
    PropertyList::setFlushesToDisk(flushesBefore);
    MoviePlayerView::setSkipsMovie(skipsMovieBefore);
    if (clock)
        Clock::setCurrent(nullptr);
    Paths::setHome(std::nullopt);
    temporaryHome.reset();
}

std::vector<std::string> LevelPlaySession::failedSaves() {
    UserDefaults::standard().synchronize();
    passOnHomeNotices();
    std::vector<std::string> failed;
    auto home = Paths::home();
    if (!home)
        return failed;
    // Every save is written whole through PropertyList, which logs the one line of a failure;
    // a picture written elsewhere is not a save.
    const std::string cannot = "Cannot write ";
    const std::string prefix = cannot + (*home / "").string();
    for (const auto& line : quiet.lines()) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string what = line.substr(cannot.size());
        if (std::find(failed.begin(), failed.end(), what) == failed.end())
            failed.push_back(what);
    }
    return failed;
}

double LevelPlaySession::gameSeconds() const {
    return clock ? clock->mediaTime() - kStartMediaTime : 0;
}

Window& LevelPlaySession::window() {
    return *AppDelegate::shared().window;
}

void LevelPlaySession::advance(double seconds) {
    if (presenter)
        presenter->run(window(), seconds);
    else
        RunLoop::main().runUntil(clock->mediaTime() + seconds);
}

void LevelPlaySession::closeLevel() {
    if (!level)
        return;
    level->destroyGameScreen();
    level->removeFromSuperview();
    level.reset();
}

GamePlayViewController* LevelPlaySession::openLevel(int number, std::string& error) {
    closeLevel();
    level = GamePlayViewController::openLevel(number, *AppDelegate::shared().viewController->view(),
                                              error, onGameEvent);
    if (!level)
        return nullptr;
    if (!level->buildError().empty()) {
        // The screen stands without its level; nothing can be played on it.
        error = level->buildError();
        closeLevel();
        return nullptr;
    }
    startsAtOpen = level->progress().levelStarts;
    passOnHomeNotices();
    return level.get();
}

LevelScriptPlayer::Outcome LevelPlaySession::outcomeSoFar() const {
    if (!level) {
        LevelScriptPlayer::Outcome none;
        none.how = "no level is open";
        return none;
    }
    // A win counts however many attempts came before it.
    bool wonNow = navigationState().gameState == GameState::LevelWon ||
                  level->progress().levelCompleteReached;
    return LevelScriptPlayer::outcomeOf(
        *level, wonNow ? level->progress().levelStarts : startsAtOpen, "the level had not ended");
}

LevelScriptPlayer::Outcome LevelPlaySession::play(const LevelScript& script, double settleSeconds,
                                                  std::function<void(int tick)> onTick,
                                                  std::function<bool()> stopped) {
    if (!level) {
        LevelScriptPlayer::Outcome none;
        none.how = "no level is open";
        return none;
    }
    LevelScriptPlayer player(window(), *level, [this](double seconds) { advance(seconds); });
    player.onTick = std::move(onTick);
    player.stopped = std::move(stopped);
    return player.play(script, settleSeconds);
}

void LevelPlaySession::runUntilClosed() {
    if (presenter)
        presenter->run(window(), std::nullopt);
}

void LevelPlaySession::removeStaleTemporaryFilesOf(const std::filesystem::path& file) {
    std::size_t before = quiet.lines().size();
    platform::TemporaryFiles::removeStaleOf(file);
    quiet.passOn(before);
}

bool LevelPlaySession::writePicture(const std::filesystem::path& file, std::string* why) {
    return Snapshot::write(window(), file, 1, why);
}
