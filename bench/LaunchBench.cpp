// Launch to the first frame of the splash, headless: the application delegate's whole
// launch (progress files, achievements, the root view controller with its shared services
// and sprite sheets, the social session) and one drawing of the window offscreen.
#include "FreshProcess.h"
#include "menus/MenuScreens.h"
#include "platform/foundation/Paths.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Arg 0: a first launch (no files yet); 1: a later launch over the files of an earlier one.
void LaunchToFirstSplashFrame(benchmark::State& state) {
    auto made = useTemporaryHome();
    if (!made) {
        state.SkipWithError("no temporary home");
        return;
    }
    std::filesystem::path home = *made;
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
