// The game's entry point: the platform's application runs `AppDelegate`, which launches the
// root view controller of the layout, in a window where there is a display and headless
// otherwise. An exception that escapes the run loop is reported as a crash before the
// process ends.
#include "GameArguments.h"

#include "app/AppDelegate.h"
#include "menus/HomeViewController.h"
#include "menus/MenuScreens.h"
#include "menus/MoviePlayerView.h"
#include "ostrana/core/OvSharedInstances.h"
#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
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
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A headless run without --seconds ends this long after what it waits for has happened, so
// that what opened last (the shop sliding in, the home screen's first frames) has come to
// rest in the last picture.
constexpr double kSettleSeconds = 1;
// ... and gives up this long after the last time it was given, should the home screen never
// show for a reason nobody says (one that cannot be shown ends the run at once).
constexpr double kLongestWait = 120;

// Removes an observer of the default centre however the scope it was added in ends, an
// exception among the ways: its handler holds references into that scope.
class ObserverRemoval {
public:
    explicit ObserverRemoval(NotificationCenter::Token token) : token(token) {}
    ObserverRemoval(const ObserverRemoval&) = delete;
    ObserverRemoval& operator=(const ObserverRemoval&) = delete;
    ~ObserverRemoval() { NotificationCenter::defaultCenter().removeObserver(token); }

private:
    NotificationCenter::Token token;
};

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
    GameArguments a;
    if (auto status = GameArguments::readOrStatus(argc, argv, a))
        return *status;
    if (std::string problem = Paths::bundleProblem(); !problem.empty()) {
        std::fprintf(stderr, "tottermere: %s\n", problem.c_str());
        return 1;
    }
    // The run is taken: the folders the checks of its places made stay (another copy of the
    // game on the same new home may be using them already).
    a.places.keep();
    if (a.home)
        Paths::setHome(*a.home);
    // What an earlier run killed in the middle of writing its pictures left beside them.
    if (a.snapshot) {
        TemporaryFiles::removeStaleOf(*a.snapshot);
        for (double at : a.snapshotTimes)
            TemporaryFiles::removeStaleOf(GameArguments::timedName(*a.snapshot, at));
    }

    // The intro movie plays with libav*.
    AvMovieDecoder::install();
    // A script skips the intro movie the moment SKIP shows, without opening the movie: the
    // home screen comes on the run-loop turn a touch on SKIP would bring it, so a script's
    // touches meet the same screens whether it was written against a skip or this run.
    if (a.script)
        MoviePlayerView::setSkipsMovie(true);
    // A script run headless goes by a clock of its own, step by step as fast as the machine
    // allows, so the same script gives the same game every time.
    if (a.script && a.headless)
        Clock::setCurrent(std::make_shared<ManualClock>(Clock::current().absoluteTime(),
                                                        Clock::current().mediaTime()));
    Screen::setMain(a.layout == DeviceLayout::Phone       ? Screen::phone()
                    : a.layout == DeviceLayout::TallPhone ? Screen::tallPhone()
                                                          : Screen::tablet());
    registerMenuScreens();
    auto& app = Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());

    // Whether there is a window is settled, and said, before the launch logs anything.
    std::unique_ptr<SdlPresenter> presenter;
    std::string noWindow;
    if (!a.headless) {
        presenter = SdlPresenter::open(Screen::main().landscapeSize(), "Tottermere", noWindow);
        a.headless = !presenter;
    }
    if (a.headless) {
        std::string length;
        if (a.seconds) {
            char text[48];
            std::snprintf(text, sizeof text, "for %g s", *a.seconds);
            length = text;
        } else {
            length =
                "until " + awaitedText(a.openShop, a.ostranaContainer, a.snapshotTimes, a.script);
        }
        std::printf("tottermere: running headless %s%s%s\n", length.c_str(),
                    noWindow.empty() ? "" : "; no window: ", noWindow.c_str());
    }
    if (a.stepsPast > 0)
        std::fprintf(stderr,
                     "tottermere: --input %s: %zu of its %zu steps %s after the run ends "
                     "(--seconds %g) and %s not run\n",
                     a.script->source.c_str(), a.stepsPast, a.script->steps.size(),
                     a.stepsPast == 1 ? "comes" : "come", *a.seconds,
                     a.stepsPast == 1 ? "does" : "do");
    // Sound goes to the device, unless nobody can hear it: a headless run, chosen or fallen
    // back to, opens none.
    SoundDevices::install(SoundDevices::forRun(a.headless));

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
        if (!a.headless)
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
        bool requested = !a.openShop && !a.ostranaContainer;
        std::optional<bool> shopOpened;
        std::optional<bool> containerOpened;
        if (a.openShop)
            openShopWhenHomeShows(window, requested, shopOpened);
        if (a.ostranaContainer)
            openOstranaContainerWhenHomeShows(window, *a.ostranaContainer, requested,
                                              containerOpened);
        // Each picture counts the game's clock, which stands still in the background; one the
        // run ended before is said below.
        std::vector<bool> taken(a.snapshotTimes.size(), false);
        for (std::size_t i = 0; i < a.snapshotTimes.size(); ++i)
            Timer::schedule(
                a.snapshotTimes[i], false,
                [&, i](Timer&) {
                    taken[i] = true;
                    take(GameArguments::timedName(*a.snapshot, a.snapshotTimes[i]));
                },
                RunLoopMode::Common);

        int scriptFailures = 0;
        if (a.script)
            a.script->start(window, [&](const std::string& message) {
                std::fprintf(stderr, "tottermere: %s\n", message.c_str());
                ++scriptFailures;
                RunLoop::main().stop();
            });

        // A home screen that cannot be shown (its error is in the log) fails the run, as a
        // shop that cannot be opened does, however long the run was to last; a run that waits
        // for the home screen waits no longer.
        const bool awaitsHome = !presenter && !a.seconds;
        bool homeFailed = false;
        {
            ObserverRemoval homeFailure(NotificationCenter::defaultCenter().addObserver(
                &homeFailed, HomeViewController::kCannotBeShownNotification,
                [&homeFailed, awaitsHome](const Notification&) {
                    homeFailed = true;
                    if (awaitsHome)
                        RunLoop::main().stop();
                }));
            if (presenter) {
                status = presenter->run(window, a.seconds);
            } else if (a.seconds) {
                HeadlessPresenter().run(*a.seconds);
            } else {
                double lastDue = a.script ? scriptEnd(*a.script) : 0;
                for (double at : a.snapshotTimes)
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
        }
        if (homeFailed) {
            std::fprintf(stderr, "tottermere: the home screen could not be shown (see the log)%s\n",
                         awaitsHome ? "; the run ends here" : "");
            ++failures;
        }
        if (a.script)
            a.script->stop();
        failures += scriptFailures;
        if (a.snapshot)
            take(*a.snapshot);
        // A shop or a container asked for and not shown fails the run, as a picture not
        // taken does.
        if (a.openShop && shopOpened != true) {
            if (!shopOpened)
                std::fprintf(stderr, "tottermere: --open shop: the run ended before the home "
                                     "screen showed; the shop was not opened\n");
            ++failures;
        }
        if (a.ostranaContainer && containerOpened != true) {
            if (!containerOpened)
                std::fprintf(stderr,
                             "tottermere: --ostrana-container %s: the run ended before the home "
                             "screen showed; the container was not opened\n",
                             a.ostranaContainer->c_str());
            ++failures;
        }
        for (std::size_t i = 0; i < a.snapshotTimes.size(); ++i)
            if (!taken[i]) {
                std::fprintf(stderr,
                             "tottermere: --snapshot-at %g: %s was not written: the run ended "
                             "before the game's clock, which stands still while the game is in "
                             "the background, came to %g s\n",
                             a.snapshotTimes[i],
                             GameArguments::timedName(*a.snapshot, a.snapshotTimes[i]).c_str(),
                             a.snapshotTimes[i]);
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
