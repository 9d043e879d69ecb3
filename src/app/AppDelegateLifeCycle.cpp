// The application delegate's launch, life cycle, loading screen and pop-up bounce.
#include "app/AppDelegate.h"

#include "app/AchievementManager.h"
#include "app/ProgressRecovery.h"
#include "app/ViewController.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "physics/Animation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/RatePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "shared/DeviceLayout.h"
#include "shared/SharedRecords.h"

using platform::Log;
using platform::Settings;
using platform::UserDefaults;

namespace {

DeviceLayout currentLayout() {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().height());
}

void startAnalytics() {
    platform::Analytics::shared().startSession(Settings::get(Settings::kAnalyticsApiKey));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Launch

bool AppDelegate::didFinishLaunching(platform::Application&) {
    restartSessionClock();
    appStatus().pausedAnimations.clear();
    achievementsDictionary.clear();
    // Game Center exists on every platform this game runs on: the local one signs the
    // desktop's user in.
    authenticatePlayer();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i)
        progressTables()[static_cast<ProgressRecord>(i)] = platform::Value::dictionary();
    // Whatever a kill cut short is finished before anything reads the files.
    ProgressRecovery::atLaunch();
    checkAndSetLockForShellConversion();
    checkValueOfAllKeys();
    auto& tables = progressTables();
    progressMirror().rewardPackUnlocked =
        tables[ProgressRecord::RewardPack]["LockFlag"].intValue(0) != 0;
    promoPopupOptOut() = false;
    progressMirror().shellBalance = tables[ProgressRecord::Shell]["Count"].intValue(0);
    // Banners of the launch sweep arrive with the Game Center answers, once the window is up.
    showAchievementBanner = [](const BannerRequest& banner) {
        platform::AchievementBanner::shared().show(banner.title, banner.text);
    };
    checkForAllAchievements();

    const platform::Screen& screen = platform::Screen::main();
    window = platform::Window::make(screen.bounds());
    appStatus().deviceIsPad = screen.idiom() == platform::UserInterfaceIdiom::Pad;
    startAnalytics();
    viewController =
        std::make_shared<ViewController>(std::string(rootInterfaceFile(currentLayout())));
    // The root controller's view loads here, and with it the shared services, so every later
    // step and callback finds them.
    window->setRootViewController(viewController);
    window->makeKeyAndVisible();

    // Without a service there is no social session, which is how the game runs by default;
    // the client then logs its activation as failed, and the tab overlay it cannot show when
    // the home screen comes, in lines that read as errors: say first that both are expected.
    if (auto id = Settings::get(Settings::kOstranaApplicationId); !id || id->empty())
        platform::Log::once("ostrana-off",
                            "Ostrana application ID is not set: the social session is off, as "
                            "expected without a service (the client reports it as errors next: its "
                            "session's activation, and its tab overlay when the home screen "
                            "shows)");
    OstranaTrimwellSession::initWithAppID(Settings::get(Settings::kOstranaApplicationId), this,
                                          kOstranaVersion, std::string(kOstranaTheme),
                                          Settings::get(Settings::kOstranaApplicationSecret));
    OstranaTrimwellSession::lockToOrientationList({3, 4});
    platform::UncaughtException::setHandler(&AppDelegate::uncaughtExceptionHandler);
    platform::RatePrompt::shared().appLaunched(true);
    // The system delivers the reminders scheduled at an earlier launch to this one too (the
    // root controller's check of the weekly reminder has read them in already).
    platform::LocalNotifications::shared();
    return true;
}

void AppDelegate::uncaughtExceptionHandler(const std::exception_ptr& exception) {
    platform::Analytics::shared().logError("Uncaught", "Crash!",
                                           platform::UncaughtException::describe(exception));
}

// ---------------------------------------------------------------------------------------
// Life cycle

void AppDelegate::hidePullTabForInterruption() {
    if (OstranaTrimwellSession::isOstranaUIActive()) {
        OstranaTrimwellSession::deactivateOstranaUI();
        activateOstranaFlag = true;
    } else {
        activateOstranaFlag = false;
    }
}

void AppDelegate::willResignActive(platform::Application&) {
    appStatus().appState = AppState::ResigningActive;
    hidePullTabForInterruption();
}

void AppDelegate::didEnterBackground(platform::Application&) {
    appStatus().pausedAnimations.clear();
    appStatus().appState = AppState::Background;
    hidePullTabForInterruption();
    addLoadingScreen();
    // A process in the background may be ended without a word: what waits is written now.
    UserDefaults::standard().synchronize();
}

void AppDelegate::willEnterForeground(platform::Application&) {
    appStatus().appState = AppState::EnteringForeground;
    restartSessionClock();
    if (auto manager = sharedServices().achievementManager)
        manager->checkTimeIntervalAcheivement();
    platform::RatePrompt::shared().appEnteredForeground(true);
}

void AppDelegate::didBecomeActive(platform::Application&) {
    appStatus().appState = AppState::Active;
    removeLoadingScreen();
    if (activateOstranaFlag) {
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
        activateOstranaFlag = false;
    }
    Animation::resumeFrozenAnimations();
}

void AppDelegate::willTerminate(platform::Application&) {
    OstranaTrimwellSession::closeOstranaSession();
    if (viewController)
        viewController->unload();
    UserDefaults::standard().synchronize();
}

void AppDelegate::didReceiveLocalNotification(platform::Application&,
                                              const platform::LocalNotification&) {
    Log::write("DidRecieveLocalNotification");
}

// ---------------------------------------------------------------------------------------
// Loading screen and pop-up bounce

void AppDelegate::addLoadingScreen() {
    auto fadeView = sharedServices().fadeView;
    if (!fadeView || !viewController) {
        Log::write("Loading screen not shown: the root view controller has not made it yet");
        return;
    }
    fadeView->setAlpha(1.0);
    fadeView->setHidden(false);
    viewController->view()->addSubview(fadeView);
    if (loadingLbl) {
        loadingLbl->removeFromSuperview();
        loadingLbl.reset();
    }
    loadingLbl = platform::Label::make(platform::Rect::make(100, 560, 300, 70), "Loading...");
    DeviceLayout layout = currentLayout();
    loadingLbl->setCenter(layout == DeviceLayout::Tablet      ? platform::Point{512, 384}
                          : layout == DeviceLayout::TallPhone ? platform::Point{284, 160}
                                                              : platform::Point{240, 160});
    loadingLbl->font =
        platform::Font::named("The Great Escape", layout == DeviceLayout::Tablet ? 38 : 28);
    loadingLbl->textColor = platform::Color::black();
    loadingLbl->setBackgroundColor(platform::Color::clear());
    loadingLbl->textAlignment = platform::TextAlignment::Center;
    fadeView->addSubview(loadingLbl);
}

void AppDelegate::removeLoadingScreen() {
    if (loadingLbl) {
        loadingLbl->removeFromSuperview();
        loadingLbl.reset();
    }
    if (auto fadeView = sharedServices().fadeView) {
        fadeView->setHidden(true);
        fadeView->removeFromSuperview();
    }
}

namespace {

// Whether a pop-up is still where its bounce began: on the screen, or, for one bounced
// before its screen was shown, still in its superview.
bool stillShown(const platform::View& view, bool onScreen) {
    return onScreen ? view.window() != nullptr : view.superview() != nullptr;
}

// One step of the bounce; the next runs at its end unless the pop-up has been taken away
// meanwhile (its animation then stops unfinished, at once).
void bounceStep(const std::weak_ptr<platform::View>& weak, bool onScreen, double duration,
                double scale, std::function<void()> next) {
    auto view = weak.lock();
    if (!view)
        return;
    platform::ViewAnimation::animate(
        duration,
        [&] {
            view->setTransform(scale == 1.0 ? platform::AffineTransform::identity()
                                            : platform::AffineTransform::makeScale(scale, scale));
        },
        [weak, onScreen, next = std::move(next)](bool) {
            auto popup = weak.lock();
            if (next && popup && stillShown(*popup, onScreen))
                next();
        });
}

} // namespace

void AppDelegate::initialDelayEnded(const std::shared_ptr<platform::View>& view) {
    if (!view)
        return;
    view->setTransform(platform::AffineTransform::makeScale(0.001, 0.001));
    view->setAlpha(1.0);
    std::weak_ptr<platform::View> weak = view;
    bool onScreen = view->window() != nullptr;
    bounceStep(weak, onScreen, 0.2, 1.0, [weak, onScreen] {
        bounceStep(weak, onScreen, 0.1, 0.9,
                   [weak, onScreen] { bounceStep(weak, onScreen, 0.1, 1.0, nullptr); });
    });
}

unsigned AppDelegate::supportedInterfaceOrientationsForWindow(platform::Application& application,
                                                              const platform::Window* window) {
    (void)application;
    (void)window;
    return platform::InterfaceOrientationMask::kAllButUpsideDown;
}
