// The window's pace: the real window loop (`SdlPresenter::run`) on the real clock, through
// SDL's offscreen video driver (a window in memory: no display, no wait for a refresh), with
// the sound device on OpenAL's null driver, over 20 s of the home screen (its title scene
// playing, once the first launch's poster has gone) and 20 s of level 1 standing in play. What a
// player sees in a window: how often a picture is shown, and whether the game's steps keep to the
// clock.
//
// Counters: "frames_per_s", "period_median_ms" and "period_p99_ms" (the time from one shown
// picture to the next), "cpu_median_ms" and "cpu_max_ms" (the main thread's CPU time from one
// picture to the next), "ticks_per_s" (the game's 1/60 s steps a second of the clock: the
// title scene's frame steps, or the level's world steps), "ticks_max_per_frame" (the most of
// them between two pictures). Each part in a process of its own:
//
//     build/release/bin/tottermere_bench --benchmark_filter='WindowPace.*part:0'
//     build/release/bin/tottermere_bench --benchmark_filter='WindowPace.*part:1'
#include "ClockReading.h"
#include "LaunchedGame.h"
#include "LevelPlaySession.h"

#include "gameplay/GamePlayViewController.h"
#include "menus/HomeViewController.h"
#include "menus/TitleScene.h"
#include "platform/present/SdlPresenter.h"
#include "platform/sounddevice/SoundDevices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPaceSeconds = 20;
// The level's start (its zoom over the scene) before the level stands in play, and the first
// launch's poster over the home screen before the title scene plays alone.
constexpr double kPaceLevelStartSeconds = 5;
constexpr double kPacePosterSeconds = 9;

double paceMedian(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double paceP99(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

struct PacedWindow {
    std::vector<double> periods, cpu;
    std::vector<int> ticksPerFrame;
    double seconds = 0;
    int ticks = 0;
};

// Runs the window `seconds`, noting each picture shown and the world steps `steps` counts.
PacedWindow paceWindow(LevelPlaySession& session, double seconds,
                       const std::function<int()>& steps) {
    PacedWindow paced;
    platform::SdlPresenter& presenter = *session.windowPresenter();
    ClockReading last = ClockReading::now();
    ClockReading first = last;
    int stepsBefore = steps();
    int stepsLast = stepsBefore;
    presenter.setFrameShown([&](double) {
        ClockReading now = ClockReading::now();
        paced.periods.push_back(now.wall - last.wall);
        paced.cpu.push_back(now.cpu - last.cpu);
        int count = steps();
        paced.ticksPerFrame.push_back(count - stepsLast);
        stepsLast = count;
        last = now;
    });
    session.advance(seconds);
    presenter.setFrameShown({});
    paced.seconds = last.wall - first.wall;
    paced.ticks = stepsLast - stepsBefore;
    return paced;
}

void WindowPace(benchmark::State& state) {
    const bool level = state.range(0) == 1;
    // A window in memory, heard through a device that mixes into nothing.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    platform::SoundDevices::install(platform::SoundDevices::Output::Device);
    PacedWindow paced;
    for (auto _ : state) {
        LevelPlaySession::Options options;
        options.window = true;
        std::string error;
        auto session = LevelPlaySession::launch(options, error);
        if (!session || !session->windowed()) {
            state.SkipWithError(session ? session->headlessReason().c_str() : error.c_str());
            return;
        }
        if (!level) {
            auto* home = LaunchedGame::find<HomeViewController>(
                *AppDelegate::shared().viewController->view());
            if (!home || !home->titleScene()) {
                state.SkipWithError("the home screen has no title scene");
                return;
            }
            session->advance(kPacePosterSeconds);
            paced = paceWindow(*session, kPaceSeconds, [home] {
                return home->titleScene() ? home->titleScene()->frameSteps() : 0;
            });
        } else {
            GamePlayViewController* screen = session->openLevel(1, error);
            if (!screen) {
                state.SkipWithError(error.c_str());
                return;
            }
            session->advance(kPaceLevelStartSeconds);
            paced = paceWindow(*session, kPaceSeconds,
                               [screen] { return screen->progress().gameLoopTimeCount; });
        }
    }
    if (paced.periods.empty())
        return;
    state.counters["frames_per_s"] = static_cast<double>(paced.periods.size()) / paced.seconds;
    state.counters["period_median_ms"] = paceMedian(paced.periods) * 1000;
    state.counters["period_p99_ms"] = paceP99(paced.periods) * 1000;
    state.counters["cpu_median_ms"] = paceMedian(paced.cpu) * 1000;
    state.counters["cpu_max_ms"] = *std::max_element(paced.cpu.begin(), paced.cpu.end()) * 1000;
    state.counters["ticks_per_s"] = paced.ticks / paced.seconds;
    state.counters["ticks_max_per_frame"] =
        *std::max_element(paced.ticksPerFrame.begin(), paced.ticksPerFrame.end());
}
BENCHMARK(WindowPace)->ArgName("part")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
