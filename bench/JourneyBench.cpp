// A whole journey through the real screens, frame by frame, as a player makes it; the argument
// is the layout (0 tablet, 1 phone, 2 tall phone): the launch (the intro movie skipped), the
// title with the first launch's poster, the pack room, the first pack's level select, level 1
// played by its recorded solution, its win, the level-complete view, Next (level 2's start),
// the pause menu, its Levels button (the level select again), level 2 again from its button,
// the pause menu again and its home button (the title), the shop, its list scrolled by a
// finger, the shop closed and the settings window.
//
// A frame is what a window does 60 times a second: the touches of the moment, the run loop's
// 1/60 s (the game's timers and animations), a drawing of the whole window at its size in
// points, then a wait for the rest of the 1/60 s of real time, as for the display (the picture
// workers have it, as in the game). Each frame is timed in the main thread's CPU time (what the
// game itself spent, whatever else the machine is doing) and on the clock (which also counts
// waiting for a worker's picture, and the machine's load).
//
// Counters, over every frame of every iteration: "frames", "longest_cpu_ms" and "p99_cpu_ms",
// "longest_ms" and "p99_ms" on the clock, "over_budget" (frames over 1/60 s of CPU), "decodes"
// (pictures the drawings had to decode themselves or wait for), "launch_ms" (the launch's own
// work before its first frame, the longest), "peak_rss_mb" and "end_rss_mb" (the process's
// resident memory at its peak during a journey and at its end, the largest of the iterations).
// Per screen change a table goes to stderr: the stage's frames, their longest and 99th
// percentile in CPU time and on the clock, the pictures its drawings decoded, and those of its
// longest frame by name.
//
// With TOTTERMERE_JOURNEY_RECORD set to a folder, the first iteration of each layout also
// writes there, in a folder of the layout's number, frames.csv (each frame's stage, figures,
// the drawing's share of its CPU time, the pictures it decoded and a digest of its pixels) and
// the last frame of each stage as a PNG, so that the pictures of two builds can be compared
// frame by frame.
#include "ClockReading.h"
#include "LaunchedGame.h"
#include "ResidentMemory.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelScript.h"
#include "menus/HomeViewController.h"
#include "menus/LevelSelect.h"
#include "menus/PackRoom.h"
#include "platform/animation/MediaTime.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kJourneyFrame = 1.0 / 60;
constexpr std::uint64_t kJourneySeed = 56;
// How long the journey stays on each screen after the touch that brought it.
constexpr double kTitleSeconds = 1.0;
constexpr double kPackRoomSeconds = 1.5;
constexpr double kLevelSelectSeconds = 1.5;
constexpr double kAfterTheLastStepSeconds = 5.0;
constexpr double kCompleteViewSeconds = 3.0;
// Level 2's start: its zoom, then a moment of play before the pause.
constexpr double kNextLevelSeconds = 3.5;
constexpr double kMenuSeconds = 1.5;
// The shop's list: a finger drags it up this far over these frames, then lets go with speed.
constexpr int kDragFrames = 12;
constexpr double kDragPoints = 480;

// A digest of a canvas's pixels, to tell two builds' frames apart.
std::uint64_t pixelDigest(const platform::OffscreenCanvas& canvas) {
    SDL_Surface* surface = canvas.surface();
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const std::uint32_t*>(surface->pixels) +
                          static_cast<std::size_t>(y) * (surface->pitch / 4);
        for (int x = 0; x < surface->w; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

struct JourneyFrame {
    std::size_t stage = 0;
    double cpu = 0;
    double wall = 0;
    double drawing = 0; // of `cpu`, the drawing's
    std::vector<std::string> decoded;
};

struct StageFigures {
    std::vector<double> cpu, wall;
    std::size_t decodes = 0;
    double worstCpu = -1;
    std::vector<std::string> worstDecoded;
};

double percentile99(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

/// One journey: the frames it times, stage by stage.
class Journey {
public:
    // The canvas is made first, as the game's window is before the launch: from then on the
    // game's requests to decode ahead are heard.
    Journey(std::vector<std::string>& stageNames, const std::string& recordTo,
            const platform::Screen& screen)
        : stages(stageNames), record(recordTo),
          canvas(std::make_unique<platform::OffscreenCanvas>(screen.landscapeSize())) {
        if (!record.empty()) {
            std::filesystem::create_directories(record);
            csv.open(std::filesystem::path(record) / "frames.csv");
            csv << "frame,stage,cpu_ms,ms,drawing_cpu_ms,decodes,digest,decoded\n";
        }
    }
    ~Journey() { saveLastFrame(); }

    /// From the next frame on, frames count for `name`.
    void enter(const std::string& name) {
        saveLastFrame();
        auto found = std::find(stages.begin(), stages.end(), name);
        stage = static_cast<std::size_t>(found - stages.begin());
        if (found == stages.end())
            stages.push_back(name);
    }
    const std::string& stageName() const { return stages[stage]; }

    /// One frame: `input` (the touches of the moment), the run loop's `seconds`, a drawing.
    void frame(double seconds, const std::function<void()>& input = {}) {
        platform::Window* window = AppDelegate::shared().window.get();
        if (!window)
            return;
        ClockReading start = ClockReading::now();
        if (input)
            input();
        platform::RunLoop::main().runUntil(platform::MediaTime::now() + seconds);
        ClockReading drawing = ClockReading::now();
        canvas->draw(*window);
        ClockReading end = ClockReading::now();
        JourneyFrame made;
        made.stage = stage;
        made.cpu = end.cpu - start.cpu;
        made.drawing = end.cpu - drawing.cpu;
        made.wall = end.wall - start.wall;
        made.decoded = canvas->renderer().picturesDecodedByLastDrawing();
        if (csv.is_open()) {
            csv << frames.size() << ',' << stages[stage] << ',' << made.cpu * 1000 << ','
                << made.wall * 1000 << ',' << made.drawing * 1000 << ',' << made.decoded.size()
                << ',' << std::hex << pixelDigest(*canvas) << std::dec << ',';
            for (const auto& name : made.decoded)
                csv << name << ' ';
            csv << '\n';
        }
        frames.push_back(std::move(made));
        // The rest of the frame's real time, as the display waits for it.
        std::this_thread::sleep_for(
            std::chrono::duration<double>(seconds - (ClockReading::now().wall - start.wall)));
    }
    void framesFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kJourneyFrame)
            frame(kJourneyFrame);
    }
    /// A finger on `at` for a moment, lifted at the start of the frame after.
    void tap(platform::Point at) {
        int finger = ++lastFinger;
        platform::Window& window = *AppDelegate::shared().window;
        frame(kJourneyFrame, [&] { window.touchDown(finger, at); });
        for (double t = kJourneyFrame; t < platform::TouchScript::kTapHold; t += kJourneyFrame)
            frame(kJourneyFrame);
        frame(kJourneyFrame, [&] { window.touchUp(finger, at); });
    }
    /// A tap on the centre of the frontmost outlet of that name; false when there is none.
    bool tapOutlet(const std::string& name) {
        platform::View* view =
            platform::TouchScript::findOutlet(*AppDelegate::shared().window, name);
        if (!view)
            return false;
        tap(view->convertPointTo(view->bounds().center(), nullptr));
        return true;
    }
    /// A finger dragged from `from` by `dy` points over `kDragFrames` frames, then lifted.
    void drag(platform::Point from, double dy) {
        int finger = ++lastFinger;
        platform::Window& window = *AppDelegate::shared().window;
        frame(kJourneyFrame, [&] { window.touchDown(finger, from); });
        platform::Point at = from;
        for (int i = 0; i < kDragFrames; ++i) {
            at.y += dy / kDragFrames;
            frame(kJourneyFrame, [&] { window.touchMove(finger, at); });
        }
        frame(kJourneyFrame, [&] { window.touchUp(finger, at); });
    }

    const std::vector<JourneyFrame>& timed() const { return frames; }

private:
    void saveLastFrame() {
        if (record.empty() || !canvas || frames.empty() || frames.back().stage != stage)
            return;
        char name[96];
        std::snprintf(name, sizeof name, "%02zu-%s.png", stage, stages[stage].c_str());
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '-');
        canvas->savePng(std::filesystem::path(record) / file);
    }

    std::vector<std::string>& stages;
    std::size_t stage = 0;
    std::string record;
    std::unique_ptr<platform::OffscreenCanvas> canvas;
    std::ofstream csv;
    std::vector<JourneyFrame> frames;
    int lastFinger = 0;
};

// The level being played is on its way through its win: from the jar's landing to the
// level-complete view's arrival, then the view.
void followTheWin(Journey& journey) {
    auto* screen =
        LaunchedGame::find<GamePlayViewController>(*AppDelegate::shared().viewController->view());
    if (!screen)
        return;
    auto* results = screen->resultsView().view();
    if (results && !results->isHidden()) {
        if (journey.stageName() != "level complete")
            journey.enter("level complete");
    } else if (navigationState().gameState == GameState::LevelWon &&
               journey.stageName() == "level") {
        journey.enter("win");
    }
}

// Plays the journey; empty when it went the whole way, otherwise where it stopped.
std::string playJourney(Journey& journey, const platform::Screen& screen,
                        const LevelScript& solution, double& launchSeconds) {
    // Every journey draws the same pictures: the game's random choices (the fish's moods, the
    // praise) are made alike.
    platform::Random::seed(kJourneySeed);
    journey.enter("launch");
    // The launch's own work is what comes before its first frame.
    auto start = std::chrono::steady_clock::now();
    bool started = false;
    auto launchFrame = [&](double seconds) {
        if (!started) {
            started = true;
            launchSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (navigationState().gameState == GameState::Title && journey.stageName() == "launch")
            journey.enter("title");
        journey.frame(seconds);
    };
    auto game = std::make_unique<LaunchedGame>(screen, launchFrame);
    if (!game->error().empty())
        return game->error();
    journey.framesFor(kTitleSeconds);

    journey.enter("pack room");
    if (!journey.tapOutlet("playBtn"))
        return "the title has no play button";
    journey.framesFor(kPackRoomSeconds);

    journey.enter("level select");
    auto* home = LaunchedGame::find<HomeViewController>(game->root());
    platform::Button* pack = home ? home->packRoom().packButton(0) : nullptr;
    if (!pack)
        return "the pack room has no first pack";
    journey.tap(pack->convertPointTo(pack->bounds().center(), nullptr));
    journey.framesFor(kLevelSelectSeconds);

    journey.enter("level");
    platform::Button* first = home->levelSelect().levelButton(1);
    if (!first)
        return "the level select has no level 1";
    journey.tap(first->convertPointTo(first->bounds().center(), nullptr));
    auto* level = LaunchedGame::find<GamePlayViewController>(game->root());
    if (!level)
        return "level 1's button did not start it";
    LevelScriptPlayer player(game->window(), *level, [&](double seconds) {
        journey.frame(seconds);
        followTheWin(journey);
    });
    auto outcome = player.play(solution, 0);
    for (double t = 0; t < kAfterTheLastStepSeconds && journey.stageName() != "level complete";
         t += kJourneyFrame) {
        journey.frame(kJourneyFrame);
        followTheWin(journey);
    }
    if (journey.stageName() != "level complete")
        return "the recorded solution did not win: " + outcome.how;
    journey.framesFor(kCompleteViewSeconds);

    journey.enter("next");
    if (!journey.tapOutlet("lcnextBtn"))
        return "the level-complete view has no Next button";
    journey.framesFor(kNextLevelSeconds);

    journey.enter("pause");
    if (!journey.tapOutlet("pauseBtn"))
        return "level 2 has no pause button";
    journey.framesFor(kMenuSeconds);
    if (navigationState().gameState != GameState::Paused)
        return "the pause menu did not open";

    journey.enter("levels");
    if (!journey.tapOutlet("levelSelectBtn"))
        return "the pause menu has no Levels button";
    journey.framesFor(kMenuSeconds);
    if (navigationState().gameState != GameState::LevelSelect)
        return "the pause menu's Levels button did not show the level select";

    // Level 2 again from its button, and home from its pause menu.
    journey.enter("level again");
    platform::View* levels = platform::TouchScript::findOutlet(game->window(), "levelScroll");
    platform::View* second = levels ? levels->viewWithTag(2) : nullptr;
    if (!second)
        return "the level select has no button for level 2";
    journey.tap(second->convertPointTo(second->bounds().center(), nullptr));
    journey.framesFor(kNextLevelSeconds);

    journey.enter("pause again");
    if (!journey.tapOutlet("pauseBtn"))
        return "level 2 has no pause button";
    journey.framesFor(kMenuSeconds);
    if (navigationState().gameState != GameState::Paused)
        return "the pause menu did not open again";

    journey.enter("home");
    if (!journey.tapOutlet("homeBtn"))
        return "the pause menu has no home button";
    journey.framesFor(kMenuSeconds);
    if (navigationState().gameState != GameState::Title)
        return "the pause menu's home button did not show the title";

    journey.enter("shop");
    if (!journey.tapOutlet("storeBtn"))
        return "the title has no shop button";
    journey.framesFor(kMenuSeconds);

    journey.enter("shop scrolled");
    platform::View* list = platform::TouchScript::findOutlet(game->window(), "storeScrollView");
    if (!list)
        return "the shop has no list";
    journey.drag(list->convertPointTo(list->bounds().center(), nullptr), -kDragPoints);
    journey.framesFor(kMenuSeconds);

    journey.enter("shop closed");
    if (!journey.tapOutlet("backStoreBtn"))
        return "the shop has no back button";
    journey.framesFor(kMenuSeconds);

    journey.enter("settings");
    if (!journey.tapOutlet("optionBtn"))
        return "the title has no settings button";
    journey.framesFor(kMenuSeconds);
    return {};
}

void PlayAJourneyFrameByFrame(benchmark::State& state) {
    const platform::Screen screens[] = {platform::Screen::tablet(), platform::Screen::phone(),
                                        platform::Screen::tallPhone()};
    const int which = std::clamp<int>(static_cast<int>(state.range(0)), 0, 2);
    const platform::Screen& screen = screens[which];
    std::string error;
    auto solution = LevelScript::load((platform::Paths::bundle() / "levels" /
                                       (which == 0 ? "tablet" : "phone") / "level-001.json")
                                          .string(),
                                      error);
    if (!solution) {
        state.SkipWithError(error.c_str());
        return;
    }
    const char* recordTo = std::getenv("TOTTERMERE_JOURNEY_RECORD");
    std::vector<std::string> stageNames;
    std::vector<JourneyFrame> all;
    double launchLongest = 0, peak = 0, end = 0;
    bool first = true;
    for (auto _ : state) {
        resetPeakResident();
        double launchSeconds = 0;
        {
            std::string folder =
                first && recordTo
                    ? (std::filesystem::path(recordTo) / std::to_string(which)).string()
                    : "";
            Journey journey(stageNames, folder, screen);
            std::string stopped = playJourney(journey, screen, *solution, launchSeconds);
            if (!stopped.empty()) {
                state.SkipWithError(stopped.c_str());
                break;
            }
            all.insert(all.end(), journey.timed().begin(), journey.timed().end());
        }
        peak = std::max(peak, residentMegabytes("VmHWM:"));
        end = std::max(end, residentMegabytes("VmRSS:"));
        launchLongest = std::max(launchLongest, launchSeconds);
        first = false;
    }
    if (all.empty())
        return;
    std::vector<StageFigures> figures(stageNames.size());
    std::vector<double> cpu, wall;
    std::size_t decodes = 0, over = 0;
    for (const auto& f : all) {
        StageFigures& s = figures[f.stage];
        s.cpu.push_back(f.cpu);
        s.wall.push_back(f.wall);
        s.decodes += f.decoded.size();
        if (f.cpu > s.worstCpu) {
            s.worstCpu = f.cpu;
            s.worstDecoded = f.decoded;
        }
        cpu.push_back(f.cpu);
        wall.push_back(f.wall);
        decodes += f.decoded.size();
        over += f.cpu > kJourneyFrame ? 1 : 0;
    }
    std::fprintf(stderr, "%-16s %6s %8s %8s %8s %8s %7s  %s\n", "stage", "frames", "cpu_max",
                 "cpu_p99", "max", "p99", "decodes", "decoded by the longest frame (CPU)");
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const StageFigures& s = figures[i];
        std::string names;
        for (const auto& name : s.worstDecoded)
            names += name + " ";
        std::fprintf(stderr, "%-16s %6zu %8.2f %8.2f %8.2f %8.2f %7zu  %s\n", stageNames[i].c_str(),
                     s.cpu.size(), largest(s.cpu) * 1000, percentile99(s.cpu) * 1000,
                     largest(s.wall) * 1000, percentile99(s.wall) * 1000, s.decodes, names.c_str());
    }
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["longest_cpu_ms"] = largest(cpu) * 1000;
    state.counters["p99_cpu_ms"] = percentile99(cpu) * 1000;
    state.counters["longest_ms"] = largest(wall) * 1000;
    state.counters["p99_ms"] = percentile99(wall) * 1000;
    state.counters["over_budget"] = static_cast<double>(over);
    state.counters["decodes"] = static_cast<double>(decodes);
    state.counters["launch_ms"] = launchLongest * 1000;
    state.counters["peak_rss_mb"] = peak;
    state.counters["end_rss_mb"] = end;
}
BENCHMARK(PlayAJourneyFrameByFrame)
    ->ArgName("layout")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
