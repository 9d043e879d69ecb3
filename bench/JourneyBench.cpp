// A whole journey through the real screens, frame by frame, as a player makes it in the game's
// window; the argument is the layout (0 tablet, 1 phone, 2 tall phone): the launch, the intro
// movie played to its end (the first launch, with no touch), the title with the first launch's
// poster, the pack room, the first pack's level select, level 1 played by its recorded
// solution, its win, the level-complete view, Next (level 2's start), the pause menu, its Levels
// button (the level select again), level 2 again from its button, the pause menu again and its
// home button (the title), the shop, its list scrolled by a finger, the shop closed and the
// settings window.
//
// It plays what the player's window plays: the window is SDL's offscreen video driver (a
// window in memory), each frame drawn, handed to the window's texture and shown there as the
// window does (`SdlPresenter::showFrame`); the sound goes to the audio device through OpenAL's
// null driver, which mixes in real time into nothing; and each journey runs in a process of its
// own, started for it, so that no layout finds the caches another warmed.
//
// A frame is what a window does 60 times a second: the touches of the moment, the run loop's
// 1/60 s (the game's timers and animations), a drawing of the whole window at its size in
// points shown in the window, then a wait for the rest of the 1/60 s of real time, as for the
// display (the picture workers and the sound decoder have it, as in the game). Each frame is
// timed in the main thread's CPU time (what the game itself spent, whatever else the machine
// is doing) and on the clock (which also counts waiting for a worker's picture, and the
// machine's load).
//
// Counters, over every frame of every iteration: "frames", "longest_cpu_ms" and "p99_cpu_ms",
// "longest_ms" and "p99_ms" on the clock, "over_budget" (frames over 1/60 s of CPU), "decodes"
// (pictures the drawings had to decode themselves or wait for), "launch_ms" (the launch's own
// work before its first frame, the longest), "peak_rss_mb" and "end_rss_mb" (the process's
// resident memory at its peak during a journey and at its end, the largest of the iterations),
// and of the movie: "movie_pictures" (its pictures shown), "movie_due" (those due while it
// played, at 30 a second) and "movie_late_frames" (frames that showed a picture a whole picture's
// time or more older than the one due). Since the figures of all journeys together can hide one
// journey's hitch behind the others' frames, the worst journey's are given too:
// "worst_run_p99_cpu_ms" and "worst_run_over_budget", the largest of the journeys' (the longest
// frame of the worst journey is "longest_cpu_ms" itself). Per screen change a table goes to
// stderr: the stage's frames, their longest and 99th percentile in CPU time and on the clock,
// the longest of each journey in CPU time, the pictures its drawings decoded, and what its
// longest frame did: the pictures it decoded, the texts it laid out, whether it made a kept
// picture, and the main thread's page faults (the first writing of fresh memory, dear on a
// virtual machine). A second table gives each journey's own figures and the stage of its
// longest frame.
//
// With TOTTERMERE_JOURNEY_RECORD set to a folder, the first iteration of each layout also
// writes there, in a folder of the layout's number, frames.csv (each frame's stage, figures,
// the drawing's share of its CPU time, the pictures it decoded, the texts it laid out, a kept
// picture made, the main thread's page faults, and a digest of its pixels) and the last frame of
// each stage as a PNG, so that the pictures of two builds can be compared frame by frame.
//
//     build/release/bin/tottermere_bench --benchmark_filter='Journey.*layout:0'
#include "ClockReading.h"
#include "LaunchedGame.h"
#include "ResidentMemory.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelScript.h"
#include "menus/HomeViewController.h"
#include "menus/LevelSelect.h"
#include "menus/MoviePlayerView.h"
#include "menus/PackRoom.h"
#include "platform/animation/MediaTime.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/media/MoviePlayer.h"
#include "platform/moviedecoding/AvMovieDecoder.h"
#include "platform/present/PngFile.h"
#include "platform/present/Renderer.h"
#include "platform/present/SdlPresenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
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

// A digest of a frame's pixels, to tell two builds' frames apart.
std::uint64_t pixelDigest(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t pixel : pixels)
        h = (h ^ pixel) * 1099511628211ull;
    return h;
}

struct JourneyFrame {
    std::size_t stage = 0;
    double cpu = 0;
    double wall = 0;
    double drawing = 0; // of `cpu`, the drawing's
    std::vector<std::string> decoded;
    std::vector<std::string> texts; // laid out by the drawing
    bool keptPicture = false;       // the drawing made a kept picture
    long pageFaults = 0;            // the main thread's, in fresh memory
    std::size_t run = 0;            // the journey it was played in, in the benchmark's order
};

struct StageFigures {
    std::vector<double> cpu, wall;
    std::size_t decodes = 0;
    double worstCpu = -1;
    const JourneyFrame* worst = nullptr;
    std::vector<double> runLongestCpu; // each journey's longest frame of the stage
};

// The figures of one whole journey, frames of every stage together.
struct RunFigures {
    std::vector<double> cpu, wall;
    std::size_t over = 0;
    double worstCpu = -1;
    std::size_t worstStage = 0;
};

// The movie's pictures as the frames showed them.
struct MovieFigures {
    std::set<long> shown, due;
    int lateFrames = 0;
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
    // The window is opened first, as the game's is before the launch: from then on the
    // game's requests to decode ahead are heard.
    Journey(std::vector<std::string>& stageNames, const std::string& recordTo,
            const platform::Screen& screen)
        : stages(stageNames), record(recordTo),
          window(
              platform::SdlPresenter::open(screen.landscapeSize(), "Tottermere journey", noWindow)),
          width(static_cast<int>(screen.landscapeSize().width)),
          height(static_cast<int>(screen.landscapeSize().height)) {
        if (!record.empty()) {
            std::filesystem::create_directories(record);
            csv.open(std::filesystem::path(record) / "frames.csv");
            csv << "frame,stage,cpu_ms,ms,drawing_cpu_ms,decodes,digest,kept,page_faults,decoded,"
                   "texts\n";
        }
    }
    ~Journey() { saveLastFrame(); }

    /// Empty when the window is open; otherwise why not.
    const std::string& error() const { return noWindow; }

    /// From the next frame on, frames count for `name`.
    void enter(const std::string& name) {
        saveLastFrame();
        auto found = std::find(stages.begin(), stages.end(), name);
        stage = static_cast<std::size_t>(found - stages.begin());
        if (found == stages.end())
            stages.push_back(name);
    }
    const std::string& stageName() const { return stages[stage]; }

    /// One frame: `input` (the touches of the moment), the run loop's `seconds`, a drawing
    /// shown in the window.
    void frame(double seconds, const std::function<void()>& input = {}) {
        platform::Window* shown = AppDelegate::shared().window.get();
        if (!shown || !window)
            return;
        ClockReading start = ClockReading::now();
        long faultsBefore = pageFaultsSoFar();
        if (input)
            input();
        platform::RunLoop::main().runUntil(platform::MediaTime::now() + seconds);
        ClockReading drawing = ClockReading::now();
        window->showFrame(*shown);
        ClockReading end = ClockReading::now();
        JourneyFrame made;
        made.stage = stage;
        made.cpu = end.cpu - start.cpu;
        made.drawing = end.cpu - drawing.cpu;
        made.wall = end.wall - start.wall;
        const platform::Renderer& renderer = window->renderer();
        made.decoded = renderer.picturesDecodedByLastDrawing();
        made.texts = renderer.textsMadeByLastDrawing();
        made.keptPicture = renderer.lastDrawingMadeKeptPicture();
        made.pageFaults = pageFaultsSoFar() - faultsBefore;
        noteMovie(*shown);
        if (csv.is_open()) {
            csv << frames.size() << ',' << stages[stage] << ',' << made.cpu * 1000 << ','
                << made.wall * 1000 << ',' << made.drawing * 1000 << ',' << made.decoded.size()
                << ',' << std::hex << pixelDigest(window->pixels()) << std::dec << ','
                << (made.keptPicture ? 1 : 0) << ',' << made.pageFaults << ',';
            for (const auto& name : made.decoded)
                csv << name << ' ';
            csv << ',';
            for (const auto& text : made.texts)
                csv << '"' << oneLine(text) << "\" ";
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
        platform::Window& game = *AppDelegate::shared().window;
        frame(kJourneyFrame, [&] { game.touchDown(finger, at); });
        for (double t = kJourneyFrame; t < platform::TouchScript::kTapHold; t += kJourneyFrame)
            frame(kJourneyFrame);
        frame(kJourneyFrame, [&] { game.touchUp(finger, at); });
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
        platform::Window& game = *AppDelegate::shared().window;
        frame(kJourneyFrame, [&] { game.touchDown(finger, from); });
        platform::Point at = from;
        for (int i = 0; i < kDragFrames; ++i) {
            at.y += dy / kDragFrames;
            frame(kJourneyFrame, [&] { game.touchMove(finger, at); });
        }
        frame(kJourneyFrame, [&] { game.touchUp(finger, at); });
    }

    const std::vector<JourneyFrame>& timed() const { return frames; }
    const MovieFigures& movie() const { return movieSeen; }

    /// A text on one line, without the characters that part a record's fields.
    static std::string oneLine(std::string text) {
        for (char& c : text)
            if (c == '\n' || c == '\t' || c == ',' || c == '"')
                c = ' ';
        return text;
    }

private:
    // The page faults of the calling thread so far: the first writing of fresh memory, which
    // costs a machine's kernel (a virtual one's most of all) a good part of a frame for a
    // whole window's pixels.
    static long pageFaultsSoFar() {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }

    void noteMovie(platform::View& root) {
        auto* view = LaunchedGame::find<MoviePlayerView>(root);
        const platform::MoviePlayer* player = view ? view->moviePlayer().get() : nullptr;
        if (!player || !player->currentPicture())
            return;
        constexpr double kPicturesPerSecond = 30;
        long shownPicture = std::lround(player->currentPictureTime() * kPicturesPerSecond);
        long duePicture = std::lround(player->currentPlaybackTime() * kPicturesPerSecond);
        movieSeen.shown.insert(shownPicture);
        // The movie's end (its last picture's time plus one) is no picture of its own.
        if (duePicture < std::lround(player->duration() * kPicturesPerSecond))
            movieSeen.due.insert(duePicture);
        // Late: a whole picture's time or more behind the one due.
        if (player->currentPlaybackTime() - player->currentPictureTime() >
            1 / kPicturesPerSecond + 1e-6)
            ++movieSeen.lateFrames;
    }

    void saveLastFrame() {
        if (record.empty() || !window || frames.empty() || frames.back().stage != stage)
            return;
        char name[96];
        std::snprintf(name, sizeof name, "%02zu-%s.png", stage, stages[stage].c_str());
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '-');
        std::vector<std::uint32_t> pixels = window->pixels();
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface)
            return;
        platform::PngFile::write(surface, std::filesystem::path(record) / file);
        SDL_FreeSurface(surface);
    }

    std::vector<std::string>& stages;
    std::size_t stage = 0;
    std::string record;
    std::string noWindow;
    std::unique_ptr<platform::SdlPresenter> window;
    int width = 0, height = 0;
    std::ofstream csv;
    std::vector<JourneyFrame> frames;
    MovieFigures movieSeen;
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
        if (journey.stageName() == "launch" &&
            LaunchedGame::find<MoviePlayerView>(*AppDelegate::shared().window))
            journey.enter("movie");
        if (navigationState().gameState == GameState::Title && journey.stageName() != "title")
            journey.enter("title");
        journey.frame(seconds);
    };
    // The first launch plays the intro movie to its end, heard on the sound device.
    auto game = std::make_unique<LaunchedGame>(screen, launchFrame, LaunchSights{true, true});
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

// What one journey in a process of its own hands back to the benchmark: its stages, its frames,
// the movie's pictures and the process's figures, a line each, fields parted by tabs.
struct JourneyResult {
    std::vector<std::string> stages;
    std::vector<JourneyFrame> frames;
    MovieFigures movie;
    double launchSeconds = 0, peak = 0, end = 0;
    std::string error;
};

std::string joinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : "\x1f") + Journey::oneLine(name);
    return joined;
}

std::vector<std::string> splitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

void writeResult(const JourneyResult& result, const std::string& file) {
    std::ofstream out(file);
    out << "error\t" << Journey::oneLine(result.error) << '\n';
    out << "process\t" << result.launchSeconds << '\t' << result.peak << '\t' << result.end << '\n';
    for (const auto& name : result.stages)
        out << "stage\t" << name << '\n';
    for (long picture : result.movie.shown)
        out << "shown\t" << picture << '\n';
    for (long picture : result.movie.due)
        out << "due\t" << picture << '\n';
    out << "late\t" << result.movie.lateFrames << '\n';
    for (const auto& f : result.frames)
        out << "frame\t" << f.stage << '\t' << f.cpu << '\t' << f.wall << '\t' << f.drawing << '\t'
            << (f.keptPicture ? 1 : 0) << '\t' << f.pageFaults << '\t' << joinedNames(f.decoded)
            << '\t' << joinedNames(f.texts) << '\n';
}

JourneyResult readResult(const std::string& file) {
    JourneyResult result;
    std::ifstream in(file);
    std::string line;
    bool complete = false;
    while (std::getline(in, line)) {
        auto fields = splitFields(line, '\t');
        if (fields.empty())
            continue;
        const std::string& kind = fields[0];
        if (kind == "error") {
            result.error = fields.size() > 1 ? fields[1] : "";
            complete = true;
        } else if (kind == "process" && fields.size() == 4) {
            result.launchSeconds = std::stod(fields[1]);
            result.peak = std::stod(fields[2]);
            result.end = std::stod(fields[3]);
        } else if (kind == "stage" && fields.size() == 2) {
            result.stages.push_back(fields[1]);
        } else if (kind == "shown" && fields.size() == 2) {
            result.movie.shown.insert(std::stol(fields[1]));
        } else if (kind == "due" && fields.size() == 2) {
            result.movie.due.insert(std::stol(fields[1]));
        } else if (kind == "late" && fields.size() == 2) {
            result.movie.lateFrames = std::stoi(fields[1]);
        } else if (kind == "frame" && fields.size() >= 7) {
            JourneyFrame f;
            f.stage = std::stoul(fields[1]);
            f.cpu = std::stod(fields[2]);
            f.wall = std::stod(fields[3]);
            f.drawing = std::stod(fields[4]);
            f.keptPicture = fields[5] == "1";
            f.pageFaults = std::stol(fields[6]);
            if (fields.size() > 7)
                f.decoded = splitFields(fields[7], '\x1f');
            if (fields.size() > 8)
                f.texts = splitFields(fields[8], '\x1f');
            result.frames.push_back(std::move(f));
        }
    }
    if (!complete)
        result.error = "the journey's process ended without its figures";
    return result;
}

// The journey of `which` layout, played here: this is the process started for it.
JourneyResult playJourneyHere(int which, const char* recordTo) {
    JourneyResult result;
    const platform::Screen screens[] = {platform::Screen::tablet(), platform::Screen::phone(),
                                        platform::Screen::tallPhone()};
    const platform::Screen& screen = screens[which];
    auto solution = LevelScript::load((platform::Paths::bundle() / "levels" /
                                       (which == 0 ? "tablet" : "phone") / "level-001.json")
                                          .string(),
                                      result.error);
    if (!solution)
        return result;
    // The player's window in memory, heard through a device that mixes into nothing, and the
    // intro movie decoded as the game decodes it.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    platform::AvMovieDecoder::install();
    resetPeakResident();
    {
        std::string folder =
            recordTo ? (std::filesystem::path(recordTo) / std::to_string(which)).string() : "";
        Journey journey(result.stages, folder, screen);
        if (!journey.error().empty()) {
            result.error = "no window: " + journey.error();
            return result;
        }
        result.error = playJourney(journey, screen, *solution, result.launchSeconds);
        result.frames = journey.timed();
        result.movie = journey.movie();
    }
    result.peak = residentMegabytes("VmHWM:");
    result.end = residentMegabytes("VmRSS:");
    return result;
}

// The journey of `which` layout in a new process of this program, started for it; the first
// iteration records when asked.
JourneyResult playJourneyInItsOwnProcess(int which, bool record) {
    JourneyResult failed;
    char file[] = "/tmp/tottermere-journey-XXXXXX";
    int fd = ::mkstemp(file);
    if (fd < 0) {
        failed.error = "no file for the journey's figures";
        return failed;
    }
    ::close(fd);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("TOTTERMERE_JOURNEY_", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back(std::string("TOTTERMERE_JOURNEY_PROCESS=") + file);
    if (const char* to = std::getenv("TOTTERMERE_JOURNEY_RECORD"); to && record)
        environment.push_back(std::string("TOTTERMERE_JOURNEY_RECORD=") + to);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter =
        "--benchmark_filter=^PlayAJourneyFrameByFrame/layout:" + std::to_string(which) + "/";
    std::string program = "/proc/self/exe";
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its own report is not wanted: its figures come back in the file, its failure too.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::unlink(file);
        failed.error = "cannot start the journey's process";
        return failed;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    JourneyResult result = readResult(file);
    ::unlink(file);
    if (result.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        result.error = "the journey's process failed";
    return result;
}

void PlayAJourneyFrameByFrame(benchmark::State& state) {
    const int which = std::clamp<int>(static_cast<int>(state.range(0)), 0, 2);
    // In the process started for one journey: play it, hand its figures over, and stop.
    if (const char* handTo = std::getenv("TOTTERMERE_JOURNEY_PROCESS")) {
        JourneyResult result = playJourneyHere(which, std::getenv("TOTTERMERE_JOURNEY_RECORD"));
        writeResult(result, handTo);
        for (auto _ : state) {
        }
        std::fflush(nullptr);
        std::_Exit(result.error.empty() ? 0 : 1);
    }
    std::vector<std::string> stageNames;
    std::vector<JourneyFrame> all;
    MovieFigures movie;
    double launchLongest = 0, peak = 0, end = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        JourneyResult result = playJourneyInItsOwnProcess(which, runs == 0);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        // Each process numbers its stages in the order it met them.
        for (auto& f : result.frames) {
            const std::string& name = result.stages.at(f.stage);
            auto found = std::find(stageNames.begin(), stageNames.end(), name);
            if (found == stageNames.end())
                found = stageNames.insert(stageNames.end(), name);
            f.stage = static_cast<std::size_t>(found - stageNames.begin());
            f.run = runs;
            all.push_back(std::move(f));
        }
        ++runs;
        movie.shown.insert(result.movie.shown.begin(), result.movie.shown.end());
        movie.due.insert(result.movie.due.begin(), result.movie.due.end());
        movie.lateFrames += result.movie.lateFrames;
        peak = std::max(peak, result.peak);
        end = std::max(end, result.end);
        launchLongest = std::max(launchLongest, result.launchSeconds);
    }
    if (all.empty())
        return;
    std::vector<StageFigures> figures(stageNames.size());
    std::vector<RunFigures> journeys(runs);
    std::vector<double> cpu, wall;
    std::size_t decodes = 0, over = 0;
    for (const auto& f : all) {
        StageFigures& s = figures[f.stage];
        s.cpu.push_back(f.cpu);
        s.wall.push_back(f.wall);
        s.decodes += f.decoded.size();
        if (f.cpu > s.worstCpu) {
            s.worstCpu = f.cpu;
            s.worst = &f;
        }
        s.runLongestCpu.resize(runs, 0);
        s.runLongestCpu[f.run] = std::max(s.runLongestCpu[f.run], f.cpu);
        RunFigures& r = journeys[f.run];
        r.cpu.push_back(f.cpu);
        r.wall.push_back(f.wall);
        r.over += f.cpu > kJourneyFrame ? 1 : 0;
        if (f.cpu > r.worstCpu) {
            r.worstCpu = f.cpu;
            r.worstStage = f.stage;
        }
        cpu.push_back(f.cpu);
        wall.push_back(f.wall);
        decodes += f.decoded.size();
        over += f.cpu > kJourneyFrame ? 1 : 0;
    }
    // Each journey's longest frame of a stage, in the order they ran.
    const int perRunWidth = std::max<int>(11, static_cast<int>(runs) * 7 - 1);
    auto eachRun = [](const std::vector<double>& longest) {
        std::string text;
        for (double seconds : longest) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "%s%.2f", text.empty() ? "" : " ", seconds * 1000);
            text += figure;
        }
        return text;
    };
    std::fprintf(stderr, "%-16s %6s %8s %8s %8s %8s  %-*s %7s  %s\n", "stage", "frames", "cpu_max",
                 "cpu_p99", "max", "p99", perRunWidth, "cpu_max/run", "decodes",
                 "what the longest frame (CPU) did");
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const StageFigures& s = figures[i];
        std::string did;
        if (s.worst) {
            for (const auto& name : s.worst->decoded)
                did += "decoded " + name + "; ";
            for (const auto& text : s.worst->texts)
                did += "laid out \"" + text + "\"; ";
            if (s.worst->keptPicture)
                did += "made a kept picture; ";
            if (s.worst->pageFaults > 0)
                did += std::to_string(s.worst->pageFaults) + " page faults; ";
            char share[64];
            std::snprintf(share, sizeof share, "drawing %.2f of %.2f ms", s.worst->drawing * 1000,
                          s.worst->cpu * 1000);
            did += share;
        }
        std::fprintf(stderr, "%-16s %6zu %8.2f %8.2f %8.2f %8.2f  %-*s %7zu  %s\n",
                     stageNames[i].c_str(), s.cpu.size(), largest(s.cpu) * 1000,
                     percentile99(s.cpu) * 1000, largest(s.wall) * 1000,
                     percentile99(s.wall) * 1000, perRunWidth, eachRun(s.runLongestCpu).c_str(),
                     s.decodes, did.c_str());
    }
    std::fprintf(stderr, "%-16s %6s %8s %8s %8s %8s %6s  %s\n", "journey", "frames", "cpu_max",
                 "cpu_p99", "max", "p99", "over", "stage of the longest frame (CPU)");
    double worstRunP99 = 0;
    std::size_t worstRunOver = 0;
    for (std::size_t run = 0; run < journeys.size(); ++run) {
        const RunFigures& r = journeys[run];
        worstRunP99 = std::max(worstRunP99, percentile99(r.cpu));
        worstRunOver = std::max(worstRunOver, r.over);
        std::fprintf(stderr, "%-16zu %6zu %8.2f %8.2f %8.2f %8.2f %6zu  %s\n", run + 1,
                     r.cpu.size(), largest(r.cpu) * 1000, percentile99(r.cpu) * 1000,
                     largest(r.wall) * 1000, percentile99(r.wall) * 1000, r.over,
                     r.cpu.empty() ? "" : stageNames[r.worstStage].c_str());
    }
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["longest_cpu_ms"] = largest(cpu) * 1000;
    state.counters["p99_cpu_ms"] = percentile99(cpu) * 1000;
    state.counters["longest_ms"] = largest(wall) * 1000;
    state.counters["p99_ms"] = percentile99(wall) * 1000;
    state.counters["over_budget"] = static_cast<double>(over);
    state.counters["worst_run_p99_cpu_ms"] = worstRunP99 * 1000;
    state.counters["worst_run_over_budget"] = static_cast<double>(worstRunOver);
    state.counters["decodes"] = static_cast<double>(decodes);
    state.counters["launch_ms"] = launchLongest * 1000;
    state.counters["peak_rss_mb"] = peak;
    state.counters["end_rss_mb"] = end;
    state.counters["movie_pictures"] = static_cast<double>(movie.shown.size());
    state.counters["movie_due"] = static_cast<double>(movie.due.size());
    state.counters["movie_late_frames"] = static_cast<double>(movie.lateFrames);
}
BENCHMARK(PlayAJourneyFrameByFrame)
    ->ArgName("layout")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
