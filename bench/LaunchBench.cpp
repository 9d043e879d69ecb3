// Launch to the first frame of the splash, headless: the application delegate's whole
// launch (progress files, achievements, the root view controller with its shared services
// and sprite sheets, the social session) and one drawing of the window offscreen.
#include "app/AppDelegate.h"
#include "menus/MenuScreens.h"
#include "platform/animation/AnimationScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/services/GameCenter.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/RatePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Everything a launch leaves in the process, dropped as when a new process starts.
void freshProcess() {
    auto& app = platform::Application::shared();
    if (auto* window = app.keyWindow())
        window->layer()->removeAllAnimationsInTree();
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    app.resetForTesting();
    platform::AnimationScheduler::shared().reset();
    AppDelegate::resetShared();
    resetSharedRecords();
    platform::UserDefaults::resetStandard();
    platform::GameCenter::resetShared();
    platform::AchievementBanner::resetShared();
    platform::Analytics::resetShared();
    platform::LocalNotifications::resetShared();
    platform::RatePrompt::resetShared();
    platform::UncaughtException::resetForTesting();
    platform::Image::clearCache();
}

// Arg 0: a first launch (no files yet); 1: a later launch over the files of an earlier one.
void LaunchToFirstSplashFrame(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary home");
        return;
    }
    std::filesystem::path home(pattern);
    platform::Paths::setHome(home);
    platform::Screen::setMain(platform::Screen::tablet());
    registerMenuScreens();
    platform::OffscreenCanvas canvas({1024, 768});
    if (!canvas.isValid()) {
        state.SkipWithError("no offscreen canvas");
        return;
    }
    bool firstLaunch = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshProcess();
        if (firstLaunch) {
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
        }
        auto& app = platform::Application::shared();
        app.setDelegate(AppDelegate::shared().shared_from_this());
        state.ResumeTiming();
        app.launch();
        canvas.draw(*AppDelegate::shared().window);
    }
    freshProcess();
    state.SetLabel(firstLaunch ? "first launch" : "later launch");
    platform::Paths::setHome(std::nullopt);
    std::filesystem::remove_all(home);
}

} // namespace

BENCHMARK(LaunchToFirstSplashFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
