// Drawing one frame of each measured screen of the tablet into 1024 × 768 pixels by our
// rasterizer, with the bundle's own art: the title, the pack room, the first pack's level
// select, the shell shop over the title, a level with four ropes (92), the busiest level (72,
// 28 placements) and a page of the social client's table in the open pull tab over the title
// (as wide as the tablet's pull tab shows it, see Scenes.h). Between frames the
// game runs 1/60 s, untimed, so every frame shows the next moment (levels are opened afresh
// every 600 frames, or when the jar is lost). Every tenth frame the 300 rotated views of
// RotatedViews.h are drawn too, untimed by the benchmark but timed here as their own
// benchmark times them (drawn again straight after a first drawing), on the drawing thread's
// CPU time and on the clock, as the frames are: "x_rotated_views" is a frame's CPU time over
// theirs, which holds where the shared machine's times do not, "x_rotated_views_wall" the
// same on the clock, "rotated_views_ms" and "rotated_views_wall_ms" their own times.
#include "ClockReading.h"
#include "RotatedViews.h"
#include "Scenes.h"

#include "platform/present/OffscreenCanvas.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

constexpr int kSceneFramesPerBuild = 600;
constexpr int kFramesPerReference = 10;

void DrawAFrame(benchmark::State& state, Scene scene) {
    LaunchedGame game;
    std::shared_ptr<GamePlayViewController> level;
    std::unique_ptr<PageOverTheGame> page;
    std::string error = game.error();
    if (error.empty())
        error = bringUpScene(scene, game, level, page);
    platform::OffscreenCanvas canvas({1024, 768});
    platform::OffscreenCanvas reference({1024, 768});
    auto rotated = makeRotatedViewsInMemory();
    if (error.empty() && !(canvas.isValid() && reference.isValid()))
        error = "no offscreen canvas";
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    } else {
        bool isLevel = scene == Scene::RopeLevel || scene == Scene::BusiestLevel;
        // With the argument 0 the rasterizer's plain per-pixel path draws the same frames.
        canvas.setFastPaths(state.range(0) != 0);
        canvas.draw(game.window()); // every picture decoded once, before the timing
        reference.draw(*rotated);
        int frames = 0;
        TimeSpent drawing, referenceDrawing;
        for (auto _ : state) {
            state.PauseTiming();
            ++frames;
            if (isLevel && (frames % kSceneFramesPerBuild == 0 ||
                            navigationState().gameState != GameState::Playing))
                bringUpScene(scene, game, level, page);
            game.run(1.0 / 60);
            if (frames % kFramesPerReference == 0) {
                // The game's step and the frames in between have pushed the reference's
                // pictures and pixels out of the caches, which its own benchmark, drawing it
                // frame after frame, never sees: a first drawing brings them back.
                reference.draw(*rotated);
                auto start = ClockReading::now();
                reference.draw(*rotated);
                referenceDrawing.add(start, ClockReading::now());
            }
            state.ResumeTiming();
            auto start = ClockReading::now();
            canvas.draw(game.window());
            drawing.add(start, ClockReading::now());
        }
        if (referenceDrawing.count > 0 && referenceDrawing.cpu > 0 && referenceDrawing.wall > 0) {
            state.counters["rotated_views_ms"] = referenceDrawing.meanCpu() * 1000;
            state.counters["rotated_views_wall_ms"] = referenceDrawing.meanWall() * 1000;
            state.counters["x_rotated_views"] = drawing.meanCpu() / referenceDrawing.meanCpu();
            state.counters["x_rotated_views_wall"] =
                drawing.meanWall() / referenceDrawing.meanWall();
        }
        state.SetLabel("1024x768 pixels");
    }
    if (level) {
        level->destroyGameScreen();
        level->removeFromSuperview();
    }
    page.reset();
}

} // namespace

BENCHMARK_CAPTURE(DrawAFrame, title, Scene::Title)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, packRoom, Scene::PackRoom)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, levelSelect, Scene::LevelSelect)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, shop, Scene::Shop)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, ropeLevel, Scene::RopeLevel)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, busiestLevel, Scene::BusiestLevel)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawAFrame, pageTable, Scene::PageTable)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
