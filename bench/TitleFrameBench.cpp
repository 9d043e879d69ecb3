// One frame of the title (tablet): the frame timer's step (three sub-steps of 200 position
// iterations, views following bodies, the fish, the judgement, the clouds, fan and water)
// with the physics timer's share of a frame (it fires 50 times a second against the frame's
// 60; here once a frame, the heavier case). A frame must stay well inside 1/60 s: the
// "budget_share" counter is the time of one frame over 16.7 ms. The scene is rebuilt every
// 600 frames, and whenever the jar is lost, so the world never goes to sleep for long.
#include "FreshProcess.h"
#include "app/ViewController.h"
#include "menus/HomeViewController.h"
#include "menus/MenuScreens.h"
#include "menus/TitleScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Screen.h"
#include "shared/NavigationState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

constexpr int kTitleFramesPerBuild = 600;
constexpr double kFrameBudgetSeconds = 1.0 / 60;

void TitleFrame(benchmark::State& state) {
    auto made = useTemporaryHome();
    if (!made) {
        state.SkipWithError("no temporary home");
        return;
    }
    std::filesystem::path home = *made;
    auto clock =
        std::make_shared<platform::ManualClock>(platform::Clock::current().absoluteTime(), 0);
    platform::Clock::setCurrent(clock);
    platform::Screen::setMain(platform::Screen::tablet());
    platform::Log::Capture quiet;
    registerMenuScreens();
    freshProcess();
    auto& app = platform::Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());
    app.launch();
    for (int i = 0; i < 60 && navigationState().gameState != GameState::Title; ++i)
        platform::RunLoop::main().runUntil(clock->mediaTime() + 0.5);
    HomeViewController* homeScreen = nullptr;
    for (const auto& child : AppDelegate::shared().viewController->view()->subviews())
        if (auto* found = dynamic_cast<HomeViewController*>(child.get()))
            homeScreen = found;
    TitleScene* scene = homeScreen ? homeScreen->titleScene() : nullptr;
    if (!scene || navigationState().gameState != GameState::Title) {
        state.SkipWithError("the title does not come up");
    } else {
        int frames = 0;
        double seconds = 0;
        for (auto _ : state) {
            if (++frames % kTitleFramesPerBuild == 0 ||
                navigationState().gameState != GameState::Title) {
                state.PauseTiming();
                scene->reset();
                state.ResumeTiming();
            }
            auto start = std::chrono::steady_clock::now();
            scene->gameLoop();
            scene->tick();
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["budget_share"] =
            benchmark::Counter(seconds / static_cast<double>(frames) / kFrameBudgetSeconds);
    }
    app.terminate();
    freshProcess();
    platform::Clock::setCurrent(nullptr);
    platform::Paths::setHome(std::nullopt);
    std::filesystem::remove_all(home);
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
