#pragma once

// The real game launched for a benchmark: on the tablet (or the screen given), headless on a
// manual clock, in a temporary home, past the splash, the intro movie (skipped as a player who
// has seen it would, unless `LaunchSights::wholeMovie`) and the first launch's poster, on the home
// screen's title. Its sound plays to no device unless `LaunchSights::soundDevice`. The launch
// runs the clock in steps of 0.05 s, or through `frames` (one call a frame of 1/60 s, which
// runs the clock itself) when given. The destructor ends it and drops what it left in the
// process, so a benchmark can launch it again.
#include "FreshProcess.h"
#include "app/ViewController.h"
#include "menus/HomeViewController.h"
#include "menus/MenuScreens.h"
#include "menus/MoviePlayerView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "shared/NavigationState.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

/// What a launch plays besides its pictures: its sound on the audio device, the whole intro
/// movie.
struct LaunchSights {
    bool soundDevice = false;
    bool wholeMovie = false;
};

class LaunchedGame {
public:
    using Frames = std::function<void(double seconds)>;
    explicit LaunchedGame(const platform::Screen& screen = platform::Screen::tablet(),
                          Frames frames = {}, LaunchSights sights = {}) {
        auto made = useTemporaryHome();
        if (!made) {
            failure = "no temporary home";
            return;
        }
        home = *made;
        clock =
            std::make_shared<platform::ManualClock>(platform::Clock::current().absoluteTime(), 0);
        platform::Clock::setCurrent(clock);
        platform::Screen::setMain(screen);
        registerMenuScreens();
        freshProcess(sights.soundDevice ? platform::SoundDevices::Output::Device
                                        : platform::SoundDevices::Output::Silent);
        if (platform::Image::named("GamePlayBG~ipad.png")->isMissing()) {
            failure = "the bundle has no art: build the art_images target first";
            return;
        }
        auto& app = platform::Application::shared();
        app.setDelegate(AppDelegate::shared().shared_from_this());
        app.launch();
        launched = true;
        const double step = frames ? 1.0 / 60 : 0.05;
        auto advance = [&](double seconds) {
            for (double t = 0; t < seconds - 1e-9; t += step)
                frames ? frames(step) : run(step);
        };
        for (double t = 0;
             t < kTitleWithinSeconds && navigationState().gameState != GameState::Title;
             t += step) {
            if (auto* movie = find<MoviePlayerView>(window());
                movie && movie->backButton() && !sights.wholeMovie)
                movie->backBtnClick();
            advance(step);
        }
        if (navigationState().gameState != GameState::Title) {
            failure = "the title does not come up";
            return;
        }
        advance(kPosterSeconds);
    }
    ~LaunchedGame() {
        if (launched) {
            platform::Application::shared().terminate();
            freshProcess();
        }
        platform::Clock::setCurrent(nullptr);
        platform::Paths::setHome(std::nullopt);
        if (!home.empty())
            std::filesystem::remove_all(home);
    }
    LaunchedGame(const LaunchedGame&) = delete;
    LaunchedGame& operator=(const LaunchedGame&) = delete;

    /// Empty when the game is on its title; otherwise why not.
    const std::string& error() const { return failure; }

    platform::Window& window() { return *AppDelegate::shared().window; }
    platform::View& root() { return *AppDelegate::shared().viewController->view(); }
    platform::ManualClock& manualClock() { return *clock; }
    void run(double seconds) { platform::RunLoop::main().runUntil(clock->mediaTime() + seconds); }

    /// A finger on `location` (window points) for a moment, then the screen's reply.
    void tapAt(platform::Point location, double settle) {
        int finger = ++lastFinger;
        window().touchDown(finger, location);
        run(platform::TouchScript::kTapHold);
        window().touchUp(finger, location);
        run(settle);
    }
    /// A tap on the centre of the frontmost outlet of that name; false when there is none.
    bool tapOutlet(const std::string& name, double settle) {
        platform::View* view = platform::TouchScript::findOutlet(window(), name);
        if (!view)
            return false;
        tapAt(view->convertPointTo(view->bounds().center(), nullptr), settle);
        return true;
    }

    template <typename T> static T* find(platform::View& view) {
        if (auto* found = dynamic_cast<T*>(&view))
            return found;
        for (const auto& child : view.subviews())
            if (auto* found = find<T>(*child))
                return found;
        return nullptr;
    }

private:
    static constexpr double kTitleWithinSeconds = 30;
    static constexpr double kPosterSeconds = 8.1;

    platform::Log::Capture quiet;
    std::filesystem::path home;
    std::shared_ptr<platform::ManualClock> clock;
    std::string failure;
    bool launched = false;
    int lastFinger = 0;
};
