// A level's first frame as a player reaches it, in each layout: the title's play button, the
// pack room, the level select of the level's pack shown for a second while the player chooses
// (every pack open, the levels before this one completed), then the finger on the level's
// button for a moment and lifted. A frame is the run loop's 1/60 s and a drawing of the whole
// window at its size in points, then a wait for the rest of the 1/60 s. The arguments are the
// layout (0 tablet, 1 phone, 2 tall phone) and the level. Of the iterations, the longest
// "tap_ms" is the lift's own work (the level's build, done in the first frame's turn of a
// window), "first_frame_ms" the frame after it and "start_ms" the two together;
// "first_frame_decodes" and "first_frame_texts" count the pictures that frame decoded itself
// and the texts it made (the most of any iteration).
#include "LaunchedGame.h"

#include "app/ProgressStore.h"
#include "gameplay/GamePlayViewController.h"
#include "menus/LevelSelect.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr double kFirstFrameStep = 1.0 / 60;
constexpr int kLevelsPerPackHere = 24;

double secondsFrom(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LevelFirstFrame(benchmark::State& state) {
    const platform::Screen screens[] = {platform::Screen::tablet(), platform::Screen::phone(),
                                        platform::Screen::tallPhone()};
    const platform::Screen& screen = screens[std::clamp<int>(state.range(0), 0, 2)];
    const int level = static_cast<int>(state.range(1));
    const int pack = (level - 1) / kLevelsPerPackHere, tag = level - kLevelsPerPackHere * pack;
    double tapLongest = 0, firstLongest = 0, startLongest = 0;
    std::size_t decodes = 0, texts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<LaunchedGame>(screen);
        if (!game->error().empty()) {
            state.SkipWithError(game->error().c_str());
            break;
        }
        auto unlocked = ProgressStore::defaultRecord(ProgressRecord::AllLevelUnlocked);
        unlocked.set("Lock", 1);
        AppDelegate::shared().saveValueForKey("allLevelUnlocked", unlocked);
        auto packFile = ProgressStore::defaultPackFile();
        for (int before = 1; before < tag; ++before)
            packFile.set(ProgressStore::levelKey(before), 4);
        ProgressStore::writePackFile(pack, packFile);
        platform::OffscreenCanvas canvas(game->window().bounds().size);
        auto frame = [&] {
            auto start = std::chrono::steady_clock::now();
            game->run(kFirstFrameStep);
            canvas.draw(game->window());
            double took = secondsFrom(start);
            std::this_thread::sleep_until(start + std::chrono::duration<double>(kFirstFrameStep));
            return took;
        };
        auto* home = LaunchedGame::find<HomeViewController>(game->window());
        if (!home || !game->tapOutlet("playBtn", 0)) {
            state.SkipWithError("the title has no play button");
            break;
        }
        for (int i = 0; i < 90; ++i)
            frame();
        home->packBtnTapped(pack);
        for (int i = 0; i < 60; ++i)
            frame();
        platform::Button* button = home->levelSelect().levelButton(tag);
        if (!button || !button->isEnabled()) {
            state.SkipWithError("the level's button is not open");
            break;
        }
        platform::Point at = button->convertPointTo(button->bounds().center(), nullptr);
        game->window().touchDown(1, at);
        for (double t = 0; t < platform::TouchScript::kTapHold; t += kFirstFrameStep)
            frame();
        state.ResumeTiming();
        auto lift = std::chrono::steady_clock::now();
        game->window().touchUp(1, at);
        double tap = secondsFrom(lift);
        double first = frame();
        state.PauseTiming();
        auto* playing = LaunchedGame::find<GamePlayViewController>(game->window());
        if (!playing) {
            state.SkipWithError("the level's button did not start it");
            break;
        }
        tapLongest = std::max(tapLongest, tap);
        firstLongest = std::max(firstLongest, first);
        startLongest = std::max(startLongest, tap + first);
        decodes = std::max(decodes, canvas.renderer().picturesDecodedByLastDrawing().size());
        texts = std::max(texts, canvas.renderer().textsMadeByLastDrawing().size());
        playing->destroyGameScreen();
        playing->removeFromSuperview();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["tap_ms"] = tapLongest * 1000;
    state.counters["first_frame_ms"] = firstLongest * 1000;
    state.counters["start_ms"] = startLongest * 1000;
    state.counters["first_frame_decodes"] = static_cast<double>(decodes);
    state.counters["first_frame_texts"] = static_cast<double>(texts);
}
BENCHMARK(LevelFirstFrame)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 72})
    ->Args({0, 92})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
