// The frames of a whole win, as a player sees them: level 1 of the tablet opened from the
// title (its pictures not yet decoded, as when the level select opens it), its level-start
// zoom, its recorded solution, the fish's jump and the level-complete view's arrival. A
// frame is what the window does 60 times a second: the run loop's 1/60 s (the game's timers
// and animations), then a drawing of the whole window into 1024 × 768 pixels. Each
// iteration plays the win once; "longest_frame_ms" is the longest frame seen in any of
// them, "budget_share" that frame over 1/60 s, and "x_rotated_views" that frame over the
// drawing of RotatedViews.h in the same run. With the argument 0 nothing is decoded ahead
// (every picture when first drawn), for comparison; "peak_rss_mb" is the process's peak
// resident memory so far.
#include "LaunchedGame.h"
#include "RotatedViews.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelScript.h"
#include "platform/foundation/Paths.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWonLevel = 1;
constexpr double kWinFrame = 1.0 / 60;
// After the last touch: the landing, the fish's jump (1.8 s) and the results view's entry.
constexpr double kAfterTheWinSeconds = 5.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PlayAWinFrameByFrame(benchmark::State& state) {
    std::string error;
    auto script = LevelScript::load(
        (platform::Paths::bundle() / "levels" / "tablet" / "level-001.json").string(), error);
    if (!script) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::OffscreenCanvas reference({1024, 768});
    auto rotated = makeRotatedViewsInMemory();
    double longest = 0, referenceSeconds = 0;
    int references = 0;
    std::vector<double> frames;
    const bool ahead = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<LaunchedGame>();
        if (!game->error().empty()) {
            state.SkipWithError(game->error().c_str());
            break;
        }
        // What the title showed stays decoded; the level's own pictures are new to it.
        platform::OffscreenCanvas canvas({1024, 768});
        canvas.draw(game->window());
        if (!ahead)
            platform::Image::setPrefetcher(nullptr);
        state.ResumeTiming();
        auto frame = [&](double seconds) {
            auto start = std::chrono::steady_clock::now();
            game->run(seconds);
            canvas.draw(game->window());
            frames.push_back(secondsSince(start));
        };
        auto screen = GamePlayViewController::openLevel(kWonLevel, game->root(), error);
        if (!screen) {
            state.SkipWithError(error.c_str());
            break;
        }
        LevelScriptPlayer player(game->window(), *screen, frame);
        auto outcome = player.play(*script, 0);
        for (double t = 0; t < kAfterTheWinSeconds; t += kWinFrame)
            frame(kWinFrame);
        state.PauseTiming();
        if (!outcome.won && navigationState().gameState != GameState::LevelWon) {
            state.SkipWithError(("the recorded solution did not win: " + outcome.how).c_str());
            break;
        }
        longest = std::max(longest, *std::max_element(frames.begin(), frames.end()));
        auto start = std::chrono::steady_clock::now();
        reference.draw(*rotated);
        reference.draw(*rotated);
        referenceSeconds += secondsSince(start);
        references += 2;
        screen->destroyGameScreen();
        screen->removeFromSuperview();
        screen.reset();
        game.reset();
        platform::Image::setPrefetcher(
            [](const std::shared_ptr<const platform::Image>& image, double keepSeconds) {
                platform::PictureCache::shared().prefetch(image, keepSeconds);
            });
        state.ResumeTiming();
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["longest_frame_ms"] = longest * 1000;
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100] * 1000;
    state.counters["budget_share"] = longest / kWinFrame;
    if (references > 0 && referenceSeconds > 0)
        state.counters["x_rotated_views"] = longest / (referenceSeconds / references);
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(PlayAWinFrameByFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
