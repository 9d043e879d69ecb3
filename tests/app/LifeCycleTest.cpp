// The application's life cycle as the delegate follows it: appState, the pull tab around
// interruptions, the loading screen, the frozen animations and the session clock.
#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/ViewController.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "physics/Animation.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/media/SoundEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/SharedRecords.h"
#include "support/StandInPullTab.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using platform::Application;
using testsupport::StandInPullTab;

namespace {

bool loadingScreenShown(AppDelegate& delegate) {
    auto& fade = sharedServices().fadeView;
    return fade && fade->superview() == delegate.viewController->view().get() &&
           !fade->isHidden() && delegate.loadingLbl &&
           delegate.loadingLbl->superview() == fade.get();
}

// A launched game past its splash, with a social session that can show a pull tab.
struct Running {
    testsupport::TestHost host;
    AppDelegate* delegate = nullptr;
    std::vector<StandInPullTab::Made> tabs;

    Running() {
        platform::Settings::overrideForTesting(platform::Settings::kOstranaApplicationId,
                                               std::string("app-1234"));
        delegate = &host.launch(platform::Screen::phone());
        StandInPullTab::install(tabs);
        host.advance(6);
    }
    void showTab() {
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
        ASSERT_TRUE(OstranaTrimwellSession::isOstranaUIActive());
    }
};

} // namespace

TEST(LifeCycle, EachCallbackSetsAppStateFirst) {
    struct Step {
        const char* callback;
        void (AppDelegate::*call)(platform::Application&);
        AppState state;
    };
    const Step steps[] = {
        {"resign", &AppDelegate::willResignActive, AppState::ResigningActive},
        {"background", &AppDelegate::didEnterBackground, AppState::Background},
        {"foreground", &AppDelegate::willEnterForeground, AppState::EnteringForeground},
        {"active", &AppDelegate::didBecomeActive, AppState::Active},
        {"terminate", &AppDelegate::willTerminate, AppState::Active},
    };
    testsupport::TestHost host;
    EXPECT_EQ(appStatus().appState, AppState::None) << "0 before the first callback";
    auto& delegate = host.launch();
    EXPECT_EQ(appStatus().appState, AppState::Active);
    for (const auto& step : steps) {
        (delegate.*step.call)(Application::shared());
        EXPECT_EQ(appStatus().appState, step.state) << step.callback;
    }
}

TEST(LifeCycle, AnInterruptionHidesThePullTabAndShowsItAgainWithoutTheBackground) {
    Running game;
    game.showTab();
    PausedAnimation stale{platform::Layer::make(), nullptr};
    appStatus().pausedAnimations.push_back(stale);
    Application::shared().resignActive();
    EXPECT_TRUE(game.delegate->activateOstranaFlag);
    EXPECT_FALSE(loadingScreenShown(*game.delegate));
    EXPECT_EQ(appStatus().pausedAnimations.size(), 1u) << "the frozen list is untouched";
    game.host.advance(StandInPullTab::kRemovalDuration + 0.05);
    EXPECT_FALSE(OstranaTrimwellSession::isOstranaUIActive()) << "the tab has gone";
    Application::shared().becomeActive();
    EXPECT_FALSE(game.delegate->activateOstranaFlag);
    EXPECT_TRUE(OstranaTrimwellSession::isOstranaUIActive()) << "shown again";
    ASSERT_EQ(game.tabs.size(), 2u);
    EXPECT_EQ(game.tabs[1], (StandInPullTab::Made{"ostranatrimwell", 0, false}));
    EXPECT_FALSE(loadingScreenShown(*game.delegate)) << "no loading screen without background";
}

TEST(LifeCycle, WithoutAPullTabNothingIsShownAgain) {
    Running game;
    Application::shared().resignActive();
    EXPECT_FALSE(game.delegate->activateOstranaFlag);
    Application::shared().becomeActive();
    EXPECT_TRUE(game.tabs.empty());
}

TEST(LifeCycle, TheBackgroundDecidesAfreshWhetherTheTabIsStillGoing) {
    struct Case {
        double waitAfterResign; // before the background callback
        bool flag;
    };
    // The removal takes 0.15 s; until it ends the session still answers that the tab is up.
    const Case cases[] = {{0.0, true}, {0.1, true}, {0.2, false}};
    for (const auto& c : cases) {
        Running game;
        game.showTab();
        Application::shared().resignActive();
        game.host.advance(c.waitAfterResign);
        game.delegate->didEnterBackground(Application::shared());
        EXPECT_EQ(game.delegate->activateOstranaFlag, c.flag) << c.waitAfterResign;
        EXPECT_TRUE(loadingScreenShown(*game.delegate));
        game.host.advance(1);
        game.delegate->willEnterForeground(Application::shared());
        game.delegate->didBecomeActive(Application::shared());
        EXPECT_EQ(OstranaTrimwellSession::isOstranaUIActive(), c.flag) << c.waitAfterResign;
        EXPECT_FALSE(loadingScreenShown(*game.delegate));
    }
}

TEST(LifeCycle, TheBackgroundShowsTheLoadingScreenAndBecomingActiveTakesItDown) {
    Running game;
    Application::shared().sendToBackground();
    EXPECT_TRUE(loadingScreenShown(*game.delegate));
    EXPECT_EQ(game.delegate->loadingLbl->text, "Loading...");
    game.host.advance(60);
    Application::shared().returnToForeground();
    EXPECT_FALSE(loadingScreenShown(*game.delegate));
    EXPECT_EQ(sharedServices().fadeView->superview(), nullptr);
    EXPECT_TRUE(sharedServices().fadeView->isHidden());
}

// The game's sound is suspended with it. On the title, with its music, a star's chime
// (0.6 s), the fish's idle loop and a paused bomb spark: away, nothing is heard however long
// it stays, in game time or in real time; back, the same voices play on from where they
// stood, nothing is asked again, and the paused spark stays paused.
TEST(LifeCycle, TheGamesSoundHoldsWhileAwayAndPlaysOnFromWhereItStood) {
    Running game;
    auto& audio = *sharedServices().audioPlayer;
    auto& engine = *audio.soundMgr;
    ASSERT_TRUE(audioSwitches().musicEnabled && audioSwitches().soundEnabled);
    ASSERT_TRUE(engine.isMusicPlaying()) << "the title's music";
    audio.playAudioWithID(SoundId::Star);
    audio.playAudioWithID(SoundId::FishIdle);
    audio.playAudioWithID(SoundId::BombSpark);
    audio.pauseAudioWithID(SoundId::BombSpark);
    auto heard = [&] {
        return std::vector<bool>{engine.isMusicPlaying(), audio.isPlaying(SoundId::Star),
                                 audio.isPlaying(SoundId::FishIdle),
                                 audio.isPlaying(SoundId::BombSpark)};
    };
    const std::vector<bool> playing = {true, true, true, false};
    ASSERT_EQ(heard(), playing);
    const std::size_t requested = engine.requests().size();

    Application::shared().sendToBackground();
    EXPECT_EQ(heard(), std::vector<bool>(4, false));
    game.host.advance(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(900)); // past the chime's end
    EXPECT_EQ(heard(), std::vector<bool>(4, false));

    Application::shared().returnToForeground();
    EXPECT_EQ(heard(), playing) << "the chime has the rest of its 0.6 s to play";
    EXPECT_EQ(engine.requests().size(), requested) << "no voice was started again";
    game.host.advance(1);
    EXPECT_TRUE(engine.isMusicPlaying());
    EXPECT_TRUE(audio.isPlaying(SoundId::FishIdle));
}

TEST(LifeCycle, TheBackgroundFreezesAnimationsAndBecomingActiveResumesThemOnce) {
    Running game;
    auto view = platform::View::make(platform::Rect::make(0, 0, 480, 320));
    game.host.window().addSubview(view);
    levelState().bombCount = 1;
    levelState().bombPhase[0] = phaseValue(BombPhase::Exploding);
    auto layer = sharedServices().animationPlayer->playAnimation(
        "", *view, {100, 100}, {50, 50}, static_cast<float>(game.host.now()), 3, 9, 0.6f, 0,
        "bombBlast0", static_cast<std::int32_t>(AnimationSheet::BombExplode));
    ASSERT_TRUE(layer);
    game.host.advance(0.2);
    unsigned frozenCell = layer->currentCell();
    // An entry left from an earlier trip is dropped before this one begins.
    auto stale = platform::Layer::make();
    appStatus().pausedAnimations.push_back({stale, nullptr});

    Application::shared().sendToBackground();
    // The title behind freezes its own animations too (the fish and the water in its jar).
    int ours = 0, stales = 0;
    for (const auto& entry : appStatus().pausedAnimations) {
        ours += entry.parentLayer == layer;
        stales += entry.parentLayer == stale;
    }
    ASSERT_EQ(ours, 1);
    EXPECT_EQ(stales, 0);
    EXPECT_EQ(layer->speed(), 0.0);
    game.host.advance(30);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Exploding)) << "frozen";

    Application::shared().returnToForeground();
    EXPECT_EQ(layer->currentCell(), frozenCell) << "goes on from where it stood";
    EXPECT_EQ(layer->speed(), 1.0);
    game.host.advance(0.5);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::ExplodeDone));
}

TEST(LifeCycle, ReturningToTheForegroundRestartsTheSessionClockAndChecksPlayTime) {
    Running game;
    auto& manager = *sharedServices().achievementManager; // 39: an hour in one session
    game.host.jump(25 * 60);
    manager.checkTimeIntervalAcheivement();
    ASSERT_EQ(manager.getAllDataForAchievement(39)->completeStatus, 25) << "minutes since launch";
    Application::shared().sendToBackground();
    game.host.jump(3600);
    Application::shared().returnToForeground();
    auto now = platform::Calendar::components(game.host.clock().absoluteTime());
    EXPECT_EQ(sessionStartTime(), now);
    EXPECT_EQ(manager.getAllDataForAchievement(39)->completeStatus, 0)
        << "checked against the new session start";
    game.host.jump(10 * 60);
    manager.checkTimeIntervalAcheivement();
    EXPECT_EQ(manager.getAllDataForAchievement(39)->completeStatus, 10);
}

TEST(LifeCycle, TerminationClosesTheSessionAndReleasesTheServices) {
    Running game;
    platform::Log::Capture log;
    Application::shared().terminate();
    EXPECT_TRUE(log.contains("--> closeOstranaSession"));
    auto& services = sharedServices();
    EXPECT_FALSE(services.fadeView);
    EXPECT_FALSE(services.popupBackdrop);
    EXPECT_FALSE(services.animationPlayer);
    EXPECT_FALSE(services.audioPlayer);
    EXPECT_TRUE(services.achievementManager) << "lives until the process ends";
    EXPECT_EQ(services.levelShellValue.size(), 144u);
}

TEST(LifeCycle, ADeliveredReminderIsOnlyLogged) {
    testsupport::TestHost host; // 09:00; the reminder comes at 11:30:30
    host.launch();
    platform::Log::Capture log;
    // The hours before and after it pass as a held-up program's would (the clock moves, one
    // turn runs): running every frame of them under the sanitizers took most of a minute.
    // The minutes around it run frame by frame.
    const double reminderAt = testsupport::TestHost::kStartMediaTime + 2.5 * 3600 + 30;
    host.advance(60.0);
    host.jump(reminderAt - 60.0 - host.now());
    EXPECT_EQ(log.count("DidRecieveLocalNotification"), 0u) << "not before its time";
    host.advance(120.0);
    EXPECT_EQ(log.count("DidRecieveLocalNotification"), 1u);
    host.jump(3600.0);
    host.advance(5.0);
    EXPECT_EQ(log.count("DidRecieveLocalNotification"), 1u) << "and only once";
}

// The reminder is scheduled at the first launch only, but it reaches the running game at
// every launch: the second launch here schedules nothing and still hears it a week later.
TEST(LifeCycle, TheWeeklyReminderReachesTheGameAtEveryLaunch) {
    testsupport::TestHost host; // Monday 09:00; the reminder comes at 11:30:30
    const double reminderAt = testsupport::TestHost::kStartMediaTime + 2.5 * 3600 + 30;
    platform::Log::Capture log;
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        host.launch();
        host.advance(60.0);
        host.jump(reminderAt + (launch - 1) * 7 * 86400.0 - 60.0 - host.now());
        host.advance(120.0);
        EXPECT_EQ(log.count("DidRecieveLocalNotification"), static_cast<std::size_t>(launch));
        host.restart();
        host.clock().advance(3600.0); // the program is started again an hour later
    }
    EXPECT_EQ(log.count("Finally Notified"), 1u) << "scheduled once, at the first launch";
}
