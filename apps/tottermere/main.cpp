// The game's entry point: the platform's application runs `AppDelegate`, which launches the
// root view controller of the layout, in a window where there is a display and headless
// otherwise. An exception that escapes the run loop is reported as a crash before the
// process ends.
#include "app/AppDelegate.h"
#include "menus/HomeViewController.h"
#include "menus/MenuScreens.h"
#include "menus/MoviePlayerView.h"
#include "ostrana/core/OvSharedInstances.h"
#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FolderChecks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/moviedecoding/AvMovieDecoder.h"
#include "platform/present/HeadlessPresenter.h"
#include "platform/present/PictureCache.h"
#include "platform/present/SdlPresenter.h"
#include "platform/present/Snapshot.h"
#include "platform/sounddevice/SoundDevices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"
#include "shop/storeViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

// The usage goes to stdout when asked for (--help), to stderr after a wrong argument.
void printUsage(std::FILE* to) {
    std::fputs(
        "usage: tottermere [--layout tablet|phone|tallphone] [--home DIR] [--headless]\n"
        "                  [--seconds N] [--snapshot FILE [--snapshot-at SECONDS]...]\n"
        "                  [--open shop] [--ostrana-container phone|tablet|embedded]\n"
        "                  [--input SCRIPT] [--help]\n"
        "\n"
        "  --layout        device layout (tablet: 1024x768, phone: 480x320, tallphone: 568x320)\n"
        "  --home DIR      keep every file the game writes under DIR: a folder the game can\n"
        "                  write its files in, or a name where one can be made; without\n"
        "                  it, the user's data, cache and picture folders, which must be\n"
        "                  such folders too\n"
        "  --headless      run without a window, on the clock\n"
        "  --seconds N     run for N seconds, then quit (at most 86400, a day), counted on\n"
        "                  the run's clock, which goes on while the game is in the\n"
        "                  background; without it a window stays until it is closed, and\n"
        "                  a headless run lasts until the home screen shows past the\n"
        "                  intro movie, what --open,\n"
        "                  --ostrana-container, --snapshot-at and --input ask for has\n"
        "                  happened, and a second more (a home screen that cannot be\n"
        "                  shown ends it); a home screen that cannot be shown makes the\n"
        "                  exit status 1 of any run\n"
        "  --snapshot FILE write a PNG of the screen to FILE when the run ends (a new file\n"
        "                  or a regular one, which it replaces, in a folder it can write in\n"
        "                  or make, neither the home nor among the game's files in it; a\n"
        "                  name that ends in another extension than .png is refused)\n"
        "  --snapshot-at T also write one at T seconds of the game's clock, which stands\n"
        "                  still while the game is in the background, to FILE with \"-T\"\n"
        "                  before its extension (out.png, T 0.5: out-0.5.png; T in six\n"
        "                  digits, so two times that differ only further on are refused);\n"
        "                  may be repeated, never past --seconds; each name is checked\n"
        "                  before the launch as FILE is; one the run ends before is said,\n"
        "                  and the exit status is 1\n"
        "  --open shop     developer: skip the intro movie and open the shell shop over the\n"
        "                  home screen as soon as it shows; a shop that cannot be opened,\n"
        "                  or that the run ends before, is said, and the exit status is 1\n"
        "  --ostrana-container phone|tablet|embedded\n"
        "                  developer: skip the intro movie and open the social client's\n"
        "                  full-screen container (phone: the phone layout's, tablet: the\n"
        "                  tablet's; either sets the layout, and a --layout of the other\n"
        "                  device is refused) or its embedded container (in the middle of\n"
        "                  the screen) over the home screen, against the configured service\n"
        "                  (ostrana.serviceUrl and the application id); one that cannot be\n"
        "                  opened, or that the run ends before, is said, and the exit\n"
        "                  status is 1\n"
        "  --input SCRIPT  play the timed touches of a JSON script (a file of at most\n"
        "                  256 KB): taps on a named outlet\n"
        "                  of the screen on top ({\"at\": 4.0, \"tap\": \"playBtn\"}), taps at\n"
        "                  a point ({\"at\": 5.2, \"tapAt\": [512, 400]}) and drags\n"
        "                  ({\"at\": 9.0, \"drag\": [[400, 600], [700, 600]], \"seconds\": 0.3});\n"
        "                  headless, the run goes by the clock as fast as it can; steps\n"
        "                  after --seconds are said before the launch, and a script none\n"
        "                  of whose steps comes before it is refused\n",
        to);
}

// The longest run --seconds and --snapshot-at take: a day, as a script's steps.
constexpr double kMaxSeconds = TouchScript::kMaxSeconds;
// A headless run without --seconds ends this long after what it waits for has happened, so
// that what opened last (the shop sliding in, the home screen's first frames) has come to
// rest in the last picture.
constexpr double kSettleSeconds = 1;
// ... and gives up this long after the last time it was given, should the home screen never
// show for a reason nobody says (one that cannot be shown ends the run at once).
constexpr double kLongestWait = 120;

// out.png and 0.5 make out-0.5.png.
std::filesystem::path timedName(const std::filesystem::path& file, double seconds) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%g", seconds);
    auto name = file.stem().string() + "-" + stamp + file.extension().string();
    return file.parent_path() / name;
}

// Depth-first, the first view of type T in the tree.
template <typename T> T* findView(View& view) {
    if (auto* found = dynamic_cast<T*>(&view))
        return found;
    for (const auto& child : view.subviews())
        if (auto* found = findView<T>(*child))
            return found;
    return nullptr;
}

// The developer's way into the shop before the menus open it: SKIP the intro movie as soon
// as it shows, then open the shop over the home screen as its shop button will. `done` is set
// once the shop was opened or could not be, and `opened` says which.
void openShopWhenHomeShows(Window& window, bool& done, std::optional<bool>& opened) {
    Timer::schedule(
        0.05, true,
        [&window, &done, &opened](Timer& timer) {
            if (auto* home = findView<HomeViewController>(window)) {
                timer.invalidate();
                done = true;
                opened = storeViewController::openStore(*home, GameState::Title) != nullptr;
                if (*opened)
                    std::printf("tottermere: opened the shop over the home screen\n");
                else
                    std::fprintf(stderr, "tottermere: --open shop: the shop could not be opened "
                                         "(see the log)\n");
                return;
            }
            if (auto* movie = findView<MoviePlayerView>(window); movie && movie->backButton())
                movie->backBtnClick();
        },
        RunLoopMode::Common);
}

// The developer's way to see the social client's containers, which nothing in the game
// opens: once the home screen shows, the session's own activation opens one over it. `done`
// is set once it was opened or could not be, and `opened` says which.
void openOstranaContainerWhenHomeShows(Window& window, const std::string& kind, bool& done,
                                       std::optional<bool>& opened) {
    Timer::schedule(
        0.05, true,
        [&window, kind, &done, &opened](Timer& timer) {
            if (findView<HomeViewController>(window)) {
                timer.invalidate();
                done = true;
                auto& activation = OvInterfaceActivation::sharedInstance();
                if (kind == "embedded") {
                    Rect bounds = window.bounds();
                    activation.activateOstranaEmbeddedUIOnPage(
                        "profile.ouid", &window,
                        Rect::make(bounds.midX() - 160, bounds.midY() - 140, 320, 280));
                } else {
                    activation.activateOstranaUIOnTabId("profiletab", std::nullopt, false);
                }
                opened = kind == "embedded" ? activation.isOstranaEmbeddedUIActive()
                                            : activation.isOstranaUIActive();
                if (*opened)
                    std::printf("tottermere: opened the %s container\n", kind.c_str());
                else
                    std::fprintf(stderr,
                                 "tottermere: --ostrana-container %s: the container could not be "
                                 "opened (see the log)\n",
                                 kind.c_str());
                return;
            }
            if (auto* movie = findView<MoviePlayerView>(window); movie && movie->backButton())
                movie->backBtnClick();
        },
        RunLoopMode::Common);
}

// The home screen is up and the intro movie gone.
bool homeScreenShows(Window& window) {
    return findView<HomeViewController>(window) && !findView<MoviePlayerView>(window);
}

// When the last step of a script is over: a tap's lift or a drag's last move.
double scriptEnd(const TouchScript& script) {
    double end = 0;
    for (const auto& step : script.steps)
        end = std::max(end, step.at + (step.kind == TouchScript::Step::Kind::Drag
                                           ? step.seconds
                                           : TouchScript::kTapHold));
    return end;
}

// What a headless run without --seconds waits for, as its first line names it.
std::string awaitedText(bool openShop, const std::optional<std::string>& container,
                        const std::vector<double>& snapshotTimes,
                        const std::optional<TouchScript>& script) {
    std::vector<std::string> awaited{"the home screen shows"};
    if (openShop)
        awaited.push_back("the shop has opened over it");
    if (container)
        awaited.push_back("the " + *container + " container has opened over it");
    char line[96];
    if (!snapshotTimes.empty()) {
        std::snprintf(line, sizeof line, "the picture at %g s is taken",
                      *std::max_element(snapshotTimes.begin(), snapshotTimes.end()));
        awaited.push_back(line);
    }
    if (script) {
        std::snprintf(line, sizeof line, "the script's last touch (%g s) is over",
                      scriptEnd(*script));
        awaited.push_back(line);
    }
    std::string text;
    for (std::size_t i = 0; i < awaited.size(); ++i)
        text += (i == 0 ? "" : i + 1 == awaited.size() ? " and " : ", ") + awaited[i];
    return text;
}

// Ends the run loop `kSettleSeconds` after the home screen shows past the movie, `requested`
// holds and `lastDue` seconds from now have passed; `endedAt` then holds the seconds run.
std::shared_ptr<Timer> stopWhenAwaitedHasHappened(Window& window, const bool& requested,
                                                  double lastDue, std::optional<double>& endedAt) {
    double start = Clock::current().mediaTime();
    auto readyAt = std::make_shared<std::optional<double>>();
    return Timer::schedule(
        0.05, true,
        [&window, &requested, &endedAt, lastDue, start, readyAt](Timer& timer) {
            double now = Clock::current().mediaTime() - start;
            if (!*readyAt && now >= lastDue && requested && homeScreenShows(window))
                *readyAt = now;
            if (*readyAt && now >= **readyAt + kSettleSeconds) {
                timer.invalidate();
                endedAt = now;
                RunLoop::main().stop();
            }
        },
        RunLoopMode::Common);
}

} // namespace

int main(int argc, char** argv) {
    // Our lines reach a pipe as they are written, in order with the log's on stderr.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a full
    // disk is, rather than ending the game half way through a picture.
    std::signal(SIGXFSZ, SIG_IGN);
    std::optional<double> seconds;
    std::string layout = "tablet";
    bool layoutGiven = false;
    bool headless = false;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> snapshot;
    std::vector<double> snapshotTimes;
    // Each --snapshot-at as given, for messages: "%g" shows two close times alike.
    std::vector<std::string> snapshotTexts;
    bool openShop = false;
    std::optional<std::string> ostranaContainer;
    std::optional<TouchScript> script;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tottermere: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](const char* option) {
            const char* text = next();
            // Decimal digits and a point only: strtod alone would take "0x10" as 16.
            bool decimal = *text != '\0' && std::strspn(text, "0123456789.") == std::strlen(text);
            char* end = nullptr;
            double value = std::strtod(text, &end);
            if (!decimal || end == text || *end != '\0' || !std::isfinite(value) || value < 0 ||
                value > kMaxSeconds) {
                std::fprintf(stderr,
                             "tottermere: %s needs a number of seconds from 0 to %g, not "
                             "\"%s\"\n",
                             option, kMaxSeconds, text);
                std::exit(2);
            }
            return value;
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--home") {
            home = next();
            // Tried once every argument is taken, as the picture's folder is.
            if (std::string why = Paths::refusalAsOptionValue(home->native(), "folder");
                !why.empty()) {
                std::fprintf(stderr, "tottermere: --home %s\n", why.c_str());
                return 2;
            }
        } else if (arg == "--seconds") {
            seconds = number("--seconds");
        } else if (arg == "--layout") {
            layoutGiven = true;
            layout = next();
            if (layout != "tablet" && layout != "phone" && layout != "tallphone") {
                std::fprintf(stderr, "tottermere: unknown layout \"%s\"\n", layout.c_str());
                printUsage(stderr);
                return 2;
            }
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--snapshot") {
            snapshot = std::filesystem::path(next());
            if (snapshot->empty()) {
                std::fprintf(stderr, "tottermere: --snapshot needs a file name\n");
                return 2;
            }
            if (std::string why = Paths::refusalAsOptionValue(snapshot->native(), "file");
                !why.empty()) {
                std::fprintf(stderr, "tottermere: --snapshot %s\n", why.c_str());
                return 2;
            }
            // The picture is a PNG: a name that says otherwise would mislead whoever opens it.
            std::string extension = snapshot->extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (!extension.empty() && extension != ".png") {
                std::fprintf(stderr,
                             "tottermere: --snapshot %s: the picture is written as PNG; name "
                             "the file .png\n",
                             snapshot->c_str());
                return 2;
            }
        } else if (arg == "--input") {
            std::string file = next();
            if (std::string why = Paths::refusalAsOptionValue(file, "file"); !why.empty()) {
                std::fprintf(stderr, "tottermere: --input %s\n", why.c_str());
                return 2;
            }
            std::string error;
            script = TouchScript::read(file, error);
            if (!script) {
                std::fprintf(stderr, "tottermere: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--snapshot-at") {
            snapshotTimes.push_back(number("--snapshot-at"));
            snapshotTexts.emplace_back(argv[i]);
        } else if (arg == "--open") {
            std::string_view what = next();
            if (what != "shop") {
                std::fprintf(stderr, "tottermere: --open knows only \"shop\", not \"%s\"\n",
                             std::string(what).c_str());
                return 2;
            }
            openShop = true;
        } else if (arg == "--ostrana-container") {
            std::string kind = next();
            if (kind != "phone" && kind != "tablet" && kind != "embedded") {
                std::fprintf(stderr,
                             "tottermere: --ostrana-container is phone, tablet or embedded, not "
                             "\"%s\"\n",
                             kind.c_str());
                return 2;
            }
            ostranaContainer = kind;
        } else {
            std::fprintf(stderr, "tottermere: unknown option %s\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }
    // The full-screen containers belong to a device: the flag picks the layout with them, and
    // a layout given for another device is refused rather than dropped.
    if (layoutGiven && ostranaContainer &&
        ((*ostranaContainer == "phone" && layout == "tablet") ||
         (*ostranaContainer == "tablet" && layout != "tablet"))) {
        std::fprintf(stderr,
                     "tottermere: --ostrana-container %s is the %s's container; it is not shown "
                     "in the %s layout (--layout %s)\n",
                     ostranaContainer->c_str(), ostranaContainer->c_str(), layout.c_str(),
                     layout.c_str());
        return 2;
    }
    if (ostranaContainer == "phone" && layout == "tablet")
        layout = "phone";
    else if (ostranaContainer == "tablet")
        layout = "tablet";
    if (!snapshotTimes.empty() && !snapshot) {
        std::fprintf(stderr, "tottermere: --snapshot-at needs --snapshot FILE\n");
        return 2;
    }
    for (double at : snapshotTimes)
        if (seconds && at > *seconds) {
            std::fprintf(stderr,
                         "tottermere: --snapshot-at %g comes after the run ends (--seconds %g)\n",
                         at, *seconds);
            return 2;
        }
    // A script's steps past the run's end never run: a script none of whose steps can run is
    // refused as such a picture is, and the steps that cannot are said before the launch.
    std::size_t stepsPast = 0;
    if (script && seconds) {
        double first = kMaxSeconds;
        for (const auto& step : script->steps) {
            stepsPast += step.at > *seconds;
            first = std::min(first, step.at);
        }
        if (stepsPast > 0 && stepsPast == script->steps.size()) {
            std::fprintf(stderr,
                         "tottermere: --input %s: every step comes after the run ends (--seconds "
                         "%g): the first is at %g s\n",
                         script->source.c_str(), *seconds, first);
            return 2;
        }
    }
    // A picture where the home is, or among the game's files in it, would meet them at the
    // run's end: one of the two writes would fail or take the other's place.
    if (snapshot && home)
        if (std::string why = Paths::clashWithHome(*snapshot, *home); !why.empty()) {
            std::fprintf(stderr, "tottermere: --snapshot %s: %s\n", snapshot->c_str(), why.c_str());
            return 2;
        }
    // Every picture the run will write is checked now, as --snapshot's is, not when it is
    // due (a day into the run, at worst); and each has a name of its own, where "%g" would
    // name 1.0000001 and 1.0000002 alike and the second picture replace the first.
    std::map<std::filesystem::path, std::string> timedNames;
    for (std::size_t i = 0; i < snapshotTimes.size(); ++i) {
        std::filesystem::path file = timedName(*snapshot, snapshotTimes[i]);
        std::string why = RegularFile::refusalToWrite(file);
        if (why.empty() && home)
            why = Paths::clashWithHome(file, *home);
        if (!why.empty()) {
            std::fprintf(stderr, "tottermere: --snapshot-at %s: %s: %s\n", snapshotTexts[i].c_str(),
                         file.c_str(), why.c_str());
            return 2;
        }
        auto [named, fresh] = timedNames.emplace(file, snapshotTexts[i]);
        if (!fresh) {
            std::fprintf(stderr,
                         "tottermere: --snapshot-at %s and --snapshot-at %s both name %s: give "
                         "times that differ in their first six digits\n",
                         named->second.c_str(), snapshotTexts[i].c_str(), file.c_str());
            return 2;
        }
    }
    // The places the run writes in are tried last, by writing there, so every argument that
    // can be refused without making anything is refused first. The folders the tries make are
    // taken back when the run is refused after all, and stay once it is taken (another copy of
    // the game on the same new home may be using them already). The picture's folder is made
    // when the picture is written, which must then be possible.
    FolderChecks places;
    if (snapshot) {
        std::string why = RegularFile::refusalToWrite(*snapshot);
        if (why.empty())
            why = places.folder(snapshot->parent_path());
        if (!why.empty()) {
            std::fprintf(stderr, "tottermere: --snapshot %s: %s\n", snapshot->c_str(), why.c_str());
            return 2;
        }
    }
    if (home) {
        if (std::string why = Paths::refusalAsHome(*home, places); !why.empty()) {
            std::fprintf(stderr, "tottermere: --home %s\n", why.c_str());
            return 2;
        }
        Paths::setHome(*home);
    }
    // Without --home the game keeps its files where players keep theirs: a place there it
    // cannot write in would have it play on and keep nothing.
    if (!home)
        if (std::string why = Paths::refusalOfDefaultHome(places); !why.empty()) {
            std::fprintf(stderr,
                         "tottermere: cannot keep the game's files: %s (--home DIR names another "
                         "folder to keep them in)\n",
                         why.c_str());
            return 2;
        }
    if (std::string problem = Paths::bundleProblem(); !problem.empty()) {
        std::fprintf(stderr, "tottermere: %s\n", problem.c_str());
        return 1;
    }
    places.keep();
    // What an earlier run killed in the middle of writing its pictures left beside them.
    if (snapshot) {
        TemporaryFiles::removeStaleOf(*snapshot);
        for (double at : snapshotTimes)
            TemporaryFiles::removeStaleOf(timedName(*snapshot, at));
    }

    // The intro movie plays with libav*.
    AvMovieDecoder::install();
    // A script skips the intro movie the moment SKIP shows, without opening the movie: the
    // home screen comes on the run-loop turn a touch on SKIP would bring it, so a script's
    // touches meet the same screens whether it was written against a skip or this run.
    if (script)
        MoviePlayerView::setSkipsMovie(true);
    // A script run headless goes by a clock of its own, step by step as fast as the machine
    // allows, so the same script gives the same game every time.
    if (script && headless)
        Clock::setCurrent(std::make_shared<ManualClock>(Clock::current().absoluteTime(),
                                                        Clock::current().mediaTime()));
    Screen::setMain(layout == "phone"       ? Screen::phone()
                    : layout == "tallphone" ? Screen::tallPhone()
                                            : Screen::tablet());
    registerMenuScreens();
    auto& app = Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());

    // Whether there is a window is settled, and said, before the launch logs anything.
    std::unique_ptr<SdlPresenter> presenter;
    std::string noWindow;
    if (!headless) {
        presenter = SdlPresenter::open(Screen::main().landscapeSize(), "Tottermere", noWindow);
        headless = !presenter;
    }
    if (headless) {
        std::string length;
        if (seconds) {
            char text[48];
            std::snprintf(text, sizeof text, "for %g s", *seconds);
            length = text;
        } else {
            length = "until " + awaitedText(openShop, ostranaContainer, snapshotTimes, script);
        }
        std::printf("tottermere: running headless %s%s%s\n", length.c_str(),
                    noWindow.empty() ? "" : "; no window: ", noWindow.c_str());
    }
    if (stepsPast > 0)
        std::fprintf(stderr,
                     "tottermere: --input %s: %zu of its %zu steps %s after the run ends "
                     "(--seconds %g) and %s not run\n",
                     script->source.c_str(), stepsPast, script->steps.size(),
                     stepsPast == 1 ? "comes" : "come", *seconds, stepsPast == 1 ? "does" : "do");
    // Sound goes to the device, unless nobody can hear it: a headless run, chosen or fallen
    // back to, opens none.
    SoundDevices::install(SoundDevices::forRun(headless));

    int status = 0;
    int failures = 0;
    // When a headless run without --seconds saw what it waited for; said last of all.
    std::optional<double> endedAt;
    try {
        // The social interface first: the launch starts the social session, which selects
        // and validates its theme through it, and the menus later ask it for the pull tab.
        OvSessionInterfaceControl::install();
        // Where a window will draw, the launch's requests to decode ahead (the splash of its
        // first frame) are heard from the start.
        if (!headless)
            PictureCache::shared();
        app.launch();
        Window& window = *AppDelegate::shared().window;
        auto take = [&](const std::filesystem::path& file) {
            std::string why;
            if (Snapshot::write(window, file, 1, &why)) {
                std::printf("tottermere: wrote %s\n", file.string().c_str());
            } else {
                std::fprintf(stderr, "tottermere: cannot write %s: %s\n", file.string().c_str(),
                             why.c_str());
                ++failures;
            }
        };
        bool requested = !openShop && !ostranaContainer;
        std::optional<bool> shopOpened;
        std::optional<bool> containerOpened;
        if (openShop)
            openShopWhenHomeShows(window, requested, shopOpened);
        if (ostranaContainer)
            openOstranaContainerWhenHomeShows(window, *ostranaContainer, requested,
                                              containerOpened);
        // Each picture counts the game's clock, which stands still in the background; one the
        // run ended before is said below.
        std::vector<bool> taken(snapshotTimes.size(), false);
        for (std::size_t i = 0; i < snapshotTimes.size(); ++i)
            Timer::schedule(
                snapshotTimes[i], false,
                [&, i](Timer&) {
                    taken[i] = true;
                    take(timedName(*snapshot, snapshotTimes[i]));
                },
                RunLoopMode::Common);

        int scriptFailures = 0;
        if (script)
            script->start(window, [&](const std::string& message) {
                std::fprintf(stderr, "tottermere: %s\n", message.c_str());
                ++scriptFailures;
                RunLoop::main().stop();
            });

        // A home screen that cannot be shown (its error is in the log) fails the run, as a
        // shop that cannot be opened does, however long the run was to last; a run that waits
        // for the home screen waits no longer.
        const bool awaitsHome = !presenter && !seconds;
        bool homeFailed = false;
        auto& center = NotificationCenter::defaultCenter();
        auto homeFailure =
            center.addObserver(&homeFailed, HomeViewController::kCannotBeShownNotification,
                               [&homeFailed, awaitsHome](const Notification&) {
                                   homeFailed = true;
                                   if (awaitsHome)
                                       RunLoop::main().stop();
                               });
        if (presenter) {
            status = presenter->run(window, seconds);
        } else if (seconds) {
            HeadlessPresenter().run(*seconds);
        } else {
            double lastDue = script ? scriptEnd(*script) : 0;
            for (double at : snapshotTimes)
                lastDue = std::max(lastDue, at);
            auto stopper = stopWhenAwaitedHasHappened(window, requested, lastDue, endedAt);
            HeadlessPresenter().run(lastDue + kLongestWait);
            stopper->invalidate();
            if (!homeFailed && !endedAt) {
                std::fprintf(stderr, "tottermere: %s within %g s; the run ends here\n",
                             homeScreenShows(window) ? "what was asked for did not happen"
                                                     : "the home screen did not show",
                             lastDue + kLongestWait);
                ++failures;
            }
        }
        center.removeObserver(homeFailure);
        if (homeFailed) {
            std::fprintf(stderr, "tottermere: the home screen could not be shown (see the log)%s\n",
                         awaitsHome ? "; the run ends here" : "");
            ++failures;
        }
        if (script)
            script->stop();
        failures += scriptFailures;
        if (snapshot)
            take(*snapshot);
        // A shop or a container asked for and not shown fails the run, as a picture not
        // taken does.
        if (openShop && shopOpened != true) {
            if (!shopOpened)
                std::fprintf(stderr, "tottermere: --open shop: the run ended before the home "
                                     "screen showed; the shop was not opened\n");
            ++failures;
        }
        if (ostranaContainer && containerOpened != true) {
            if (!containerOpened)
                std::fprintf(stderr,
                             "tottermere: --ostrana-container %s: the run ended before the home "
                             "screen showed; the container was not opened\n",
                             ostranaContainer->c_str());
            ++failures;
        }
        for (std::size_t i = 0; i < snapshotTimes.size(); ++i)
            if (!taken[i]) {
                std::fprintf(stderr,
                             "tottermere: --snapshot-at %g: %s was not written: the run ended "
                             "before the game's clock, which stands still while the game is in "
                             "the background, came to %g s\n",
                             snapshotTimes[i], timedName(*snapshot, snapshotTimes[i]).c_str(),
                             snapshotTimes[i]);
                ++failures;
            }
        app.terminate();
        // Running animations hold their delegates and completions, which may hold views:
        // take them off so that the whole tree is released before the process ends. A
        // completion may start a chained animation as it hears of the removal, so this goes
        // on until none is left.
        for (int round = 0; round < 16 && window.layer()->animationCountInTree() > 0; ++round)
            window.layer()->removeAllAnimationsInTree();
        presenter.reset();
    } catch (...) {
        // The handler is installed at the end of the launch; an exception before that is
        // only written here.
        auto exception = std::current_exception();
        UncaughtException::report(exception);
        std::fprintf(stderr, "tottermere: stopped by an uncaught exception: %s\n",
                     UncaughtException::describe(exception).c_str());
        status = 70;
        endedAt.reset();
    }
    platform::RunLoop::main().reset();
    app.setKeyWindow(nullptr);
    app.setDelegate(nullptr);
    OvInterfaceActivation::releaseSharedInstance();
    AppDelegate::resetShared();
    // The social client's queues and caches go while the notification centre and the run
    // loop they deregister from still stand (statics end in no useful order).
    OvSessionInterfaceControl::uninstall();
    OvSharedInstances::releaseAll();
    // What they handed to the run loop on their way out goes with it.
    platform::RunLoop::main().reset();
    resetSharedRecords();
    // The last line of the run, after the pictures written at its end and the log's lines of
    // the game's own ending.
    if (endedAt)
        std::printf("tottermere: the run ended after %.1f s\n", *endedAt);
    return failures > 0 && status == 0 ? 1 : status;
}
