// Drawing one frame of the largest level (tablet 72) on the real gameplay screen, with the
// bundle's own art, into a 1024 x 768 picture by our rasterizer: the backdrop, the water
// strip, every element, the jar with its fish and water animations, and the display. Between
// frames the game runs on one tick, so the frames follow play (a fresh level every 600).
#include "FreshProcess.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "menus/MenuScreens.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/Screen.h"
#include "shared/NavigationState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kDrawnLevel = 72;
constexpr int kDrawFramesPerBuild = 600;

void DrawAFrameOfTheLargestLevel(benchmark::State& state) {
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
    platform::Log::Capture quiet; // no sounds or movie in the bundle: only their log lines
    registerMenuScreens();
    freshProcess();
    if (platform::Image::named("GamePlayBG~ipad.png")->isMissing()) {
        state.SkipWithError("the bundle has no art: build the art_images target first");
        return;
    }
    auto& app = platform::Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());
    app.launch();
    platform::RunLoop::main().runUntil(clock->mediaTime() + 6.0); // splash and movie
    platform::View& root = *AppDelegate::shared().viewController->view();
    platform::Window& window = *AppDelegate::shared().window;
    platform::OffscreenCanvas canvas({1024, 768});

    std::shared_ptr<GamePlayViewController> screen;
    auto open = [&] {
        if (screen) {
            screen->destroyGameScreen();
            screen->removeFromSuperview();
        }
        std::string error;
        screen = GamePlayViewController::openLevel(kDrawnLevel, root, error);
        if (screen) // past the zoom and the achievement bar's arrival, as in play
            platform::RunLoop::main().runUntil(clock->mediaTime() + 3.0);
        return screen != nullptr;
    };
    int frames = 0;
    if (!canvas.isValid()) {
        state.SkipWithError("no offscreen canvas");
    } else if (!open()) {
        state.SkipWithError("level 72 does not open");
    } else {
        canvas.draw(window); // every picture decoded once, before the timing
        for (auto _ : state) {
            state.PauseTiming();
            if (++frames % kDrawFramesPerBuild == 0 ||
                navigationState().gameState != GameState::Playing)
                open();
            platform::RunLoop::main().runUntil(clock->mediaTime() + 1.0 / 60);
            state.ResumeTiming();
            canvas.draw(window);
        }
        state.SetLabel("1024x768 pixels");
    }
    if (screen) {
        screen->destroyGameScreen();
        screen->removeFromSuperview();
        screen.reset();
    }
    app.terminate();
    freshProcess();
    platform::Clock::setCurrent(nullptr);
    platform::Paths::setHome(std::nullopt);
    std::filesystem::remove_all(home);
}
BENCHMARK(DrawAFrameOfTheLargestLevel)->Unit(benchmark::kMillisecond);

} // namespace
