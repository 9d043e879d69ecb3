// levelplay: runs the real gameplay screen on one level, plays a script of touches (or lets
// a developer play it with the mouse) and tells how it went. A developer's tool: the game
// itself reaches its levels through the menus.
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelScript.h"
#include "menus/MenuScreens.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/present/SdlPresenter.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"
#include "shared/SharedRecords.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace platform;

namespace {

void usage() {
    std::puts(
        "usage: levelplay --layout tablet|phone|tallphone --level N [--script FILE]\n"
        "                 [--vary TICKS FACTOR] [--window] [--png FILE] [--home DIR]\n"
        "\n"
        "  --script FILE  a script of touches: a JSON array of steps, or a level file whose\n"
        "                 \"solution\" holds them (bundle/levels/README.md describes steps)\n"
        "  --vary T F     play the script with every tick moved by T and every flick scaled by F\n"
        "  --window       show the level in a window on the real clock (the mouse plays it);\n"
        "                 without it the level runs headless on its own clock\n"
        "  --png FILE     write a picture of the screen at the end\n"
        "  --home DIR     keep the game's files in DIR; by default a temporary folder is used\n"
        "                 and removed, so a player's progress is never touched");
}

void report(int level, const std::string& layout, const LevelScriptPlayer::Outcome& o) {
    std::printf("level %d %s: %s", level, layout.c_str(), o.won ? "won" : o.how.c_str());
    std::printf(", %d half stars, %d s of play, time score %d, bonus %d, spill penalty %d, "
                "score so far %d\n",
                o.halfStars, o.seconds, o.timeScore, o.bonusPoints, o.spillPenalty,
                o.timeScore + o.bonusPoints - o.spillPenalty);
}

} // namespace

int main(int argc, char** argv) {
    std::string layout = "tablet";
    int level = 0;
    std::optional<std::string> scriptPath;
    std::optional<std::string> png;
    bool windowed = false;
    bool ownHome = false;
    int varyTicks = 0;
    double varyFactor = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelplay: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--layout") {
            layout = next();
        } else if (arg == "--level") {
            level = std::atoi(next().c_str());
        } else if (arg == "--script") {
            scriptPath = next();
        } else if (arg == "--png") {
            png = next();
        } else if (arg == "--window") {
            windowed = true;
        } else if (arg == "--home") {
            Paths::setHome(std::filesystem::path(next()));
            ownHome = true;
        } else if (arg == "--vary") {
            varyTicks = std::atoi(next().c_str());
            varyFactor = std::atof(next().c_str());
        } else {
            usage();
            return 2;
        }
    }
    if (level < 1 || level > 116 ||
        (layout != "tablet" && layout != "phone" && layout != "tallphone")) {
        usage();
        return 2;
    }
    std::optional<LevelScript> script;
    if (scriptPath) {
        std::string error;
        script = LevelScript::load(*scriptPath, error);
        if (!script) {
            std::fprintf(stderr, "levelplay: %s\n", error.c_str());
            return 2;
        }
        *script = script->varied(varyTicks, varyFactor);
    }

    std::optional<std::filesystem::path> temporaryHome;
    if (!ownHome) {
        std::string pattern = (std::filesystem::temp_directory_path() / "levelplay-XXXXXX");
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "levelplay: cannot make a temporary home\n");
            return 2;
        }
        temporaryHome = pattern;
        Paths::setHome(*temporaryHome);
    }

    std::unique_ptr<SdlPresenter> presenter;
    Screen::setMain(layout == "phone"       ? Screen::phone()
                    : layout == "tallphone" ? Screen::tallPhone()
                                            : Screen::tablet());
    if (windowed) {
        std::string reason;
        presenter =
            SdlPresenter::open(Screen::main().landscapeSize(), "Tottermere level play", reason);
        if (!presenter)
            std::printf("levelplay: %s; running headless\n", reason.c_str());
    }
    std::shared_ptr<ManualClock> clock;
    if (!presenter) {
        // Headless play needs no sound card; the sound engine then opens a silent device.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        clock = std::make_shared<ManualClock>(Clock::current().absoluteTime(), 0);
        Clock::setCurrent(clock);
    }
    Log::Capture quiet; // the bundle has no art; its misses would drown the result

    registerMenuScreens();
    auto& app = Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());
    app.launch();
    Window& window = *AppDelegate::shared().window;
    auto advance = [&](double seconds) {
        if (presenter)
            presenter->run(window, seconds);
        else
            RunLoop::main().runUntil(clock->mediaTime() + seconds);
    };
    // Past the splash and the movie, as a player would be when choosing a level.
    for (int i = 0; i < 100 && navigationState().gameState != GameState::Title; ++i)
        advance(0.1);

    std::string error;
    auto screen = GamePlayViewController::openLevel(
        level, *AppDelegate::shared().viewController->view(), error);
    int status = 0;
    if (!screen) {
        std::fprintf(stderr, "levelplay: %s\n", error.c_str());
        status = 2;
    } else if (script) {
        LevelScriptPlayer player(window, *screen, advance);
        auto outcome = player.play(*script);
        report(level, layout, outcome);
        status = outcome.won ? 0 : 1;
        if (presenter)
            presenter->run(window, std::nullopt);
    } else if (presenter) {
        presenter->run(window, std::nullopt);
    } else {
        // Nothing to play: let the level stand through its start and say how it stands.
        LevelScriptPlayer player(window, *screen, advance);
        report(level, layout, player.play(LevelScript{}, 10));
    }
    if (png && Snapshot::write(window, *png))
        std::printf("levelplay: wrote %s\n", png->c_str());

    if (screen) {
        screen->destroyGameScreen();
        screen->removeFromSuperview();
    }
    app.terminate();
    for (int round = 0; round < 16 && window.layer()->animationCountInTree() > 0; ++round)
        window.layer()->removeAllAnimationsInTree();
    RunLoop::main().reset();
    app.setKeyWindow(nullptr);
    app.setDelegate(nullptr);
    AppDelegate::resetShared();
    resetSharedRecords();
    if (temporaryHome) {
        std::error_code ignored;
        std::filesystem::remove_all(*temporaryHome, ignored);
    }
    return status;
}
