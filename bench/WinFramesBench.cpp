// The frames of a whole win, as a player sees them: level 1 of the tablet chosen on its level
// select, reached from the title through the pack room (its pictures not yet drawn), its
// level-start zoom, its recorded solution, the fish's jump and the level-complete view's
// arrival. A frame is what the window does 60 times a second: the run loop's 1/60 s (the game's
// timers and animations), then a drawing of the whole window into 1024 × 768 pixels, then a
// wait for the rest of the 1/60 s of real time, as for the display. Frames are counted from the
// finger landing on the level's button. Each iteration plays the win once; "longest_frame_ms"
// is the longest frame seen in any of them on the clock and "longest_frame_cpu_ms" in the
// thread's CPU time (with "p99_frame_ms" and "p99_frame_cpu_ms"), "budget_share" and
// "budget_share_cpu" those frames over 1/60 s,
// "level_first_frame_ms" the longest first frame of the level (the one after the finger lifts),
// "level_tap_ms" the longest work of the finger's lift itself (the level's build, which a window
// does in that first frame's turn; "level_start_ms" the longest of the two together),
// "level_first_frame_decodes" and "level_first_frame_texts" the most pictures that first frame
// decoded itself and texts it made, "complete_first_frame_ms" the longest first frame that
// shows the level-complete view, and
// "x_rotated_views" the longest frame's CPU time over that of a drawing of RotatedViews.h in
// the same run ("x_rotated_views_wall" the same on the clock). With
// the argument 0 the game asks for nothing ahead (every picture is decoded when a drawing first
// meets it), for comparison; "peak_rss_mb" is the process's peak resident memory so far,
// "level_peak_rss_mb" its peak from the level's button to the end of the win and
// "level_end_rss_mb" what it holds then (the largest of the iterations).
#include "ClockReading.h"
#include "LaunchedGame.h"
#include "ResidentMemory.h"
#include "RotatedViews.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelScript.h"
#include "platform/foundation/Paths.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/TouchScript.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kWonLevel = 1;
constexpr double kWinFrame = 1.0 / 60;
// After the last touch: the landing, the fish's jump (1.8 s) and the results view's entry.
constexpr double kAfterTheWinSeconds = 5.0;
// The title's play button slides the pack room in; the first pack's button opens its levels.
constexpr double kToThePacksSeconds = 1.5;
constexpr double kToTheLevelsSeconds = 1.0;
constexpr platform::Point kFirstPack{512, 305};
constexpr platform::Point kFirstLevel{165, 126};

// A frame takes its 1/60 s however soon its work is done, as the window waits for the
// display; the picture workers have the rest of it, as in the game.
void sleepRestOfFrame(std::chrono::steady_clock::time_point start, double seconds) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
}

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
    double longest = 0, longestCpu = 0, levelPeak = 0, levelEnd = 0;
    TimeSpent referenceDrawing;
    double levelFirst = 0, completeFirst = 0, levelTap = 0, levelStartWork = 0, lastTap = 0;
    std::size_t firstDecodes = 0, firstTexts = 0;
    std::vector<double> frames, framesCpu;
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
        bool counted = false;
        // The level's first frame is the one after the finger lifts from its button; the
        // level-complete view's is the first that shows it.
        std::size_t levelStart = 0;
        GamePlayViewController* playing = nullptr;
        bool completeShown = false;
        auto frame = [&](double seconds) {
            auto start = std::chrono::steady_clock::now();
            auto startCpu = ClockReading::now();
            game->run(seconds);
            canvas.draw(game->window());
            if (!counted) {
                sleepRestOfFrame(start, seconds);
                return;
            }
            framesCpu.push_back(ClockReading::now().cpu - startCpu.cpu);
            frames.push_back(secondsSince(start));
            if (frames.size() == levelStart + 1) {
                levelFirst = std::max(levelFirst, frames.back());
                levelStartWork = std::max(levelStartWork, lastTap + frames.back());
                const auto& drawn = canvas.renderer();
                firstDecodes = std::max(firstDecodes, drawn.picturesDecodedByLastDrawing().size());
                firstTexts = std::max(firstTexts, drawn.textsMadeByLastDrawing().size());
            }
            if (playing && !completeShown) {
                auto* results = playing->resultsView().view();
                if (results && !results->isHidden()) {
                    completeShown = true;
                    completeFirst = std::max(completeFirst, frames.back());
                }
            }
            sleepRestOfFrame(start, seconds);
        };
        auto tapWithFrames = [&](platform::Point at) {
            game->window().touchDown(1, at);
            for (double t = 0; t < platform::TouchScript::kTapHold; t += kWinFrame)
                frame(kWinFrame);
            game->window().touchUp(1, at);
        };
        // The way a player comes: the title's play button, the first pack, level 1's button.
        platform::View* play = platform::TouchScript::findOutlet(game->window(), "playBtn");
        if (!play) {
            state.SkipWithError("the title has no play button");
            break;
        }
        tapWithFrames(play->convertPointTo(play->bounds().center(), nullptr));
        for (double t = 0; t < kToThePacksSeconds; t += kWinFrame)
            frame(kWinFrame);
        tapWithFrames(kFirstPack);
        for (double t = 0; t < kToTheLevelsSeconds; t += kWinFrame)
            frame(kWinFrame);
        resetPeakResident();
        state.ResumeTiming();
        counted = true;
        // The level starts as the finger lifts from its button.
        game->window().touchDown(1, kFirstLevel);
        for (double t = 0; t < platform::TouchScript::kTapHold; t += kWinFrame)
            frame(kWinFrame);
        levelStart = frames.size();
        auto lift = std::chrono::steady_clock::now();
        game->window().touchUp(1, kFirstLevel);
        lastTap = secondsSince(lift);
        levelTap = std::max(levelTap, lastTap);
        auto* screen = LaunchedGame::find<GamePlayViewController>(game->window());
        if (!screen) {
            state.SkipWithError("level 1's button did not start it");
            break;
        }
        playing = screen;
        LevelScriptPlayer player(game->window(), *screen, frame);
        auto outcome = player.play(*script, 0);
        for (double t = 0; t < kAfterTheWinSeconds; t += kWinFrame)
            frame(kWinFrame);
        state.PauseTiming();
        levelPeak = std::max(levelPeak, residentMegabytes("VmHWM:"));
        levelEnd = std::max(levelEnd, residentMegabytes("VmRSS:"));
        if (!outcome.won && navigationState().gameState != GameState::LevelWon) {
            state.SkipWithError(("the recorded solution did not win: " + outcome.how).c_str());
            break;
        }
        longest = std::max(longest, *std::max_element(frames.begin(), frames.end()));
        longestCpu = std::max(longestCpu, *std::max_element(framesCpu.begin(), framesCpu.end()));
        // The reference is timed as the frames are, on both clocks, each drawing on its own.
        reference.draw(*rotated);
        for (int i = 0; i < 2; ++i) {
            auto start = ClockReading::now();
            reference.draw(*rotated);
            referenceDrawing.add(start, ClockReading::now());
        }
        screen->destroyGameScreen();
        screen->removeFromSuperview();
        game.reset();
        platform::Image::setPrefetcher([](const std::shared_ptr<const platform::Image>& image,
                                          double keepSeconds, bool halved) {
            platform::PictureCache::shared().prefetch(image, keepSeconds, halved);
        });
        state.ResumeTiming();
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    std::sort(framesCpu.begin(), framesCpu.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["longest_frame_ms"] = longest * 1000;
    state.counters["p99_frame_ms"] = frames[frames.size() * 99 / 100] * 1000;
    state.counters["longest_frame_cpu_ms"] = longestCpu * 1000;
    state.counters["p99_frame_cpu_ms"] = framesCpu[framesCpu.size() * 99 / 100] * 1000;
    state.counters["level_first_frame_ms"] = levelFirst * 1000;
    state.counters["level_tap_ms"] = levelTap * 1000;
    state.counters["level_start_ms"] = levelStartWork * 1000;
    state.counters["level_first_frame_decodes"] = static_cast<double>(firstDecodes);
    state.counters["level_first_frame_texts"] = static_cast<double>(firstTexts);
    state.counters["complete_first_frame_ms"] = completeFirst * 1000;
    state.counters["budget_share"] = longest / kWinFrame;
    state.counters["budget_share_cpu"] = longestCpu / kWinFrame;
    if (referenceDrawing.cpu > 0 && referenceDrawing.wall > 0) {
        state.counters["x_rotated_views"] = longestCpu / referenceDrawing.meanCpu();
        state.counters["x_rotated_views_wall"] = longest / referenceDrawing.meanWall();
    }
    state.counters["level_peak_rss_mb"] = levelPeak;
    state.counters["level_end_rss_mb"] = levelEnd;
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(PlayAWinFrameByFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
